/*
 * Wraps one prepared SQLite statement that belongs to a Database and goes back to it when the
 * Statement is released, moved over or destroyed. next steps the statement and turns a failure
 * into a lasting error that the Database also records. The readers then take the current row's
 * columns by index, or by name through value(QString). Moving hands over the statement, its
 * connection and its error state and leaves the source empty.
 */
#include "Database.h"

#include <sqlite3.h>

#include <utility>

// ---------------------------------------------------------------------------------------------
// Statement

Statement::Statement(Database *db, sqlite3_stmt *stmt, bool cached)
    : m_db(db), m_stmt(stmt), m_cached(cached)
{
}

Statement::Statement(Statement &&other) noexcept
{
    *this = std::move(other);
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        // The statement already held is given back first, so it is not lost when another one is
        // moved in.
        release();
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_cached = std::exchange(other.m_cached, false);
        // The source is left with m_ok true and no statement, so it reads as a fresh, empty
        // object.
        m_ok = std::exchange(other.m_ok, true);
        m_error = std::move(other.m_error);
    }
    return *this;
}

Statement::~Statement()
{
    release();
}

void Statement::release()
{
    // With no database there is nowhere to give the statement back, and the pointers are cleared
    // either way.
    if (m_stmt && m_db)
        m_db->giveBack(m_stmt, m_cached);
    m_stmt = nullptr;
    m_db = nullptr;
}

bool Statement::next()
{
    if (!m_stmt || !m_ok)
        return false;
    // When the Database now has a different handle from the one the statement was prepared on,
    // stepping is refused and the error stays.
    if (m_db->handle() != sqlite3_db_handle(m_stmt)) {
        m_ok = false;
        m_error = QStringLiteral("the connection of this statement was closed");
        return false;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // SQLITE_DONE ends the rows without error. Any other code sets m_ok false, so every later
    // next() returns false.
    if (rc != SQLITE_DONE) {
        m_ok = false;
        m_db->setError(rc);
        m_error = m_db->lastError();
        m_db->statementFailed();
    }
    return false;
}

int Statement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString Statement::columnName(int i) const
{
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, i)) : QString();
}

QVariant Statement::value(int i) const
{
    // The index is checked here, so a column outside the row gives a null QVariant.
    if (!m_stmt || i < 0 || i >= columnCount())
        return {};
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(m_stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, i);
    case SQLITE_TEXT:
        return text(i);
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(m_stmt, i);
        const int bytes = sqlite3_column_bytes(m_stmt, i);
        // A zero-length blob can come back as a null pointer. It is still returned as an empty,
        // non-null QByteArray, which keeps it apart from SQL NULL.
        return data ? QByteArray(static_cast<const char *>(data), bytes) : QByteArray("");
    }
    default:
        // SQL NULL gives a null QVariant.
        return {};
    }
}

QVariant Statement::value(const QString &column) const
{
    for (int i = 0; i < columnCount(); ++i) {
        // The first name that matches ignoring case wins, so when names repeat the leftmost column
        // is read.
        if (columnName(i).compare(column, Qt::CaseInsensitive) == 0)
            return value(i);
    }
    return {};
}

qint64 Statement::intValue(int i) const
{
    return m_stmt ? sqlite3_column_int64(m_stmt, i) : 0;
}

double Statement::doubleValue(int i) const
{
    return m_stmt ? sqlite3_column_double(m_stmt, i) : 0.0;
}

QString Statement::text(int i) const
{
    if (!m_stmt)
        return {};
    const unsigned char *data = sqlite3_column_text(m_stmt, i);
    // A NULL text gives a null QString.
    return data ? QString::fromUtf8(reinterpret_cast<const char *>(data), sqlite3_column_bytes(m_stmt, i)) : QString();
}

