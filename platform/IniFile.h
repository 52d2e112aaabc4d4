#pragma once

#include <QString>
#include <QStringList>

// An INI file with Windows profile semantics. Nothing is cached: every read reads the file as it
// is on disk now, and every write rewrites it at once (whole, to a temporary file then renamed),
// keeping the other sections, comments and order. Two programs may share a file.
//
// Section and key names ignore letter case; the first match wins. Values are trimmed and one
// pair of enclosing quotes is stripped. Integers accept "$" and "0x" hex. Booleans read as
// integer <> 0 and are written 1/0. Files are read as UTF-8 and accept CR LF; written with LF.
// A file the class creates is readable by its owner only. A file opened OwnerOnly (one that
// holds secrets) is made owner-only when opened (SecretFile) and stays so when rewritten.
class IniFile
{
public:
    enum class Access { Shared, OwnerOnly };
    explicit IniFile(QString path, Access access = Access::Shared);

    const QString &path() const { return m_path; }
    bool exists() const;

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    bool readBool(const QString &section, const QString &key, bool def = false) const;
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sectionNames() const;
    QStringList keyNames(const QString &section) const;

    // Each write returns false with lastError() set when the file cannot be written.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool eraseSection(const QString &section);
    bool deleteKey(const QString &section, const QString &key);

    QString lastError() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    Access m_access = Access::Shared;
};
