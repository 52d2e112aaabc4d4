#include "Umdatos.h"

#include "PasswordHash.h"
#include "Paths.h"
#include "Schema.h"

#include <sqlite3.h>

namespace {

// The columns the schema gives each table, read once from the built-in schema.
const QHash<QString, QStringList> &schemaColumns()
{
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> result;
        sqlite3 *mem = nullptr;
        if (sqlite3_open(":memory:", &mem) != SQLITE_OK)
            return result;
        sqlite3_create_collation(mem, "JET", SQLITE_UTF8, nullptr,
                                 [](void *, int, const void *, int, const void *) { return 0; });
        sqlite3_exec(mem, Schema::sql().toUtf8().constData(), nullptr, nullptr, nullptr);
        sqlite3_stmt *tables = nullptr;
        sqlite3_prepare_v2(mem, "SELECT name FROM sqlite_master WHERE type='table'", -1, &tables,
                           nullptr);
        while (tables && sqlite3_step(tables) == SQLITE_ROW) {
            const QString table = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(tables, 0)));
            const QByteArray sql = "PRAGMA table_info(\"" + table.toUtf8() + "\")";
            sqlite3_stmt *info = nullptr;
            sqlite3_prepare_v2(mem, sql.constData(), -1, &info, nullptr);
            QStringList names;
            while (info && sqlite3_step(info) == SQLITE_ROW)
                names << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(info, 1)));
            sqlite3_finalize(info);
            result.insert(table, names);
        }
        sqlite3_finalize(tables);
        sqlite3_close(mem);
        return result;
    }();
    return columns;
}

// Brackets, not double quotes: SQLite takes an unknown double-quoted name for a text.
QString quoted(const QString &identifier)
{
    return QLatin1Char('[') + identifier + QLatin1Char(']');
}

} // namespace

Database::OpenResult TDatos::conectar(const QString &fichero, const QString &password)
{
    m_db.close();
    m_fichero = fichero;
    m_password = password;
    return m_db.open(ruta(), password);
}

bool TDatos::reconectar()
{
    if (m_db.isOpen())
        return true;
    return m_db.open(ruta(), m_password) == Database::OpenResult::Ok;
}

void TDatos::desconectar()
{
    m_db.close();
}

QString TDatos::ruta() const
{
    return Paths::resolveIn(Paths::databaseFolder(), m_fichero);
}

const QStringList &TDatos::tablas()
{
    static const QStringList names = {
        QStringLiteral("articulos"), QStringLiteral("opciones"), QStringLiteral("udart"),
        QStringLiteral("turnos"), QStringLiteral("esquemas"), QStringLiteral("bonos"),
        QStringLiteral("puestos"), QStringLiteral("franjas"), QStringLiteral("operadores"),
        QStringLiteral("Grids"), QStringLiteral("tasas"), QStringLiteral("webconfig"),
        QStringLiteral("tareocupacion"), QStringLiteral("familias"), QStringLiteral("contador"),
        QStringLiteral("limites"), QStringLiteral("Grupos"), QStringLiteral("copias"),
    };
    return names;
}

bool TDatos::abrir_tablas(QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!reconectar())
        return fail(QStringLiteral("Cannot open the database %1: %2").arg(ruta(), m_db.lastError()));
    for (const QString &table : tablas()) {
        const QStringList present = m_db.columns(table);
        if (present.isEmpty())
            return fail(QStringLiteral("The database has no table %1.").arg(table));
        for (const QString &column : schemaColumns().value(table)) {
            if (!present.contains(column, Qt::CaseInsensitive))
                return fail(QStringLiteral("Table %1 has no column %2.").arg(table, column));
        }
    }
    return true;
}

QVariant TDatos::singleRow(const QString &table, const QString &column)
{
    return m_db.scalar(QStringLiteral("SELECT %1 FROM %2 LIMIT 1").arg(quoted(column), quoted(table)));
}

QVariant TDatos::opcion(const QString &column)
{
    return singleRow(QStringLiteral("opciones"), column);
}

QVariant TDatos::webconfig(const QString &column)
{
    return singleRow(QStringLiteral("webconfig"), column);
}

QString TDatos::nombre_grupo(qint32 id)
{
    if (id == 0 || !m_db.isOpen())
        return {};
    return m_db.scalar(QStringLiteral("SELECT Nombre FROM Grupos WHERE ID = ?"), {id}).toString();
}

QStringList TDatos::operadores()
{
    QStringList names;
    Statement q = m_db.query(QStringLiteral("SELECT NOMBRE FROM operadores ORDER BY ID"));
    while (q.next())
        names << q.text(0);
    return names;
}

bool TDatos::comprobar_pass_operador(const QString &nombre, const QString &typed)
{
    const QVariant stored = m_db.scalar(
        QStringLiteral("SELECT PASS FROM operadores WHERE NOMBRE = ? COLLATE BINARY"), {nombre});
    return !stored.isNull() && PasswordHash::verify(typed, stored.toString());
}
