/*
 * Reads and writes INI files that other programs may share. Reads go through a process-wide cache
 * of parsed documents keyed by path. The cache is guarded by a mutex, checked against a stat stamp
 * and reparsed when the file differs or changed too recently. Each write rereads the file from
 * disk and applies its changes to a copy. prepare writes the whole text to a synced temporary file
 * in the same folder, finish renames that file over the target, and the cached copy is then
 * dropped. Between beginUpdate and commit, changes queue in m_pending, and reads see them through
 * a view built on the cached document.
 */
#include "IniFile.h"

#include "IniDocument.h"
#include "SecretFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <limits>
#include <optional>
#include <utility>

namespace {

// What tells one state of a file from another without reading it.
struct Stamp
{
    dev_t device = 0;
    // A rename over the file gives it a new inode, so a replaced file counts as different even
    // when its size and times are equal.
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    // The change time also moves on a permission or owner change, which the modification time does
    // not record.
    timespec changed {};

    static Stamp of(const struct stat &st)
    {
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const Stamp &o) const
    {
        return device == o.device && inode == o.inode && size == o.size
               && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
               && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
    // A file changed within the last second may change again under the same times (their
    // steps are coarse): its copy is not trusted, and it is read again next time.
    bool settled() const
    {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // Only whole seconds are compared. Modified at 100.9 and now 102.0 gives 2 > 1, so the
        // copy is settled after 1.1 s. Modified at 100.0 and now 101.99 gives 1, so it is not
        // settled after 1.99 s. The untrusted window therefore runs from one to just under two
        // seconds.
        return now.tv_sec - modified.tv_sec > 1;
    }
};

struct Kept
{
    Stamp stamp;
    // Shared, so a caller keeps its document alive after the cache entry is replaced or removed.
    std::shared_ptr<const IniDocument> document;
};

// kept is only touched under keptMutex; parses is atomic, so readFile counts without the lock.
QMutex keptMutex;
QHash<QString, Kept> kept;
std::atomic<quint64> parses{0};

const std::shared_ptr<const IniDocument> &emptyDocument()
{
    // One parsed empty text is shared by every missing or unreadable file. It is built on first
    // use, even when several threads call at once.
    static const std::shared_ptr<const IniDocument> empty =
        std::make_shared<const IniDocument>(IniDocument::parse({}));
    return empty;
}

QString systemError(const QString &what, const QString &path, int code)
{
    // Gives, for example, "Cannot read <path>: <system message>".
    return QStringLiteral("%1 %2: %3").arg(what, path, qt_error_string(code));
}

// Reads the file as it is on disk now. A missing file reads as an empty one.
bool readFile(const QString &path, std::shared_ptr<const IniDocument> *document, Stamp *stamp,
              QString *error, QString *reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is no error. It reads as empty, leaves *stamp untouched and is not
        // counted in parses.
        if (errno == ENOENT) {
            *document = emptyDocument();
            return true;
        }
        const int code = errno;
        if (error)
            *error = systemError(QStringLiteral("Cannot read"), path, code);
        if (reason)
            *reason = qt_error_string(code);
        return false;
    }
    struct stat st {};
    QByteArray bytes;
    // The stamp comes from the open descriptor, so it describes the same inode whose bytes are
    // read even if the path is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0;
    // Reserving the stat size only avoids regrowth; the loop still reads to end of file, so a file
    // that grew is read whole.
    if (ok && st.st_size > 0)
        bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A count of zero is end of file and success; a negative count is a read error.
            ok = n == 0;
            break;
        }
        bytes.append(buffer, n);
    }
    // Saved before close, which may change errno.
    const int code = errno;
    ::close(fd);
    if (!ok) {
        if (error)
            *error = systemError(QStringLiteral("Cannot read"), path, code);
        if (reason)
            *reason = qt_error_string(code);
        return false;
    }
    *stamp = Stamp::of(st);
    *document = std::make_shared<const IniDocument>(IniDocument::parse(bytes));
    ++parses;
    return true;
}

// The process's copy of the file, read again when the file is not the one it was read from.
std::shared_ptr<const IniDocument> keptDocument(const QString &path)
{
    struct stat st {};
    // A path that cannot be stat'ed, whether missing or not permitted, drops its cached copy and
    // reads as empty.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        const QMutexLocker lock(&keptMutex);
        kept.remove(path);
        return emptyDocument();
    }
    {
        const QMutexLocker lock(&keptMutex);
        const auto it = kept.constFind(path);
        if (it != kept.constEnd() && it->stamp == Stamp::of(st) && it->stamp.settled())
            return it->document;
    }
    // The file is read without the lock, so a slow read does not hold up other paths. Two threads
    // may both read it, and the later insert replaces the earlier one.
    std::shared_ptr<const IniDocument> document;
    Stamp stamp;
    // An unreadable file reads as empty and leaves any cached entry as it was.
    if (!readFile(path, &document, &stamp, nullptr, nullptr))
        return emptyDocument();
    const QMutexLocker lock(&keptMutex);
    // The stamp stored is the one fstat gave during the read, not the earlier stat, so the entry
    // matches the bytes parsed.
    kept.insert(path, Kept{stamp, document});
    return document;
}

void forget(const QString &path)
{
    const QMutexLocker lock(&keptMutex);
    kept.remove(path);
}

// Decimal, "$hex" or "0xhex" with an optional sign; hex may give any 32-bit pattern.
std::optional<int> parseInteger(const QString &text)
{
    // Examples: "$FFFFFFFF" and "-$1" both give -1, "0x80000000" gives INT_MIN, while "12a", "$"
    // and "" are rejected.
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
        // Checked after each digit, so the qint64 cannot overflow and anything past 4294967295
        // fails, decimal or hex.
        if (magnitude > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    if (base == 16) {
        const auto bits = static_cast<quint32>(magnitude);
        // Hex is a bit pattern: the sign negates it modulo 2^32, and the result is read back as
        // signed.
        const auto value = static_cast<qint32>(negative ? 0u - bits : bits);
        return value;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    // Decimal must fit int: "-2147483648" passes, "2147483648" does not.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// Validates what a write would put on a line of its own, so that no value can start a line.
bool checkNames(const QString &section, const QString &key, const QString &value, QString *error)
{
    // Names are checked trimmed. A ']' in a section name, or a key that holds '=' or starts with
    // '[', ';' or '#', is refused, and so are line breaks, which would split the entry over
    // several lines.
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

// Writes data whole to a new file beside target and syncs it; *temp is its name. The new file
// has the old one's permissions; an owner-only file loses any group and other bits. A file its
// owner may not write (read-only) is left as it is.
bool writeBeside(const QString &target, const QByteArray &data, bool ownerOnly, QByteArray *temp,
                 QString *error, QString *reason)
{
    const auto fail = [&](int code) {
        *error = systemError(QStringLiteral("Cannot write"), target, code);
        *reason = qt_error_string(code);
        return false;
    };
    const QFileInfo info(target);
    struct stat st {};
    const QByteArray nativeTarget = QFile::encodeName(target);
    const bool existed = ::stat(nativeTarget.constData(), &st) == 0;
    // A file without the owner's write bit is refused even when this process could still write it;
    // access() then checks the process's own rights.
    if (existed && (st.st_mode & S_IWUSR) == 0)
        return fail(EACCES);
    if (existed && ::access(nativeTarget.constData(), W_OK) != 0)
        return fail(errno);
    // The hidden temporary name sits in the target's own folder, so the later rename stays on one
    // file system. mkstemp fills in the X's and creates the file exclusively.
    QByteArray name = QFile::encodeName(info.absolutePath() + QStringLiteral("/.")
                                        + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return fail(errno);
    // Example: an existing 0644 file keeps 0644, or becomes 0600 when owner-only; a new file
    // starts at 0600. The mask keeps the setuid, setgid and sticky bits along with the owner's.
    mode_t mode = existed ? (st.st_mode & 07777) : mode_t(0600);
    if (ownerOnly)
        mode &= 07700;
    int code = 0;
    bool ok = ::fchmod(fd, mode) == 0;
    // Loops because write may take fewer bytes than asked; an interrupted write is retried.
    for (qsizetype done = 0; ok && done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    // Synced before the rename, so the new bytes are on disk before the file replaces the target.
    ok = ok && ::fsync(fd) == 0;
    if (!ok)
        code = errno;
    // A failing close also fails the write, but an earlier error code is kept.
    if (::close(fd) != 0 && ok) {
        code = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(name.constData());
        // EIO is reported when no error code was recorded, as when write returned 0.
        return fail(code == 0 ? EIO : code);
    }
    *temp = name;
    return true;
}

// Renames temp over target in one step, then syncs the folder.
bool renameOver(const QByteArray &temp, const QString &target, QString *error, QString *reason)
{
    // The rename replaces the target in one step, so readers see either the old file or the new
    // one. On failure the temporary file is removed.
    if (::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        *error = systemError(QStringLiteral("Cannot replace"), target, code);
        *reason = qt_error_string(code);
        return false;
    }
    // Syncing the folder records the rename itself; a folder that cannot be opened or synced does
    // not fail the write.
    const int dirFd = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace

// An owner-only file is restricted at construction, before any read or write.
IniFile::IniFile(QString path, Access access)
    : m_path(std::move(path)), m_access(access)
{
    if (m_access == Access::OwnerOnly)
        SecretFile::restrict(m_path);
}

quint64 IniFile::parseCount()
{
    return parses;
}

bool IniFile::exists() const
{
    return QFileInfo::exists(m_path);
}

std::shared_ptr<const IniDocument> IniFile::document() const
{
    // Outside an update, or with nothing queued, reads come straight from the process cache.
    if (!m_updating || m_pending.isEmpty())
        return keptDocument(m_path);
    // The view is rebuilt only after change() resets it, so reads between two writes apply the
    // queue once. It rests on the cached copy, not on the disk the commit will read.
    if (!m_pendingView) {
        // A copy, so the shared cached document is never edited.
        auto view = std::make_shared<IniDocument>(*keptDocument(m_path));
        for (const Change &c : m_pending) {
            if (c.kind == Change::Set)
                view->set(c.section, c.key, c.value);
            else if (c.kind == Change::EraseSection)
                view->eraseSection(c.section);
            else
                view->deleteKey(c.section, c.key);
        }
        m_pendingView = view;
    }
    return m_pendingView;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    return document()->value(section, key).value_or(def);
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const std::optional<QString> text = document()->value(section, key);
    if (!text)
        return def;
    // Text that is not an integer also yields def: "abc" with def 5 reads as 5.
    return parseInteger(*text).value_or(def);
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // The default goes in as 1 or 0: with def true, a missing key or non-number reads true, and
    // "2" or "-1" also read true.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString &section) const
{
    // A section counts only if it has at least one key, so a bare header reads as absent.
    return !keyNames(section).isEmpty();
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return document()->value(section, key).has_value();
}

QStringList IniFile::sectionNames() const
{
    return document()->sectionNames();
}

QStringList IniFile::keyNames(const QString &section) const
{
    return document()->keyNames(section);
}

// A new file written beside the old one and not yet renamed over it; removed when dropped.
struct IniFile::Prepared
{
    QByteArray temp;   // empty: nothing to rename (the writes changed nothing)
    QString target;
    // Removes a file never renamed, once cancelUpdate, a new prepare or the object's end drops the
    // last reference.
    ~Prepared()
    {
        if (!temp.isEmpty())
            ::unlink(temp.constData());
    }
};

bool IniFile::prepare(const QList<Change> &changes)
{
    // Any earlier prepared file is dropped, and removed by ~Prepared, before a new one is made.
    m_prepared.reset();
    const bool ownerOnly = m_access == Access::OwnerOnly;
    if (ownerOnly)
        SecretFile::restrict(m_path);
    // Resolving symlinks makes the rename replace the file a link points to rather than the link.
    // A file not yet created has no canonical path, so the given path is used.
    const QString canonical = QFileInfo(m_path).canonicalFilePath();
    auto prepared = std::make_shared<Prepared>();
    prepared->target = canonical.isEmpty() ? m_path : canonical;
    // Never from the kept copy: another program may have written the file meanwhile.
    std::shared_ptr<const IniDocument> current;
    Stamp stamp;
    if (!readFile(prepared->target, &current, &stamp, &m_error, &m_reason))
        return false;
    IniDocument edited = *current;
    bool changed = false;
    // Each edit is evaluated before the ||, so it still runs after an earlier edit has set
    // changed.
    for (const Change &c : changes) {
        if (c.kind == Change::Set)
            changed = edited.set(c.section, c.key, c.value) || changed;
        else if (c.kind == Change::EraseSection)
            changed = edited.eraseSection(c.section) || changed;
        else
            changed = edited.deleteKey(c.section, c.key) || changed;
    }
    // When nothing changed, no file is written and temp stays empty, so finish() returns true
    // without renaming.
    if (changed && !writeBeside(prepared->target, edited.serialize(), ownerOnly, &prepared->temp, &m_error, &m_reason))
        return false;
    m_prepared = prepared;
    return true;
}

bool IniFile::finish()
{
    const std::shared_ptr<Prepared> prepared = std::move(m_prepared);
    m_prepared.reset();
    if (!prepared || prepared->temp.isEmpty())
        return true;
    // temp is cleared first, so ~Prepared does not unlink the file now at the target's name;
    // renameOver removes it itself on failure.
    const QByteArray temp = std::exchange(prepared->temp, QByteArray());
    const bool ok = renameOver(temp, prepared->target, &m_error, &m_reason);
    // The cached copy is dropped even after a failed rename, so the next read goes to disk.
    forget(m_path);
    return ok;
}

bool IniFile::change(Change c)
{
    // Cleared at each write, so lastError() describes only the latest one.
    m_error.clear();
    m_reason.clear();
    // Only Set carries text to be written; erase and delete are not checked.
    if (c.kind == Change::Set && !checkNames(c.section, c.key, c.value, &m_error))
        return false;
    if (m_updating) {
        // A queued write reports success now; its real outcome comes from commitUpdate().
        m_pending.append(std::move(c));
        m_pendingView.reset();
        return true;
    }
    // Outside an update, each write is its own read, edit, write and rename.
    return prepare({c}) && finish();
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    return change({Change::Set, section, key, value});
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
    return change({Change::EraseSection, section, {}, {}});
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    return change({Change::DeleteKey, section, key, {}});
}

void IniFile::beginUpdate()
{
    // An uncommitted earlier update is dropped, together with any prepared file.
    cancelUpdate();
    m_updating = true;
}

bool IniFile::commitUpdate()
{
    return prepareUpdate() && finishUpdate();
}

bool IniFile::prepareUpdate()
{
    // The queue is taken before cancelUpdate() clears it. cancelUpdate() also resets m_prepared,
    // so it must run before prepare sets a new one.
    const QList<Change> changes = std::move(m_pending);
    cancelUpdate();
    m_error.clear();
    m_reason.clear();
    return prepare(changes);
}

bool IniFile::finishUpdate()
{
    m_error.clear();
    m_reason.clear();
    return finish();
}

// Dropping m_prepared removes a file that prepareUpdate() wrote and that was not yet renamed.
void IniFile::cancelUpdate()
{
    m_updating = false;
    m_pending.clear();
    m_pendingView.reset();
    m_prepared.reset();
}
