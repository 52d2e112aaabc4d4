#pragma once

#include "DatabaseWork.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

class Database;

// One prepared statement with its bound values, walked row by row. Values come back as
// qlonglong (INTEGER), double (REAL), QString (TEXT), QByteArray (BLOB) or a null QVariant.
class Statement
{
public:
    Statement() = default;
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    // Steps to the next row; false at the end or on an error (see ok()).
    bool next();
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    int columnCount() const;
    QString columnName(int i) const;
    QVariant value(int i) const;
    QVariant value(const QString &column) const;   // column name ignoring case; null when absent
    qint64 intValue(int i) const;
    double doubleValue(int i) const;
    QString text(int i) const;
    bool boolValue(int i) const { return intValue(i) != 0; }

private:
    friend class Database;
    Statement(Database *db, sqlite3_stmt *stmt, bool cached);
    void release();

    Database *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_cached = false;
    bool m_ok = true;
    QString m_error;
};

// The database connection (SQLCipher). Every value reaches SQL as a bound parameter ("?");
// only table and column names that the code itself holds are ever composed into SQL text.
// Errors are reported as false / an invalid result plus lastError(); nothing throws.
class Database
{
public:
    enum class OpenResult {
        Ok,
        Missing,            // no such file (never created here)
        PasswordRefused,    // keyed file that the password does not open
        JetFile,            // an older database of the Jet engine
        NoCipher,           // linked against a SQLite without the cipher
        Failed,             // any other error: lastError()
    };

    // What opening does with text indexes built in another text order than this program's.
    enum class TextIndexes {
        Rebuild,   // rebuilt before open() returns
        Later,     // left for rebuildTextIndexes(); nothing may look texts up before
    };

    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens an existing file read-write. A file that begins "SQLite format 3" is plain and is
    // opened without a key; any other file is keyed with password. Text indexes built in an
    // older text order (the file's user version tells the order) are rebuilt first, unless
    // texts says later.
    OpenResult open(const QString &path, const QString &password, TextIndexes texts = TextIndexes::Rebuild);
    // Creates a new database file (keyed when password is not empty); fails when it exists.
    // The file is readable by its owner only.
    static bool create(const QString &path, const QString &password, QString *error);

    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }

    bool exec(const QString &sql, const QVariantList &params = {});
    // Several statements with no parameters (schema scripts).
    bool execScript(const QString &sql);
    Statement query(const QString &sql, const QVariantList &params = {});
    // First column of the first row; null when there is no row. ok (if given) tells errors apart.
    QVariant scalar(const QString &sql, const QVariantList &params = {}, bool *ok = nullptr);
    // First column of every row, as text (the rows read before an error).
    QStringList texts(const QString &sql, const QVariantList &params = {});

    // Whether the text indexes were built in another text order than this program's.
    bool textIndexesStale();
    // Rebuilds them in this order, one index at a time, in one unit. step(done, total), when
    // given, is called before each index with the rows of the tables done and of them all;
    // returning false stops the rebuild, rolled back (lastErrorCode() SQLITE_INTERRUPT).
    using RebuildStep = std::function<bool(qint64 done, qint64 total)>;
    bool rebuildTextIndexes(const RebuildStep &step = {});

    qint64 lastInsertId() const;
    int changes() const;

    // Plain transaction statements, outside the units below.
    bool begin();
    bool commit();
    bool rollback();
    bool inTransaction() const;

    QStringList tables();                          // as created, in creation order
    bool hasTable(const QString &exactName);       // letter case must match
    QStringList columns(const QString &table);     // as created

    QString lastError() const { return m_error; }
    int lastErrorCode() const { return m_errorCode; }
    // The last failure was another connection's lock (SQLITE_BUSY), also as the cause of a
    // unit that it rolled back.
    bool lastErrorBusy() const;
    // When a statement or a commit was refused because its unit had been rolled back
    // (lastErrorCode() SQLITE_ABORT): the failure that rolled it back; 0 and empty otherwise.
    int lastCauseCode() const { return m_causeCode; }
    QString lastCause() const { return m_cause; }
    sqlite3 *handle() const { return m_db; }

    // How long a statement waits for another connection's lock before it fails with
    // SQLITE_BUSY (5 s when opened; 0 fails at once).
    void setBusyTimeout(int ms);
    int busyTimeout() const { return m_busyTimeoutMs; }
    // Milliseconds slept so far waiting for other connections' locks.
    qint64 busyWaitedMs() const { return m_busyWaitedMs; }

private:
    friend class Statement;
    friend class Transaction;
    friend class ReadTransaction;

    enum class UnitKind { Write, Read, Savepoint };
    struct Unit {
        UnitKind kind;
        QByteArray savepoint;
        bool ended = false;
    };
    // Opens a unit on top of the open ones; its index, or -1 when it could not begin.
    int beginUnit(UnitKind kind);
    // Commits or rolls back the unit at index (and any left open above it).
    bool endUnit(int index, bool commit);
    bool unitAlive(int index) const;
    // A statement failed: the innermost unit ends (or all of them when SQLite rolled back).
    void statementFailed();
    bool refused();
    bool control(const char *sql);
    sqlite3_stmt *prepare(const QString &sql, bool *cached);
    bool bindAll(sqlite3_stmt *stmt, const QVariantList &params);
    void giveBack(sqlite3_stmt *stmt, bool cached);
    void setError(int code);
    void setError(const QString &text, int code = 1);
    // A refusal of a unit that an earlier failure rolled back, naming that failure.
    void setRolledBack();
    void registerFunctions();
    static int busyHandler(void *self, int tries);

    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_error;
    int m_errorCode = 0;
    struct Cache;
    std::unique_ptr<Cache> m_cache;
    QList<Unit> m_units;
    QString m_unitCause;   // the failure that ended a unit
    int m_unitCauseCode = 0;
    int m_causeCode = 0;   // the cause told with the last refusal
    QString m_cause;
    int m_busyTimeoutMs = 5000;
    qint64 m_busyWaitedMs = 0;
};

// While it lives, a statement of db that meets another connection's lock fails at once with
// SQLITE_BUSY instead of waiting for it: for work on a thread that must not wait (a timer's
// write on the window thread) and that is tried again later. While the console reads in parts
// on a connection of its own, it waits for the part being read (PartedRead).
class NoBusyWait
{
public:
    explicit NoBusyWait(Database &db) : m_db(db), m_before(db.busyTimeout())
    {
        db.setBusyTimeout(PartedRead::running() ? PartedRead::kPartWaitMs : 0);
    }
    ~NoBusyWait() { m_db.setBusyTimeout(m_before); }
    NoBusyWait(const NoBusyWait &) = delete;
    NoBusyWait &operator=(const NoBusyWait &) = delete;

private:
    Database &m_db;
    int m_before;
};

// The units of work. A unit is a transaction of its own, or a savepoint of the one that is
// open (a unit's or the caller's). A statement that fails inside a unit ends that unit at once:
// its changes are rolled back and every further statement is refused until its guard goes.
// When SQLite has rolled back the whole transaction by itself (a full disk, an I/O error),
// every open unit ends so. A unit that ended this way never commits.

// A write unit: BEGIN IMMEDIATE, or a savepoint when a transaction is open. Rolled back when
// it goes without commit().
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Begun and not ended by a failed statement.
    bool ok() const;
    bool nested() const { return m_nested; }
    // False when the unit never began, when a statement of it failed or when the database
    // refuses the commit (the unit is then rolled back).
    bool commit();

private:
    Database &m_db;
    int m_index = -1;
    bool m_nested = false;
    bool m_done = false;
};

// Several reads against one snapshot of the file (a deferred BEGIN), so that it is locked and
// checked once rather than once per statement. Inside an open transaction it adds nothing.
class ReadTransaction
{
public:
    explicit ReadTransaction(Database &db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

    bool ok() const;

private:
    Database &m_db;
    int m_index = -1;
    bool m_own = false;
};
