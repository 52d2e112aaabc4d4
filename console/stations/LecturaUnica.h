#pragma once

#include "Database.h"

// Holds the statements of one check inside one read transaction, so that the database file
// is locked and checked for changes once rather than once per statement. Inside a
// transaction of the caller it does nothing.
class TLecturaUnica
{
public:
    explicit TLecturaUnica(Database &db)
        : m_db(db), m_propia(!db.inTransaction() && db.exec(QStringLiteral("BEGIN")))
    {
    }
    ~TLecturaUnica()
    {
        if (m_propia && m_db.inTransaction())
            m_db.exec(QStringLiteral("COMMIT"));
    }
    TLecturaUnica(const TLecturaUnica &) = delete;
    TLecturaUnica &operator=(const TLecturaUnica &) = delete;

private:
    Database &m_db;
    bool m_propia;
};
