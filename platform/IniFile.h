#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class IniDocument;

// An INI file with Windows profile semantics. Two programs may share a file: reads come from
// one copy of each file kept by the process, read again whenever the file on disk changes (its
// identity, size or times differ, or it changed too recently to tell); every write reads the
// file as it is on disk now and writes it whole (to a new file beside it, synced, renamed over
// it), keeping the other sections, comments and order.
//
// Section and key names ignore letter case; the first match wins. Values are trimmed and one
// pair of enclosing quotes is stripped. Integers accept "$" and "0x" hex. Booleans read as
// integer <> 0 and are written 1/0. A file that is not valid UTF-8 is read as Windows-1252 and
// written back so (IniDocument). A file the class creates is readable by its owner only. A
// file opened OwnerOnly (one that holds secrets) is made owner-only when opened (SecretFile)
// and stays so when rewritten. A file whose owner may not write it (read-only) is not written.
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

    // The writes between beginUpdate() and commitUpdate() are kept and written together, once:
    // the file as it is on disk at the commit with each of them applied in order. Until then
    // the writes only check their names (and reads of this object see them); commitUpdate()
    // tells whether the file was written. Writes not committed are dropped.
    void beginUpdate();
    bool commitUpdate();
    void cancelUpdate();
    // commitUpdate() in two steps, for a file saved together with another store:
    // prepareUpdate() writes the new file whole beside the old one and syncs it (a read-only
    // file or a full disk fails here, the old file untouched); finishUpdate() renames it over
    // the old one. cancelUpdate() in between removes the new file.
    bool prepareUpdate();
    bool finishUpdate();

    QString lastError() const { return m_error; }
    // The system's reason for the last failure, for a message that names the file itself.
    QString lastReason() const { return m_reason; }

    // How many times this process has read and parsed an INI file's text (all files).
    static quint64 parseCount();

private:
    struct Change
    {
        enum Kind { Set, EraseSection, DeleteKey };
        Kind kind;
        QString section, key, value;
    };
    struct Prepared;
    std::shared_ptr<const IniDocument> document() const;
    bool change(Change c);
    bool prepare(const QList<Change> &changes);
    bool finish();

    QString m_path;
    QString m_error;
    QString m_reason;
    Access m_access = Access::Shared;
    bool m_updating = false;
    QList<Change> m_pending;
    mutable std::shared_ptr<const IniDocument> m_pendingView;
    std::shared_ptr<Prepared> m_prepared;
};
