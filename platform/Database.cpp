/*
 * Wraps one SQLite connection. open checks the file before keying it, registers the JET collation
 * and the UCase and LCase functions, and rebuilds stale text indexes. Statements are prepared
 * through a cache keyed by SQL text and returned through giveBack when a Statement is done.
 * Transaction and ReadTransaction push units onto a stack of transactions and savepoints. A failed
 * statement ends units, and every later query is refused with a rolled-back error until the ended
 * units are closed.
 */
#include "Database.h"

#include "TextCollation.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

#ifndef SQLITE_READONLY_DIRECTORY
#define SQLITE_READONLY_DIRECTORY (SQLITE_READONLY | (6 << 8))
#endif

// The most prepared statements the cache holds at once.
constexpr int kCacheLimit = 64;

// Uses the byte count, so text with embedded nulls is kept whole.
QString argText(sqlite3_value *value)
{
    const unsigned char *text = sqlite3_value_text(value);
    return QString::fromUtf8(reinterpret_cast<const char *>(text), sqlite3_value_bytes(value));
}

// The text order of every JET column and index (see TextCollation).
int jetCollation(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    return TextCollation::compareUtf8(static_cast<const char *>(a), lengthA, static_cast<const char *>(b), lengthB);
}

void resultText(sqlite3_context *context, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes before utf8 is destroyed.
    sqlite3_result_text(context, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void upperCase(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(context);
    else
        resultText(context, argText(argv[0]).toUpper());
}

void lowerCase(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(context);
    else
        resultText(context, argText(argv[0]).toLower());
}

// Only white space and semicolons may follow the one statement of a prepared text.
bool onlySeparators(const char *tail)
{
    for (; tail && *tail; ++tail) {
        if (*tail != ';' && *tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n')
            return false;
    }
    return true;
}

// Doubles embedded quotes, so a"b becomes "a""b".
QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Database

// Prepared statements kept by their SQL text; one that is in use is never handed out twice.
struct Database::Cache
{
    struct Entry
    {
        sqlite3_stmt *stmt = nullptr;
        bool inUse = false;
    };
    QHash<QString, Entry> entries;

    // Statements still in use are left to their holders, which finalize them on give-back.
    void clear()
    {
        for (const Entry &entry : std::as_const(entries)) {
            if (!entry.inUse)
                sqlite3_finalize(entry.stmt);
        }
        entries.clear();
    }

    void finalizeIdle()
    {
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->inUse) {
                ++it;
            } else {
                sqlite3_finalize(it->stmt);
                it = entries.erase(it);
            }
        }
    }
};

Database::Database() : m_cache(std::make_unique<Cache>()) {}

Database::~Database()
{
    close();
}

// The checks are ordered so that a file is refused before SQLite ever opens or creates anything. A
// missing path gives Missing. A Jet header gives JetFile before any permission check. Read-only
// files and folders come next, then the key, then the first real read.
Database::OpenResult Database::open(const QString &path, const QString &password, TextIndexes texts)
{
    close();
    m_error.clear();
    m_errorCode = 0;

    const QFileInfo info(path);
    if (!info.exists())
        return OpenResult::Missing;
    if (!info.isFile()) {
        setError(QStringLiteral("not a database file: %1").arg(path), SQLITE_CANTOPEN);
        return OpenResult::Failed;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()), SQLITE_CANTOPEN);
        return OpenResult::Failed;
    }
    const QByteArray head = file.read(32);
    file.close();
    if (head.isEmpty()) {
        setError(QStringLiteral("the database file is empty"), SQLITE_NOTADB);
        return OpenResult::Failed;
    }
    // Bytes 4 to 18 of the header are compared with the Jet signature.
    if (head.mid(4, 15) == QByteArrayLiteral("Standard Jet DB"))
        return OpenResult::JetFile;
    // No write bit at all counts as read-only even for a user whom the system would let write.
    const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!info.isWritable() || !(info.permissions() & anyWrite)) {
        setError(QStringLiteral("the database file is read-only"), SQLITE_READONLY);
        return OpenResult::Failed;
    }
    // SQLite writes its journal beside the file: in a folder it cannot write to, every change
    // would fail later on, so the database is refused now.
    if (!QFileInfo(info.absolutePath()).isWritable()) {
        setError(QStringLiteral("the database folder is read-only: %1").arg(info.absolutePath()),
                 SQLITE_READONLY_DIRECTORY);
        return OpenResult::Failed;
    }
    // Only a file starting with the plain SQLite header counts as unencrypted. Any other header is
    // taken as encrypted and needs a password.
    const bool plain = head.startsWith(QByteArray("SQLite format 3\0", 16));
    if (!plain && password.isEmpty())
        return OpenResult::PasswordRefused;

    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                                   nullptr);
    // Stored even on failure, so that close releases whatever handle SQLite returned.
    m_db = db;
    if (rc != SQLITE_OK) {
        setError(rc);
        close();
        return OpenResult::Failed;
    }
    if (!plain) {
        QByteArray key = password.toUtf8();
        const int keyRc = sqlite3_key(m_db, key.constData(), int(key.size()));
        // Overwrites this copy of the password once SQLite has it.
        key.fill('\0');
        if (keyRc != SQLITE_OK) {
            setError(keyRc);
            close();
            return OpenResult::Failed;
        }
    }
    m_path = path;
    // The busy handler can only be installed on an open connection, so it is set again here.
    setBusyTimeout(m_busyTimeoutMs);
    registerFunctions();

    bool ok = false;
    // An empty or failing cipher_version means the library cannot decrypt, so the file is refused
    // as NoCipher.
    const QVariant version = scalar(QStringLiteral("PRAGMA cipher_version"), {}, &ok);
    if (!ok || version.toString().isEmpty()) {
        setError(QStringLiteral("the SQLite library in use has no encryption (cipher_version)"));
        close();
        return OpenResult::NoCipher;
    }
    // The first read of the file's pages. With a wrong key it fails as not a database, which is
    // reported as PasswordRefused for an encrypted file.
    scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, &ok);
    if (!ok) {
        close();
        return (m_errorCode == SQLITE_NOTADB && !plain) ? OpenResult::PasswordRefused : OpenResult::Failed;
    }
    if (texts == TextIndexes::Rebuild && textIndexesStale() && !rebuildTextIndexes()) {
        close();
        return OpenResult::Failed;
    }
    return OpenResult::Ok;
}

// Indexes on texts were built in the text order of the program that wrote them: a file whose
// user version names another order has them rebuilt in this one before any lookup uses them.
bool Database::textIndexesStale()
{
    bool ok = false;
    const int built = scalar(QStringLiteral("PRAGMA user_version"), {}, &ok).toInt();
    // A failing read of the version also counts as stale.
    return !ok || built != TextCollation::kVersion;
}

// Reindexes every index that has a key column in JET order, all inside one unit, then stamps the
// current collation version. step gets the work done and the total work, and stops the rebuild
// when it returns false.
bool Database::rebuildTextIndexes(const RebuildStep &step)
{
    auto fail = [this](const QString &cause, int code) {
        // A zero code becomes 1, so the failure is never mistaken for success.
        setError(QStringLiteral("cannot rebuild the text indexes: %1").arg(cause), code ? code : 1);
        return false;
    };
    // Every index with a key in the JET order, weighed by the rows of its table.
    struct Index {
        QString name;
        qint64 rows;
    };
    QList<Index> indexes;
    qint64 total = 0;
    {
        QList<QPair<QString, QString>> all;
        Statement list =
            query(QStringLiteral("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' ORDER BY rowid"));
        while (list.next())
            all.append({list.text(0), list.text(1)});
        if (!list.ok())
            return fail(list.error(), m_errorCode);
        for (const auto &[name, table] : std::as_const(all)) {
            bool texts = false;
            Statement keys = query(QStringLiteral("PRAGMA index_xinfo(%1)").arg(quoteIdentifier(name)));
            // Columns: seqno, cid, name, desc, coll, key.
            while (keys.next())
                texts = texts
                    || (keys.intValue(5) != 0 && keys.text(4).compare(QLatin1String("JET"), Qt::CaseInsensitive) == 0);
            if (!texts)
                continue;
            bool ok = false;
            const qint64 last =
                scalar(QStringLiteral("SELECT max(rowid) FROM %1").arg(quoteIdentifier(table)), {}, &ok).toLongLong();
            // Rows are estimated by the largest rowid, with at least 1, so an empty table still
            // counts.
            const qint64 rows = ok ? std::max<qint64>(1, last) : 1;
            indexes.append({name, rows});
            total += rows;
        }
    }
    // Any early return rolls this unit back through its destructor, so a cancelled or failed
    // rebuild leaves the version unchanged.
    Transaction unit(*this);
    qint64 done = 0;
    for (const Index &index : std::as_const(indexes)) {
        // step is called before each index and once more at the end. For example, two indexes with
        // weights 10 and 5 give the calls (0,15), (10,15) and (15,15).
        if (step && !step(done, total))
            return fail(QStringLiteral("cancelled"), SQLITE_INTERRUPT);
        if (!exec(QStringLiteral("REINDEX %1").arg(quoteIdentifier(index.name))))
            return fail(m_error, m_errorCode);
        done += index.rows;
    }
    if (step && !step(done, total))
        return fail(QStringLiteral("cancelled"), SQLITE_INTERRUPT);
    // The version is written in the same unit as the reindexing, so both are committed together or
    // neither is.
    if (!exec(QStringLiteral("PRAGMA user_version = %1").arg(TextCollation::kVersion)) || !unit.commit())
        return fail(m_error, m_errorCode);
    return true;
}

// Creates a new database file that only the owner can read, keyed when a password is given. Any
// failure after the file exists removes it again.
bool Database::create(const QString &path, const QString &password, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL: never take over a file that is there, and owner-only before any content exists.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return fail(QStringLiteral("the file already exists: %1").arg(path));
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        return fail(QStringLiteral("cannot create %1: %2").arg(path, reason));
    }
    // fchmod sets the mode exactly, because the mode given to open is reduced by the umask.
    const bool modeSet = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!modeSet) {
        QFile::remove(path);
        return fail(QStringLiteral("cannot restrict the permissions of %1").arg(path));
    }

    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK && !password.isEmpty()) {
        QByteArray key = password.toUtf8();
        rc = sqlite3_key(db, key.constData(), int(key.size()));
        key.fill('\0');
    }
    // Writing the version field lays down the first page, so the file is a database from now on.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA user_version = 1; PRAGMA user_version = 0;", nullptr, nullptr,
                          nullptr);
    const QString text = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        QFile::remove(path);
        return fail(QStringLiteral("cannot create %1: %2").arg(path, text));
    }
    return true;
}

// Marks every open unit as ended and records why, so that later calls are refused with a
// rolled-back error rather than running outside the unit.
void Database::close()
{
    for (Unit &unit : m_units)
        unit.ended = true;
    if (!m_units.isEmpty()) {
        m_unitCause = QStringLiteral("the connection was closed");
        m_unitCauseCode = SQLITE_MISUSE;
    }
    if (m_db) {
        m_cache->clear();
        // Statements still held by callers keep the connection alive until they are given back.
        sqlite3_close_v2(m_db);
    }
    m_db = nullptr;
    m_path.clear();
}

// SQLite's own waiting schedule, with the time slept counted.
int Database::busyHandler(void *self, int tries)
{
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    // kTotals[i] is the sum of kDelays before step i. Beyond the table, each try adds 100 ms.
    static constexpr int kTotals[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
    constexpr int kSteps = int(sizeof(kDelays) / sizeof(kDelays[0]));
    auto *db = static_cast<Database *>(self);
    // Example with a 15 ms timeout: on try 3 the delay is 10 ms and 8 ms are already slept.
    // Because 18 exceeds 15, only 7 ms are slept. On the next try nothing is left, and the handler
    // returns 0.
    qint64 delay = tries < kSteps ? kDelays[tries] : kDelays[kSteps - 1];
    const qint64 prior = tries < kSteps ? kTotals[tries]
                                        : kTotals[kSteps - 1] + qint64(tries - (kSteps - 1)) * kDelays[kSteps - 1];
    if (prior + delay > db->m_busyTimeoutMs) {
        delay = db->m_busyTimeoutMs - prior;
        if (delay <= 0)
            return 0;
    }
    sqlite3_sleep(int(delay));
    db->m_busyWaitedMs += delay;
    return 1;
}

void Database::setBusyTimeout(int ms)
{
    // A negative timeout becomes 0, and then the first call already returns 0 without sleeping.
    m_busyTimeoutMs = qMax(0, ms);
    if (m_db)
        sqlite3_busy_handler(m_db, &Database::busyHandler, this);
}

bool Database::lastErrorBusy() const
{
    // Masks extended codes to their primary code. It also checks the cause code, so a rollback
    // caused by a busy database counts as busy.
    return (m_errorCode & 0xff) == SQLITE_BUSY || (m_causeCode & 0xff) == SQLITE_BUSY;
}

void Database::registerFunctions()
{
    sqlite3_create_collation_v2(m_db, "JET", SQLITE_UTF8, nullptr, jetCollation, nullptr);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(m_db, "UCase", 1, flags, nullptr, upperCase, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "LCase", 1, flags, nullptr, lowerCase, nullptr, nullptr, nullptr);
}

void Database::setError(int code)
{
    m_causeCode = 0;
    m_cause.clear();
    m_errorCode = code;
    // With no connection, only the generic text for the code is available.
    const char *message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
    m_error = QString::fromUtf8(message);
}

void Database::setError(const QString &text, int code)
{
    m_causeCode = 0;
    m_cause.clear();
    m_errorCode = code;
    m_error = text;
}

// Returns a statement for one SQL statement and sets cached when giveBack should return it to the
// cache rather than finalize it.
sqlite3_stmt *Database::prepare(const QString &sql, bool *cached)
{
    *cached = false;
    if (!m_db) {
        setError(QStringLiteral("the database is not open"), SQLITE_MISUSE);
        return nullptr;
    }
    auto it = m_cache->entries.find(sql);
    // When the cached copy is in use, a fresh statement is prepared. Because the key already
    // exists, it is not inserted, so it stays uncached and is finalized on give-back.
    if (it != m_cache->entries.end() && !it->inUse) {
        it->inUse = true;
        *cached = true;
        return it->stmt;
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    // The size passed includes the terminating null.
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()) + 1, &stmt, &tail);
    if (rc != SQLITE_OK) {
        setError(rc);
        return nullptr;
    }
    // A null statement without an error means the text held only white space or comments.
    if (!stmt) {
        setError(QStringLiteral("no statement in: %1").arg(sql));
        return nullptr;
    }
    if (!onlySeparators(tail)) {
        sqlite3_finalize(stmt);
        setError(QStringLiteral("more than one statement in: %1").arg(sql));
        return nullptr;
    }
    if (it == m_cache->entries.end()) {
        if (m_cache->entries.size() >= kCacheLimit)
            m_cache->finalizeIdle();
        // If all the cached statements are in use, the new one stays uncached.
        if (m_cache->entries.size() < kCacheLimit) {
            m_cache->entries.insert(sql, {stmt, true});
            *cached = true;
        }
    }
    return stmt;
}

bool Database::bindAll(sqlite3_stmt *stmt, const QVariantList &params)
{
    // The number of values must match the placeholders exactly. SQLite parameter indexes start at
    // 1.
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != params.size()) {
        setError(QStringLiteral("the statement takes %1 parameters, %2 given")
                     .arg(expected).arg(params.size()), SQLITE_RANGE);
        return false;
    }
    for (int i = 0; i < expected; ++i) {
        const QVariant &v = params.at(i);
        const int index = i + 1;
        int rc = SQLITE_OK;
        const int type = v.isNull() ? int(QMetaType::UnknownType) : v.typeId();
        switch (type) {
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(stmt, index);
            break;
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt, index, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
        case QMetaType::ULongLong: case QMetaType::Long: case QMetaType::ULong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char:
        case QMetaType::SChar: case QMetaType::UChar:
            rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
            break;
        case QMetaType::Double: case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, v.toDouble());
            break;
        case QMetaType::QString: {
            const QByteArray utf8 = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            // An empty byte array is bound as a zero-length blob, not as NULL.
            rc = bytes.isEmpty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                                 : sqlite3_bind_blob(stmt, index, bytes.constData(),
                                                     int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            setError(QStringLiteral("parameter %1 has a type that cannot be bound: %2")
                         .arg(index).arg(QString::fromLatin1(v.typeName())), SQLITE_MISMATCH);
            return false;
        }
        if (rc != SQLITE_OK) {
            setError(rc);
            return false;
        }
    }
    return true;
}

void Database::giveBack(sqlite3_stmt *stmt, bool cached)
{
    // A statement from a connection that has since been closed or reopened is finalized rather
    // than returned to the cache.
    if (cached && m_db && sqlite3_db_handle(stmt) == m_db) {
        for (auto &entry : m_cache->entries) {
            if (entry.stmt == stmt) {
                // Reset and unbound, so the next holder starts from a clean statement.
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
                entry.inUse = false;
                return;
            }
        }
    }
    sqlite3_finalize(stmt);
}

Statement Database::query(const QString &sql, const QVariantList &params)
{
    m_error.clear();
    m_errorCode = 0;
    bool cached = false;
    sqlite3_stmt *stmt = nullptr;
    // While any unit has ended, nothing is prepared, and the statement carries the rolled-back
    // error.
    if (!refused()) {
        stmt = prepare(sql, &cached);
        if (stmt && !bindAll(stmt, params)) {
            giveBack(stmt, cached);
            stmt = nullptr;
        }
        if (!stmt)
            statementFailed();
    }
    if (!stmt) {
        Statement failed;
        failed.m_ok = false;
        failed.m_error = m_error;
        return failed;
    }
    return Statement(this, stmt, cached);
}

bool Database::exec(const QString &sql, const QVariantList &params)
{
    Statement statement = query(sql, params);
    // Steps to the last row, so the statement runs fully before its result is read.
    while (statement.next()) {
    }
    return statement.ok();
}

bool Database::execScript(const QString &sql)
{
    if (!m_db) {
        setError(QStringLiteral("the database is not open"), SQLITE_MISUSE);
        return false;
    }
    if (refused())
        return false;
    char *message = nullptr;
    // Runs several statements in one call, which prepare would refuse.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        setError(message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc)), rc);
        sqlite3_free(message);
        statementFailed();
        return false;
    }
    return true;
}

// Returns the first column of the first row. With no row it returns an invalid QVariant, which
// hasTable relies on.
QVariant Database::scalar(const QString &sql, const QVariantList &params, bool *ok)
{
    Statement statement = query(sql, params);
    QVariant result;
    if (statement.next())
        result = statement.value(0);
    if (ok)
        *ok = statement.ok();
    return result;
}

qint64 Database::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Database::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

bool Database::begin()
{
    // IMMEDIATE takes the write lock at once, so a busy database fails here rather than at the
    // first write.
    return exec(QStringLiteral("BEGIN IMMEDIATE"));
}

bool Database::commit()
{
    return exec(QStringLiteral("COMMIT"));
}

bool Database::rollback()
{
    return exec(QStringLiteral("ROLLBACK"));
}

bool Database::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

QStringList Database::texts(const QString &sql, const QVariantList &params)
{
    QStringList textos;
    Statement statement = query(sql, params);
    while (statement.next())
        textos << statement.text(0);
    return textos;
}

QStringList Database::tables()
{
    return texts(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "ORDER BY rowid"));
}

bool Database::hasTable(const QString &exactName)
{
    return scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                  {exactName}).isValid();
}

QStringList Database::columns(const QString &table)
{
    QStringList names;
    Statement statement = query(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)));
    while (statement.next())
        names << statement.text(1);
    return names;
}

// ---------------------------------------------------------------------------------------------
// Units of work

bool Database::control(const char *sql)
{
    if (!m_db)
        return false;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        setError(rc);
        return false;
    }
    return true;
}

// Any ended unit on the stack refuses the call and sets the rolled-back error.
bool Database::refused()
{
    for (const Unit &unit : std::as_const(m_units)) {
        if (unit.ended) {
            setRolledBack();
            return true;
        }
    }
    return false;
}

// A unit is alive only if neither it nor any unit below it has ended.
bool Database::unitAlive(int index) const
{
    if (index < 0 || index >= m_units.size())
        return false;
    for (int i = 0; i <= index; ++i) {
        if (m_units.at(i).ended)
            return false;
    }
    return true;
}

int Database::beginUnit(UnitKind kind)
{
    m_error.clear();
    m_errorCode = 0;
    if (!m_db) {
        setError(QStringLiteral("the database is not open"), SQLITE_MISUSE);
        return -1;
    }
    if (refused())
        return -1;
    Unit unit{kind, {}, false};
    if (kind == UnitKind::Savepoint) {
        // Savepoints are named by their depth, so the third unit on the stack is "unit2".
        unit.savepoint = "unit" + QByteArray::number(m_units.size());
        if (!control(QByteArray("SAVEPOINT " + unit.savepoint).constData()))
            return -1;
    } else if (!control(kind == UnitKind::Write ? "BEGIN IMMEDIATE" : "BEGIN")) {
        return -1;
    }
    m_units.append(unit);
    return int(m_units.size()) - 1;
}

bool Database::endUnit(int index, bool commit)
{
    if (index < 0 || index >= m_units.size())
        return false;
    // Units are guards: any left open above this one go first.
    while (m_units.size() > index + 1)
        endUnit(int(m_units.size()) - 1, false);
    // A unit that has already ended is only popped: asking to commit it reports the rollback. When
    // the stack empties, the recorded cause is forgotten.
    const Unit unit = m_units.takeLast();
    if (unit.ended) {
        if (commit)
            setRolledBack();
        if (m_units.isEmpty()) {
            m_unitCause.clear();
            m_unitCauseCode = 0;
        }
        return false;
    }
    bool done = false;
    if (unit.kind == UnitKind::Savepoint) {
        const QByteArray release = "RELEASE " + unit.savepoint;
        if (commit) {
            done = control(release.constData());
        }
        // ROLLBACK TO keeps the savepoint open, so it is released afterwards. Both run only if
        // SQLite still has a transaction open.
        if (!done) {
            const QString cause = m_error;
            const int code = m_errorCode;
            if (m_db && !sqlite3_get_autocommit(m_db)) {
                control(QByteArray("ROLLBACK TO " + unit.savepoint).constData());
                control(release.constData());
            }
            // The rollback may overwrite the error, so the error of the failed release is
            // restored.
            if (commit)
                setError(cause, code);
        }
    } else {
        if (commit)
            done = control("COMMIT");
        if (!done && m_db && !sqlite3_get_autocommit(m_db)) {
            const QString cause = m_error;
            const int code = m_errorCode;
            control("ROLLBACK");
            if (commit)
                setError(cause, code);
        }
    }
    return done;
}

// Called after a failed statement. It ends units and rolls back, keeping the first failure's cause
// and the statement's error.
void Database::statementFailed()
{
    if (m_units.isEmpty() || !m_db)
        return;
    const QString cause = m_error;
    const int code = m_errorCode;
    bool anyEnded = false;
    for (const Unit &unit : std::as_const(m_units))
        anyEnded = anyEnded || unit.ended;
    // Only the first failure is recorded as the cause, and later failures leave it unchanged.
    if (!anyEnded) {
        m_unitCause = cause;
        m_unitCauseCode = code;
    }
    if (sqlite3_get_autocommit(m_db)) {
        // SQLite rolled the whole transaction back by itself.
        for (Unit &unit : m_units)
            unit.ended = true;
    } else {
        // Otherwise only the innermost unit is rolled back, and the units below it stay alive.
        Unit &unit = m_units.last();
        if (!unit.ended) {
            unit.ended = true;
            if (unit.kind == UnitKind::Savepoint) {
                control(QByteArray("ROLLBACK TO " + unit.savepoint).constData());
                control(QByteArray("RELEASE " + unit.savepoint).constData());
            } else {
                control("ROLLBACK");
            }
        }
    }
    // The control calls above may have replaced the error, so the statement's own error is
    // restored.
    setError(cause, code);
}

Transaction::Transaction(Database &db)
    : m_db(db), m_nested(!db.m_units.isEmpty() || db.inTransaction())
{
    m_index = db.beginUnit(m_nested ? Database::UnitKind::Savepoint : Database::UnitKind::Write);
}

Transaction::~Transaction()
{
    // Left uncommitted, the unit is rolled back.
    if (m_index >= 0 && !m_done)
        m_db.endUnit(m_index, false);
}

bool Transaction::ok() const
{
    return !m_done && m_db.unitAlive(m_index);
}

bool Transaction::commit()
{
    if (m_index < 0 || m_done)
        return false;
    // Marked done before ending, so a failed commit is not retried or rolled back again by the
    // destructor.
    m_done = true;
    return m_db.endUnit(m_index, true);
}

ReadTransaction::ReadTransaction(Database &db)
    : m_db(db), m_own(db.m_units.isEmpty() && !db.inTransaction())
{
    if (m_own)
        m_index = db.beginUnit(Database::UnitKind::Read);
}

ReadTransaction::~ReadTransaction()
{
    // A read unit ends by committing, which releases its read lock.
    if (m_index >= 0)
        m_db.endUnit(m_index, true);
}

bool ReadTransaction::ok() const
{
    return !m_own || m_db.unitAlive(m_index);
}

void Database::setRolledBack()
{
    // The error itself is SQLITE_ABORT, while the cause keeps the original failure's code for
    // lastErrorBusy.
    setError(QStringLiteral("the transaction was rolled back after an error: %1").arg(m_unitCause), SQLITE_ABORT);
    m_causeCode = m_unitCauseCode;
    m_cause = m_unitCause;
}
