// The upgrade steps of older databases. Each export brings the schema one version further;
// none drops a row or a column.

#include "QuerlanConsulta.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void setError(TQuerlanConsulta *q, const std::string &text)
{
    // Only the first error of a run is kept and later ones are dropped; a text longer than the
    // buffer is cut.
    if (q->error[0] == '\0')
        std::snprintf(q->error, sizeof q->error, "%s", text.c_str());
}

bool exec(TQuerlanConsulta *q, sqlite3 *db, const std::string &sql)
{
    char *message = nullptr;
    // On failure the statement and SQLite's message go to q->error (first error only), the message
    // is freed and false is returned.
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    setError(q, sql + ": " + (message ? message : "error"));
    sqlite3_free(message);
    return false;
}

std::string quote(const std::string &name)
{
    // Doubling each inner quote makes any name a valid quoted identifier, so a"b becomes "a""b".
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

// Rows of a one-parameter query, first column as text.
std::vector<std::vector<std::string>> rows(sqlite3 *db, const std::string &sql, const std::string &param = {},
                                           bool bind = false)
{
    // Every column is read, not just the first, and NULL becomes the marker \x01 so that it
    // differs from an empty string. A statement that fails to prepare gives no rows, and one that
    // fails while stepping stops early; neither can be told apart from a short or empty result.
    std::vector<std::vector<std::string>> result;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        return result;
    if (bind)
        sqlite3_bind_text(stmt, 1, param.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            row.emplace_back(text ? text : "\x01");   // \x01: NULL
        }
        result.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return result;
}

bool equalNoCase(const std::string &a, const std::string &b)
{
    return sqlite3_stricmp(a.c_str(), b.c_str()) == 0;
}

bool hasTable(sqlite3 *db, const std::string &table)
{
    // The name is matched without regard to case, so a schema table Cuentas finds cuentas.
    return !rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                 table, true).empty();
}

bool hasColumn(sqlite3 *db, const std::string &table, const std::string &column)
{
    for (const auto &row : rows(db, "PRAGMA table_info(" + quote(table) + ")"))
        if (equalNoCase(row[1], column))
            return true;
    return false;
}

int anyOrder(void *, int la, const void *a, int lb, const void *b)
{
    const int n = la < lb ? la : lb;
    const int c = std::memcmp(a, b, size_t(n));
    // Orders by raw bytes, with the shorter string first on a common prefix ('ab' before 'abc').
    // It is registered as JET so that schema text using COLLATE JET can run in memory.
    return c != 0 ? c : la - lb;
}

// The current schema laid down in memory, where its tables and columns can be read.
class Esquema
{
public:
    explicit Esquema(TQuerlanConsulta *q)
    {
        if (sqlite3_open(":memory:", &m_db) != SQLITE_OK)
            return;
        sqlite3_create_collation(m_db, "JET", SQLITE_UTF8, nullptr, anyOrder);
        // ok() stays false if the memory database will not open, if the schema text is null, or if
        // running it fails; only the last two leave a message in q->error.
        m_ok = q->esquema && exec(q, m_db, q->esquema);
        if (!q->esquema)
            setError(q, "the schema text is missing");
    }
    ~Esquema() { sqlite3_close(m_db); }
    bool ok() const { return m_ok; }
    sqlite3 *db() const { return m_db; }

    std::string createTable(const std::string &table) const
    {
        const auto r = rows(m_db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                            table, true);
        return r.empty() ? std::string() : r[0][0];
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_ok = false;
};

// The table as the current schema creates it, when the database lacks it.
bool crearTabla(TQuerlanConsulta *q, const std::string &table)
{
    // A table that already exists is accepted as it is, before any schema is built, and its
    // columns are not compared.
    if (hasTable(q->conexion, table))
        return true;
    Esquema esquema(q);
    if (!esquema.ok())
        return false;
    const std::string sql = esquema.createTable(table);
    if (sql.empty()) {
        setError(q, "the schema has no table " + table);
        return false;
    }
    return exec(q, q->conexion, sql);
}

// A column as the current schema declares it, for ALTER TABLE ADD COLUMN (which takes neither
// a key nor NOT NULL without a default).
std::string declaracion(const Esquema &esquema, const std::string &table, const std::vector<std::string> &info)
{
    // info is a table_info row of the memory schema: field 1 is the name, and field 4 is the
    // default as SQL text, or \x01 when there is none.
    const std::string &name = info[1];
    const char *type = nullptr;
    const char *collation = nullptr;
    int notNull = 0, pk = 0, autoinc = 0;
    sqlite3_table_column_metadata(esquema.db(), "main", table.c_str(), name.c_str(), &type, &collation,
                                  &notNull, &pk, &autoinc);
    std::string text = quote(name);
    if (type && *type)
        text += std::string(" ") + type;
    if (collation && !equalNoCase(collation, "BINARY"))
        text += std::string(" COLLATE ") + collation;
    const bool hasDefault = info[4] != "\x01";
    // For example, a NOT NULL INTEGER column x with default 0 gives "x" INTEGER NOT NULL DEFAULT
    // 0, while the same column without a default gives just "x" INTEGER.
    if (notNull && hasDefault)
        text += " NOT NULL";
    if (hasDefault)
        text += " DEFAULT " + info[4];
    return text;
}

void registrar(const char *name)
{
#ifdef QUERLAN_REGISTRO
    // Only in a build with QUERLAN_REGISTRO, and only with that variable set, does each step
    // append its name as a line to the named file; a file that cannot be opened is skipped.
    if (const char *path = std::getenv("QUERLAN_REGISTRO")) {
        if (FILE *f = std::fopen(path, "a")) {
            std::fprintf(f, "%s\n", name);
            std::fclose(f);
        }
    }
#else
    (void)name;
#endif
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void TRANSFORMAR_BD(TQuerlanConsulta *q)
{
    registrar("TRANSFORMAR_BD");
    // The column is added only when no column of that name exists in any case, so running the step
    // twice changes nothing; a failed ALTER is left in q->error.
    if (!hasColumn(q->conexion, "cuentas", "BonoTiempo"))
        exec(q, q->conexion, "ALTER TABLE cuentas ADD COLUMN BonoTiempo INTEGER DEFAULT 0");
}

__attribute__((visibility("default"))) void MIGRACION_BD(TQuerlanConsulta *q)
{
    registrar("MIGRACION_BD");
    crearTabla(q, "tasas");
}

__attribute__((visibility("default"))) void DYNAMIC_BD(TQuerlanConsulta *q)
{
    registrar("DYNAMIC_BD");
    crearTabla(q, "tareocupacion");
}

__attribute__((visibility("default"))) void TRANS_40(TQuerlanConsulta *q)
{
    registrar("TRANS_40");
    // franjas gets its column only once categorias exists or has been created.
    if (crearTabla(q, "categorias") && !hasColumn(q->conexion, "franjas", "dia"))
        exec(q, q->conexion, "ALTER TABLE franjas ADD COLUMN dia INTEGER");
}

__attribute__((visibility("default"))) void TRANS_50(TQuerlanConsulta *q)
{
    registrar("TRANS_50");
    crearTabla(q, "impresoras");
}

// Every table, column and index of the current schema that is missing, and the default rows.
__attribute__((visibility("default"))) void TRANS_MENHIRVISTA2008(TQuerlanConsulta *q)
{
    registrar("TRANS_MENHIRVISTA2008");
    Esquema esquema(q);
    if (!esquema.ok())
        return;
    // Tables are walked in creation order. A missing one is created whole from its stored text, so
    // its columns need no check, and the first failed statement ends the step.
    for (const auto &t : rows(esquema.db(), "SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                            "AND name NOT LIKE 'sqlite_%' ORDER BY rowid")) {
        const std::string &table = t[0];
        if (!hasTable(q->conexion, table)) {
            if (!exec(q, q->conexion, t[1]))
                return;
            continue;
        }
        for (const auto &info : rows(esquema.db(), "PRAGMA table_info(" + quote(table) + ")")) {
            if (hasColumn(q->conexion, table, info[1]))
                continue;
            // Field 5 is nonzero for a primary-key column, which ADD COLUMN cannot add, so the
            // step stops with an error.
            if (info[5] != "0") {
                setError(q, "the key " + info[1] + " of table " + table + " cannot be added");
                return;
            }
            if (!exec(q, q->conexion, "ALTER TABLE " + quote(table) + " ADD COLUMN " + declaracion(esquema, table, info)))
                return;
        }
    }
    // Indexes with NULL sql are SQLite's automatic ones for UNIQUE and PRIMARY KEY constraints and
    // arrive with their tables. The others are created when no index of that name exists, whatever
    // its columns.
    for (const auto &i : rows(esquema.db(), "SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                            "AND sql IS NOT NULL ORDER BY rowid")) {
        if (!rows(q->conexion, "SELECT name FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE",
                  i[0], true).empty())
            continue;
        if (!exec(q, q->conexion, i[1]))
            return;
    }
    // This is reached only when every statement above succeeded; a missing filas_por_defecto
    // callback or a nonzero result from it records the error.
    if (!q->filas_por_defecto || q->filas_por_defecto(q) != 0)
        setError(q, "the default rows of opciones and webconfig could not be written");
}

} // extern "C"
