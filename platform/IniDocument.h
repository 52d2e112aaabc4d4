#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The text of one INI file as lines, as IniFile reads and edits it. A file that is valid UTF-8
// is read as UTF-8 and written as UTF-8 with LF line ends. Any other file was written by the
// Windows console in Windows-1252: it is written back in Windows-1252 with each line's own
// line end, so that what a write does not change stays byte for byte as it was (a value
// Windows-1252 cannot hold turns the whole file into UTF-8 rather than losing it).
class IniDocument
{
public:
    static IniDocument parse(const QByteArray &bytes);
    QByteArray serialize() const;
    bool isWindows1252() const { return m_windows1252; }

    // Section and key names ignore letter case; only the first section of a name counts.
    std::optional<QString> value(const QString &section, const QString &key) const;
    QStringList sectionNames() const;
    QStringList keyNames(const QString &section) const;

    // Edits; each tells whether the text changed.
    bool set(const QString &section, const QString &key, const QString &value);
    bool eraseSection(const QString &section);
    bool deleteKey(const QString &section, const QString &key);

private:
    struct Line
    {
        enum Kind { Other, Section, Key };
        QString text;
        Kind kind = Other;
        QString name;     // section or key name, trimmed
        QByteArray end;   // the line end it came with ("" for a last line without one)
    };
    struct Range
    {
        qsizetype begin = -1;   // the header line
        qsizetype end = -1;
    };
    // The first section of each name and its keys, by case-folded name: a large file is
    // looked up without a walk over its lines. Edits drop it; lookups then walk.
    struct Index
    {
        Range range;
        QHash<QString, qsizetype> keys;
    };

    static Line parseLine(const QString &text, const QByteArray &end);
    Line newLine(const QString &text) const;
    void buildIndex();
    Range findSection(const QString &name) const;
    qsizetype findKey(const Range &r, const QString &key) const;

    QList<Line> m_lines;
    bool m_windows1252 = false;
    QByteArray m_newline = QByteArrayLiteral("\r\n");   // for lines added to a Windows-1252 file
    bool m_indexed = false;
    QHash<QString, Index> m_index;
};
