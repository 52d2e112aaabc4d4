#include "IniFile.h"

#include "SecretFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <optional>
#include <utility>

namespace {

struct Line
{
    enum Kind { Other, Section, Key };
    QString text;
    Kind kind = Other;
    QString name;   // section or key name, trimmed
};

Line parseLine(const QString &text)
{
    Line line{text, Line::Other, {}};
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return line;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        line.kind = Line::Section;
        line.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
        return line;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq > 0) {
        line.kind = Line::Key;
        line.name = t.left(eq).trimmed();
    }
    return line;
}

QString valueOf(const Line &line)
{
    QString v = line.text.mid(line.text.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2 && v.front() == v.back()
        && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')))
        v = v.mid(1, v.size() - 2);
    return v;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The file as it is on disk now. A missing file reads as no lines.
bool readLines(const QString &path, QList<Line> *lines, QString *error)
{
    lines->clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QByteArray data = file.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    QStringList rows = text.split(QLatin1Char('\n'));
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    for (QString &row : rows) {
        if (row.endsWith(QLatin1Char('\r')))
            row.chop(1);
        lines->append(parseLine(row));
    }
    return true;
}

QList<Line> linesOf(const QString &path)
{
    QList<Line> lines;
    readLines(path, &lines, nullptr);
    return lines;
}

// [begin, end) of the first section called name: begin is its header line.
struct Range
{
    qsizetype begin = -1;
    qsizetype end = -1;
};

Range findSection(const QList<Line> &lines, const QString &name)
{
    Range r;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::Section)
            continue;
        if (r.begin >= 0) {
            r.end = i;
            return r;
        }
        if (sameName(lines[i].name, name))
            r.begin = i;
    }
    if (r.begin >= 0)
        r.end = lines.size();
    return r;
}

qsizetype findKey(const QList<Line> &lines, const Range &r, const QString &key)
{
    for (qsizetype i = r.begin + 1; i < r.end; ++i) {
        if (lines[i].kind == Line::Key && sameName(lines[i].name, key))
            return i;
    }
    return -1;
}

std::optional<QString> lookup(const QString &path, const QString &section, const QString &key)
{
    const QList<Line> lines = linesOf(path);
    const Range r = findSection(lines, section);
    if (r.begin < 0)
        return std::nullopt;
    const qsizetype i = findKey(lines, r, key);
    if (i < 0)
        return std::nullopt;
    return valueOf(lines[i]);
}

// Decimal, "$hex" or "0xhex" with an optional sign; hex may give any 32-bit pattern.
std::optional<int> parseInteger(const QString &text)
{
    QStringView s(text);
    bool negative = false;
    if (s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1Char('-'))) {
        negative = s.front() == QLatin1Char('-');
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s = s.mid(1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty())
        return std::nullopt;
    qint64 magnitude = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        int value = -1;
        if (u >= u'0' && u <= u'9')
            value = u - u'0';
        else if (base == 16 && u >= u'a' && u <= u'f')
            value = u - u'a' + 10;
        else if (base == 16 && u >= u'A' && u <= u'F')
            value = u - u'A' + 10;
        if (value < 0)
            return std::nullopt;
        magnitude = magnitude * base + value;
        if (magnitude > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    if (base == 16) {
        const auto bits = static_cast<quint32>(magnitude);
        const auto value = static_cast<qint32>(negative ? 0u - bits : bits);
        return value;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

} // namespace

IniFile::IniFile(QString path, Access access)
    : m_path(std::move(path)), m_access(access)
{
    if (m_access == Access::OwnerOnly)
        SecretFile::restrict(m_path);
}

bool IniFile::exists() const
{
    return QFileInfo::exists(m_path);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    return lookup(m_path, section, key).value_or(def);
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const std::optional<QString> text = lookup(m_path, section, key);
    if (!text)
        return def;
    return parseInteger(*text).value_or(def);
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString &section) const
{
    return !keyNames(section).isEmpty();
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return lookup(m_path, section, key).has_value();
}

QStringList IniFile::sectionNames() const
{
    QStringList names;
    for (const Line &line : linesOf(m_path)) {
        if (line.kind == Line::Section && !names.contains(line.name, Qt::CaseInsensitive))
            names.append(line.name);
    }
    return names;
}

QStringList IniFile::keyNames(const QString &section) const
{
    const QList<Line> lines = linesOf(m_path);
    const Range r = findSection(lines, section);
    QStringList names;
    for (qsizetype i = r.begin + 1; r.begin >= 0 && i < r.end; ++i) {
        if (lines[i].kind == Line::Key && !names.contains(lines[i].name, Qt::CaseInsensitive))
            names.append(lines[i].name);
    }
    return names;
}

namespace {

// Validates what a write would put on a line of its own, so that no value can start a line.
bool checkNames(const QString &section, const QString &key, const QString &value, QString *error)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    if (s.isEmpty() || hasLineBreak(s) || s.contains(QLatin1Char(']')))
        *error = QStringLiteral("Invalid section name \"%1\"").arg(section);
    else if (k.isEmpty() || hasLineBreak(k) || k.contains(QLatin1Char('='))
             || k.startsWith(QLatin1Char('[')) || k.startsWith(QLatin1Char(';'))
             || k.startsWith(QLatin1Char('#')))
        *error = QStringLiteral("Invalid key name \"%1\"").arg(key);
    else if (hasLineBreak(value))
        *error = QStringLiteral("A value for \"%1\" holds a line break").arg(key);
    else
        return true;
    return false;
}

QString systemError(const QString &what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, qt_error_string(errno));
}

// Writes data whole to a temporary file beside target, then renames it over target. The new
// file keeps the old one's permissions; an owner-only file loses any group and other bits.
bool replaceFile(const QString &target, const QByteArray &data, bool ownerOnly, QString *error)
{
    const QFileInfo info(target);
    struct stat st {};
    const QByteArray nativeTarget = QFile::encodeName(target);
    const bool existed = ::stat(nativeTarget.constData(), &st) == 0;
    if (existed && ::access(nativeTarget.constData(), W_OK) != 0) {
        *error = systemError(QStringLiteral("Cannot write"), target);
        return false;
    }
    QByteArray temp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.")
                                        + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        *error = systemError(QStringLiteral("Cannot write"), target);
        return false;
    }
    mode_t mode = existed ? (st.st_mode & 07777) : mode_t(0600);
    if (ownerOnly)
        mode &= 07700;
    bool ok = ::fchmod(fd, mode) == 0;
    for (qsizetype done = 0; ok && done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    if (!ok)
        *error = systemError(QStringLiteral("Cannot write"), target);
    if (::close(fd) != 0 && ok) {
        *error = systemError(QStringLiteral("Cannot write"), target);
        ok = false;
    }
    if (ok && ::rename(temp.constData(), nativeTarget.constData()) != 0) {
        *error = systemError(QStringLiteral("Cannot replace"), target);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.constData());
        return false;
    }
    const int dirFd = ::open(QFile::encodeName(info.absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Reads the file as it is now, lets change edit its lines and, when they changed, writes it.
template <typename Change>
bool rewrite(const QString &path, bool ownerOnly, QString *error, Change change)
{
    if (ownerOnly)
        SecretFile::restrict(path);
    QList<Line> lines;
    if (!readLines(path, &lines, error))
        return false;
    if (!change(lines))
        return true;
    QByteArray data;
    for (const Line &line : lines) {
        data += line.text.toUtf8();
        data += '\n';
    }
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return replaceFile(canonical.isEmpty() ? path : canonical, data, ownerOnly, error);
}

} // namespace

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    m_error.clear();
    if (!checkNames(section, key, value, &m_error))
        return false;
    return rewrite(m_path, m_access == Access::OwnerOnly, &m_error, [&](QList<Line> &lines) {
        const Range r = findSection(lines, section);
        if (r.begin < 0) {
            if (!lines.isEmpty() && !lines.last().text.trimmed().isEmpty())
                lines.append(parseLine(QString()));
            lines.append(parseLine(QLatin1Char('[') + section.trimmed() + QLatin1Char(']')));
            lines.append(parseLine(key.trimmed() + QLatin1Char('=') + value));
            return true;
        }
        const qsizetype i = findKey(lines, r, key);
        if (i >= 0) {
            const QString text = lines[i].name + QLatin1Char('=') + value;
            if (text == lines[i].text)
                return false;
            lines[i] = parseLine(text);
            return true;
        }
        qsizetype pos = r.end;
        while (pos - 1 > r.begin && lines[pos - 1].text.trimmed().isEmpty())
            --pos;
        lines.insert(pos, parseLine(key.trimmed() + QLatin1Char('=') + value));
        return true;
    });
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::eraseSection(const QString &section)
{
    m_error.clear();
    return rewrite(m_path, m_access == Access::OwnerOnly, &m_error, [&](QList<Line> &lines) {
        bool changed = false;
        for (Range r = findSection(lines, section); r.begin >= 0; r = findSection(lines, section)) {
            lines.remove(r.begin, r.end - r.begin);
            changed = true;
        }
        return changed;
    });
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    m_error.clear();
    return rewrite(m_path, m_access == Access::OwnerOnly, &m_error, [&](QList<Line> &lines) {
        const Range r = findSection(lines, section);
        bool changed = false;
        for (qsizetype i = r.end - 1; r.begin >= 0 && i > r.begin; --i) {
            if (lines[i].kind == Line::Key && sameName(lines[i].name, key)) {
                lines.removeAt(i);
                changed = true;
            }
        }
        return changed;
    });
}
