#pragma once

#include <QString>

class Database;

// The database schema (resources/database/schema.sql, built into the program) and its
// default rows: operator ADMIN with every right, one opciones row, one webconfig row.
namespace Schema {

QString sql();
// Creates a new database file with the schema and the default rows. dbPassword keys the file
// (empty: plain). adminPassword becomes ADMIN's first password (stored hashed).
// hashIterations 0 means the normal strength.
bool createDatabase(const QString &path, const QString &dbPassword, const QString &adminPassword,
                    QString *error, int hashIterations = 0);

// The default rows of opciones and webconfig, each written only when its table is empty.
bool insertDefaultRowsWhenEmpty(Database &db);

} // namespace Schema
