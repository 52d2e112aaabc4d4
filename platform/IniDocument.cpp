/*
 * Keeps an INI file as a list of lines, each with its text, kind, name and line ending, so that
 * comments, blank lines and unknown lines stay in place. Lookups use an index of sections and keys
 * by case-folded name that parse builds; edits that add or remove lines clear m_indexed, and
 * lookups then scan the lines instead. Lookups find only the first section of a name and the first
 * key of a name in it, while eraseSection and deleteKey remove every one. Text that is not valid
 * UTF-8 is read as Windows-1252 and written back so when every line can be.
 */
#include "IniDocument.h"

#include "Cp1252.h"

#include <QStringDecoder>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString valueOf(const QString &text)
{
    // Takes the text after the first '=', trimmed, and drops one pair of matching quotes: name =
    // "a b" gives a b.
    QString v = text.mid(text.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2 && v.front() == v.back()
        && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')))
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

IniDocument::Line IniDocument::parseLine(const QString &text, const QByteArray &end)
{
    Line line{text, Line::Other, {}, end};
    const QString t = text.trimmed();
    // Blank lines and lines starting with ';' or '#' stay Other.
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return line;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        line.kind = Line::Section;
        // A header without ']' takes the rest of the line: "[Main" gives Main. Text after ']' is
        // ignored.
        line.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
        return line;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // eq > 0: a line with no '=', or one starting with '=', has no name and stays Other.
    if (eq > 0) {
        line.kind = Line::Key;
        line.name = t.left(eq).trimmed();
    }
    return line;
}

IniDocument::Line IniDocument::newLine(const QString &text) const
{
    return parseLine(text, m_newline);
}

IniDocument IniDocument::parse(const QByteArray &bytes)
{
    IniDocument d;
    QByteArrayView data(bytes);
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    // A stateless decoder reports any invalid byte after the whole decode, so a single bad byte
    // makes the whole file Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(data);
    if (utf8.hasError()) {
        d.m_windows1252 = true;
        text = Cp1252::toUnicode(bytes);
    }
    bool newlineSeen = false;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype nl = text.indexOf(QLatin1Char('\n'), from);
        QByteArray end = "\n";
        if (nl < 0) {
            nl = text.size();
            end.clear();
        }
        // For example "a\r\nb" gives "a" ending "\r\n" and "b" with no ending. A last line that
        // ends in a lone '\r' keeps "\r", and a '\r' inside a line is left as text.
        qsizetype stop = nl;
        if (stop > from && text.at(stop - 1) == QLatin1Char('\r')) {
            --stop;
            end = end.isEmpty() ? QByteArray("\r") : QByteArray("\r\n");
        }
        // The first ending that contains '\n' becomes the one given to added lines.
        if (!newlineSeen && end.endsWith('\n')) {
            d.m_newline = end;
            newlineSeen = true;
        }
        d.m_lines.append(parseLine(text.mid(from, stop - from), end));
        // A final '\n' ends the loop, so "a\n" makes one line, not a trailing empty one.
        from = nl + 1;
    }
    d.buildIndex();
    return d;
}

QByteArray IniDocument::serialize() const
{
    bool windows1252 = m_windows1252;
    // Windows-1252 is kept only when every line can be encoded. Otherwise the whole file goes out
    // as UTF-8 with '\n' after every line, the last one included.
    for (qsizetype i = 0; windows1252 && i < m_lines.size(); ++i)
        windows1252 = Cp1252::canEncode(m_lines.at(i).text);
    QByteArray data;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        if (!windows1252) {
            data += line.text.toUtf8();
            data += '\n';
            continue;
        }
        data += Cp1252::fromUnicode(line.text);
        // A line with no ending that is no longer last gets m_newline. For example, after set
        // appends to a file whose last line had no ending, that old last line gets one.
        data += line.end.isEmpty() && i + 1 < m_lines.size() ? m_newline : line.end;
    }
    return data;
}

void IniDocument::buildIndex()
{
    m_index.clear();
    QString current;   // folded name of the section being indexed; empty: none
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        if (line.kind == Line::Section) {
            // A section's range runs from its header to the next header, or to the end of the
            // file.
            if (!current.isEmpty())
                m_index[current].range.end = i;
            current.clear();
            const QString folded = line.name.toCaseFolded();
            // A repeated section is not indexed, and current is cleared, so its keys are not
            // indexed either.
            if (!m_index.contains(folded)) {
                m_index.insert(folded, Index{{i, m_lines.size()}, {}});
                current = folded;
            }
        } else if (line.kind == Line::Key && !current.isEmpty()) {
            QHash<QString, qsizetype> &keys = m_index[current].keys;
            const QString folded = line.name.toCaseFolded();
            if (!keys.contains(folded))
                keys.insert(folded, i);
        }
    }
    m_indexed = true;
}

IniDocument::Range IniDocument::findSection(const QString &name) const
{
    if (m_indexed) {
        // Names are trimmed and case-folded here as they are when indexed.
        const auto it = m_index.constFind(name.trimmed().toCaseFolded());
        return it == m_index.constEnd() ? Range{} : it->range;
    }
    Range r;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind != Line::Section)
            continue;
        // In a scan, the first header after the match ends the range, so later sections of the
        // same name are never reached.
        if (r.begin >= 0) {
            r.end = i;
            return r;
        }
        if (sameName(m_lines[i].name, name.trimmed()))
            r.begin = i;
    }
    if (r.begin >= 0)
        r.end = m_lines.size();
    return r;
}

qsizetype IniDocument::findKey(const Range &r, const QString &key) const
{
    if (r.begin < 0)
        return -1;
    if (m_indexed) {
        // The section's keys are found by the name of its header line, which the index was built
        // from.
        const QHash<QString, qsizetype> &keys = m_index.value(m_lines[r.begin].name.toCaseFolded()).keys;
        return keys.value(key.trimmed().toCaseFolded(), -1);
    }
    for (qsizetype i = r.begin + 1; i < r.end; ++i) {
        if (m_lines[i].kind == Line::Key && sameName(m_lines[i].name, key.trimmed()))
            return i;
    }
    return -1;
}

std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const qsizetype i = findKey(findSection(section), key);
    if (i < 0)
        return std::nullopt;
    return valueOf(m_lines[i].text);
}

QStringList IniDocument::sectionNames() const
{
    QStringList names;
    for (const Line &line : m_lines) {
        if (line.kind == Line::Section && !names.contains(line.name, Qt::CaseInsensitive))
            names.append(line.name);
    }
    return names;
}

QStringList IniDocument::keyNames(const QString &section) const
{
    const Range r = findSection(section);
    QStringList names;
    for (qsizetype i = r.begin + 1; r.begin >= 0 && i < r.end; ++i) {
        if (m_lines[i].kind == Line::Key && !names.contains(m_lines[i].name, Qt::CaseInsensitive))
            names.append(m_lines[i].name);
    }
    return names;
}

bool IniDocument::set(const QString &section, const QString &key, const QString &value)
{
    const Range r = findSection(section);
    const QString pair = key.trimmed() + QLatin1Char('=') + value;
    if (r.begin < 0) {
        m_indexed = false;
        // A new section is set off by one blank line, unless the file is empty or already ends
        // with a blank line.
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            m_lines.append(newLine(QString()));
        m_lines.append(newLine(QLatin1Char('[') + section.trimmed() + QLatin1Char(']')));
        m_lines.append(newLine(pair));
        return true;
    }
    const qsizetype i = findKey(r, key);
    if (i >= 0) {
        // The key keeps its own spelling, but spaces around '=' and any quotes go: "Name = 5" set
        // to 6 becomes "Name=6". The result is false when the line would not change.
        const QString text = m_lines[i].name + QLatin1Char('=') + value;
        if (text == m_lines[i].text)
            return false;
        // Same name, same place: the index stays right.
        m_lines[i] = parseLine(text, m_lines[i].end);
        return true;
    }
    m_indexed = false;
    qsizetype pos = r.end;
    // The key goes before the section's trailing blank lines, so a blank line between sections
    // stays before the next header.
    while (pos - 1 > r.begin && m_lines[pos - 1].text.trimmed().isEmpty())
        --pos;
    m_lines.insert(pos, newLine(pair));
    return true;
}

bool IniDocument::eraseSection(const QString &section)
{
    bool changed = false;
    // findSection finds only the first section of a name, so the loop repeats until none is left.
    // Each removal takes the header and every line up to the next header.
    for (Range r = findSection(section); r.begin >= 0; r = findSection(section)) {
        m_indexed = false;
        m_lines.remove(r.begin, r.end - r.begin);
        changed = true;
    }
    return changed;
}

bool IniDocument::deleteKey(const QString &section, const QString &key)
{
    const Range r = findSection(section);
    bool changed = false;
    // Walking backward keeps the indices still to be visited valid after removeAt. Every key of
    // the name in the first matching section goes.
    for (qsizetype i = r.end - 1; r.begin >= 0 && i > r.begin; --i) {
        if (m_lines[i].kind == Line::Key && sameName(m_lines[i].name, key.trimmed())) {
            m_indexed = false;
            m_lines.removeAt(i);
            changed = true;
        }
    }
    return changed;
}
