/*
 * Holds the single connection to the working database and checks and extends its schema against
 * the schema built into the program. A throwaway in-memory SQLite database is loaded with that
 * schema to read back each table's columns, the statements for later additions and the added
 * indexes; each result is cached once in a static. Loading goes conectar, then abrir_tablas, which
 * reconnects if needed, runs completar_esquema and checks every table of tablas(). The remaining
 * methods are the queries the subsystems run through m_db.
 */
#include "Umdatos.h"

#include "DuracionTexto.h"
#include "PasswordHash.h"
#include "Paths.h"
#include "Schema.h"
#include "SecretFile.h"
#include "TextosConsola.h"

#include <sqlite3.h>

namespace {

// The built-in schema in a database in memory; nullptr when it cannot be made.
sqlite3 *schemaInMemory()
{
    sqlite3 *mem = nullptr;
    // SQLite usually hands back a handle even when opening fails, and that handle must still be
    // closed.
    if (sqlite3_open(":memory:", &mem) != SQLITE_OK) {
        sqlite3_close(mem);
        return nullptr;
    }
    // This JET collation calls every pair equal and is registered before the schema runs. The
    // database only serves to read the schema back through sqlite_master and table_info, so no
    // comparison result is ever used.
    sqlite3_create_collation(mem, "JET", SQLITE_UTF8, nullptr,
                             [](void *, int, const void *, int, const void *) { return 0; });
    sqlite3_exec(mem, Schema::sql().toUtf8().constData(), nullptr, nullptr, nullptr);
    return mem;
}

QString columnText(sqlite3_stmt *stmt, int i)
{
    // A NULL column gives a null, empty QString.
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
}

// The columns the schema gives each table, read once from the built-in schema.
const QHash<QString, QStringList> &schemaColumns()
{
    // Built on the first call and then shared for the run. If the in-memory database cannot be
    // made, the hash stays empty, and callers then check only that each table exists.
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> result;
        sqlite3 *mem = schemaInMemory();
        if (!mem)
            return result;
        sqlite3_stmt *tables = nullptr;
        sqlite3_prepare_v2(mem, "SELECT name FROM sqlite_master WHERE type='table'", -1, &tables,
                           nullptr);
        while (tables && sqlite3_step(tables) == SQLITE_ROW) {
            const QString table = QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(tables, 0)));
            // Column 1 of table_info is the column's name.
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

// What the console added to tables of its own version after databases had been made without
// it (a column, or with none the whole table); such a database gets it as the schema declares it
// when it is opened.
struct Anadido {
    // The table the addition belongs to.
    const char *tabla;
    // The added column; nullptr means the whole table is created.
    const char *columna;
};
constexpr Anadido kAnadidos[] = {
    {"puestos", "segundos_cobrados"},
    {"puestos", "estado_uso"},
    {"puestos", "instante_tiempo"},
    {"trabajos_impresion", "Liberado"},
    {"supervision", nullptr},
};

// Indexes added likewise; a database without one gets it when it is next opened.
constexpr const char *kIndicesAnadidos[] = {"movcuentas_FECHA"};

// The statements that add them, read once from the built-in schema.
const QList<QPair<Anadido, QString>> &schemaAdditions()
{
    static const QList<QPair<Anadido, QString>> additions = [] {
        QList<QPair<Anadido, QString>> result;
        sqlite3 *mem = schemaInMemory();
        if (!mem)
            return result;
        for (const Anadido &a : kAnadidos) {
            sqlite3_stmt *q = nullptr;
            if (!a.columna) {
                // A whole table is made from the CREATE TABLE text that the schema stored for it.
                sqlite3_prepare_v2(mem, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", -1, &q, nullptr);
                sqlite3_bind_text(q, 1, a.tabla, -1, SQLITE_STATIC);
                if (q && sqlite3_step(q) == SQLITE_ROW)
                    result.append({a, columnText(q, 0)});
            } else {
                // ALTER TABLE ADD COLUMN takes NOT NULL only with a default, which these have.
                const QByteArray info = QByteArray("PRAGMA table_info(\"") + a.tabla + "\")";
                sqlite3_prepare_v2(mem, info.constData(), -1, &q, nullptr);
                // table_info gives the name in column 1, the declared type in 2, the notnull flag
                // in 3 and the default text in 4, which is NULL when there is none.
                while (q && sqlite3_step(q) == SQLITE_ROW) {
                    if (columnText(q, 1) != QLatin1String(a.columna))
                        continue;
                    // For example, estado_uso declared INTEGER NOT NULL DEFAULT 0 would give ALTER
                    // TABLE [puestos] ADD COLUMN [estado_uso] INTEGER NOT NULL DEFAULT 0; a column
                    // without a default keeps only its name and type.
                    QString decl = QLatin1Char('[') + columnText(q, 1) + QStringLiteral("] ") + columnText(q, 2);
                    if (sqlite3_column_type(q, 4) != SQLITE_NULL)
                        decl += (sqlite3_column_int(q, 3) ? QStringLiteral(" NOT NULL") : QString())
                                + QStringLiteral(" DEFAULT ") + columnText(q, 4);
                    result.append({a, QStringLiteral("ALTER TABLE [%1] ADD COLUMN %2")
                                          .arg(QLatin1String(a.tabla), decl)});
                }
            }
            // An entry whose table or column the schema lacks produces no statement, so nothing is
            // added for it.
            sqlite3_finalize(q);
        }
        sqlite3_close(mem);
        return result;
    }();
    return additions;
}

// Brackets, not double quotes: SQLite takes an unknown double-quoted name for a text.
QString quoted(const QString &identifier)
{
    return QLatin1Char('[') + identifier + QLatin1Char(']');
}

} // namespace

Database::OpenResult TDatos::conectar(const QString &fichero, const QString &password,
                                     Database::TextIndexes textos)
{
    // Any earlier connection is closed first, so a failed open leaves the module disconnected.
    m_db.close();
    m_fichero = fichero;
    m_password = password;
    // Restricted before opening, so this happens whether or not the open succeeds.
    SecretFile::restrict(ruta());
    // The outcome is kept for ultimoError.
    m_apertura = m_db.open(ruta(), password, textos);
    return m_apertura;
}

Database::OpenResult TDatos::conectar_otra(Database &otra) const
{
    // Uses the same path and the remembered password; no text-index argument is passed.
    return otra.open(ruta(), m_password);
}

bool TDatos::reconectar()
{
    // An open connection is kept as it is; only a closed one is reopened, with the password given
    // to conectar.
    if (m_db.isOpen())
        return true;
    SecretFile::restrict(ruta());
    m_apertura = m_db.open(ruta(), m_password);
    return m_apertura == Database::OpenResult::Ok;
}

QString TDatos::ultimoError() const
{
    // m_apertura stays Ok after a successful open, so later statement failures fall to the default
    // branch and report the database's own error text.
    switch (m_apertura) {
    case Database::OpenResult::Missing:
        return texto_datos("NoEncuentraFichero").arg(ruta());
    case Database::OpenResult::PasswordRefused:
        return texto_datos("PassRechazada");
    case Database::OpenResult::JetFile:
        return texto_datos("VersionAnterior");
    default:
        return texto_error_bd(m_db);
    }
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
    // The order matters: abrir_tablas and comprobar_tablas check the tables in this sequence, and
    // abrir_tablas runs the accounts query just before limites.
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
    // reconectar refreshes m_apertura, so ultimoError describes this failure.
    if (!reconectar())
        return fail(texto_datos("NoAbreBD").arg(ruta(), ultimoError()));
    // Missing columns and tables are added before the checks below, so an older database can pass
    // them.
    if (!completar_esquema(m_db))
        return fail(texto_datos("NoAbreBD").arg(ruta(), ultimoError()));
    for (const QString &table : tablas()) {
        if (table == QLatin1String("limites")) {
            // Stepping once makes the accounts query run, so a Cuentas table that cannot be
            // queried stops loading here, before limites.
            Statement cuentas = QSQLCuentas();
            cuentas.next();
            if (!cuentas.ok())
                return fail(texto_datos("NoAbreCuentas").arg(ultimoError()));
        }
        // An empty column list means the table does not exist.
        const QStringList present = m_db.columns(table);
        if (present.isEmpty())
            return fail(texto_datos("SinTabla").arg(table));
        // Names are compared without case, and columns beyond the schema's are allowed.
        for (const QString &column : schemaColumns().value(table)) {
            if (!present.contains(column, Qt::CaseInsensitive))
                return fail(texto_datos("SinColumna").arg(table, column));
        }
        // The row id is cached for poner_opcion once the opciones columns are known to be there.
        if (table == QLatin1String("opciones"))
            OpcionesAfterOpen();
    }
    return true;
}

bool TDatos::completar_esquema(Database &db)
{
    // Table names are read once, before the loop, and every entry is decided against this list.
    const QStringList tablas = db.tables();
    Transaction unidad(db);
    if (!unidad.ok())
        return false;
    bool cambiado = false;
    // Entry cases: a column entry on an absent table is skipped; a whole-table entry on an absent
    // table creates it; a whole-table entry on a present table is skipped; a present table without
    // the column gets the ALTER. For example, a database with puestos but no estado_uso gets that
    // ALTER.
    for (const auto &[anadido, sql] : schemaAdditions()) {
        const QString tabla = QLatin1String(anadido.tabla);
        if (!tablas.contains(tabla, Qt::CaseInsensitive)) {
            if (anadido.columna)
                continue;
        } else if (!anadido.columna
                   || db.columns(tabla).contains(QLatin1String(anadido.columna), Qt::CaseInsensitive)) {
            continue;
        }
        // A refusal returns at once, before any commit.
        if (!db.exec(sql))
            return false;
        cambiado = true;
    }
    // A commit is attempted only when something ran; with no change the result is simply true.
    return !cambiado || unidad.commit();
}

QList<TDatos::IndicePendiente> TDatos::indices_pendientes(Database &db)
{
    struct Indice {
        QString tabla;
        QString nombre;
        QString sql;
    };
    // Each added index's table and CREATE INDEX text, read once from the built-in schema.
    static const QList<Indice> indices = [] {
        QList<Indice> result;
        sqlite3 *mem = schemaInMemory();
        if (!mem)
            return result;
        for (const char *nombre : kIndicesAnadidos) {
            sqlite3_stmt *q = nullptr;
            sqlite3_prepare_v2(mem, "SELECT tbl_name, sql FROM sqlite_master WHERE type = 'index' AND name = ?", -1, &q,
                               nullptr);
            sqlite3_bind_text(q, 1, nombre, -1, SQLITE_STATIC);
            if (q && sqlite3_step(q) == SQLITE_ROW)
                result.append({columnText(q, 0), QString::fromLatin1(nombre), columnText(q, 1)});
            sqlite3_finalize(q);
        }
        sqlite3_close(mem);
        return result;
    }();
    QList<IndicePendiente> faltan;
    const QStringList tablas = db.tables();
    for (const Indice &i : indices) {
        // An index is pending only when its table exists in db and no index of that name does,
        // compared without case; a missing table makes its index not pending.
        if (tablas.contains(i.tabla, Qt::CaseInsensitive)
            && db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                        "AND name = ? COLLATE NOCASE"),
                         {i.nombre}).toInt() == 0)
            faltan.append({i.tabla, i.sql});
    }
    return faltan;
}

bool TDatos::comprobar_tablas(Database &db, QString *error)
{
    for (const QString &table : tablas()) {
        // Makes the same checks as abrir_tablas on any database, without connecting, completing
        // the schema or running the accounts query.
        const QStringList present = db.columns(table);
        if (present.isEmpty()) {
            if (error)
                *error = texto_datos("SinTabla").arg(table);
            return false;
        }
        for (const QString &column : schemaColumns().value(table)) {
            if (!present.contains(column, Qt::CaseInsensitive)) {
                if (error)
                    *error = texto_datos("SinColumna").arg(table, column);
                return false;
            }
        }
    }
    return true;
}

bool TDatos::ADOCommand(qint64 idTicket)
{
    // Removes every lintick row of that ticket.
    return m_db.exec(QStringLiteral("delete from lintick where id_tick = ?"), {idTicket});
}

Statement TDatos::QSQLCuentas()
{
    // Runs whatever text and values the two fields hold now, so a search that replaced them is
    // honoured.
    return m_db.query(sql_QSQLCuentas, valores_QSQLCuentas);
}

void TDatos::OpcionesAfterOpen()
{
    // The lowest ID is taken as the single row; an empty table gives -1.
    const QVariant id = m_db.scalar(QStringLiteral("SELECT ID FROM opciones ORDER BY ID LIMIT 1"));
    m_opciones_id = id.isNull() ? -1 : id.toLongLong();
}

bool TDatos::poner_opcion(const QString &column, const QVariant &value)
{
    // Only column names of the schema's opciones are accepted, since the name is spliced into the
    // statement text.
    if (!schemaColumns().value(QStringLiteral("opciones")).contains(column, Qt::CaseInsensitive))
        return false;
    // The row may have been added since the connection (a settings import, a fixture).
    if (m_opciones_id < 0)
        OpcionesAfterOpen();
    // Example with an empty opciones: the re-read still gives -1, a row of defaults is inserted,
    // its id is kept, and the update below then targets that row.
    if (m_opciones_id < 0) {
        if (!m_db.exec(QStringLiteral("INSERT INTO opciones DEFAULT VALUES")))
            return false;
        m_opciones_id = m_db.lastInsertId();
    }
    return m_db.exec(QStringLiteral("UPDATE opciones SET %1 = ? WHERE ID = ?").arg(quoted(column)),
                     {value, m_opciones_id});
}

void TDatos::BonosCalcFields(TBono &bono)
{
    // Converts minutes to seconds in 64 bits, then clamps to the 32-bit range that
    // segundos_a_texto takes. 90 minutes gives 5400; INT32_MAX minutes would overflow 32 bits and
    // is held at INT32_MAX.
    const qint64 segundos = qint64(bono.tiempo_bono) * 60;
    bono.tiempo_bono_str = segundos_a_texto(qint32(qBound(qint64(INT32_MIN), segundos, qint64(INT32_MAX))));
}

QList<TBono> TDatos::bonos()
{
    QList<TBono> filas;
    Statement q = m_db.query(
        QStringLiteral("SELECT CODIGO, DESCRIPCION, PRECIO, tiempo_bono FROM bonos ORDER BY rowid"));
    while (q.next()) {
        TBono bono{q.text(0), q.text(1), q.intValue(2), qint32(q.intValue(3)), {}};
        BonosCalcFields(bono);
        filas.append(bono);
    }
    return filas;
}

bool TDatos::guardar_bono(const TBono &bono, const QString &codigo_anterior, TMensajeDatos *mensaje)
{
    const QVariantList valores = {bono.CODIGO, bono.DESCRIPCION, bono.PRECIO, bono.tiempo_bono};
    // An empty codigo_anterior inserts; otherwise the row with the old code is updated, so the
    // code itself can be changed.
    const bool ok =
        codigo_anterior.isEmpty()
            ? m_db.exec(QStringLiteral("INSERT INTO bonos (CODIGO, DESCRIPCION, PRECIO, tiempo_bono) "
                                       "VALUES (?, ?, ?, ?)"),
                        valores)
            : m_db.exec(QStringLiteral("UPDATE bonos SET CODIGO = ?, DESCRIPCION = ?, PRECIO = ?, "
                                       "tiempo_bono = ? WHERE CODIGO = ?"),
                        valores + QVariantList{codigo_anterior});
    // Any refusal gets the duplicate-code message.
    if (!ok && mensaje)
        *mensaje = BonosPostError();
    return ok;
}

TMensajeDatos TDatos::BonosPostError() const
{
    return {texto_datos("Atencion"), texto_datos("CodigoDup")};
}

QList<TTarOcup> TDatos::tareocupacion()
{
    QList<TTarOcup> filas;
    Statement q = m_db.query(QStringLiteral(
        "SELECT id_tarocup, npuestosocup, id_tar, tarifa FROM tareocupacion ORDER BY npuestosocup"));
    while (q.next())
        filas.append({q.intValue(0), qint32(q.intValue(1)), qint32(q.intValue(2)), q.text(3), {}});
    QTarOcupCalcFields(filas);
    return filas;
}

void TDatos::QTarOcupCalcFields(QList<TTarOcup> &filas)
{
    // The station count closes the last range.
    const qint64 puestos = m_db.scalar(QStringLiteral("SELECT count(*) FROM puestos")).toLongLong();
    for (qsizetype i = 0; i < filas.size(); ++i) {
        // Each row runs from its npuestosocup to one below the next row's. For example, rows at 1
        // and 5 with 12 stations give From 1 to 4 and From 5 to 12.
        const qint64 hasta = i + 1 < filas.size() ? qint64(filas.at(i + 1).npuestosocup) - 1 : puestos;
        // A text column of 15 characters; the texts are the system's own.
        const QString label = QStringLiteral("From ") + QString::number(filas.at(i).npuestosocup) +
                              QStringLiteral(" to ") + QString::number(hasta);
        filas[i].label = label.left(15);
    }
}

QVariant TDatos::singleRow(const QString &table, const QString &column)
{
    // Both names are bracket-quoted; an empty table gives a null QVariant.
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
    // An id of 0 and a closed connection both give the empty text without a query.
    if (id == 0 || !m_db.isOpen())
        return {};
    return m_db.scalar(QStringLiteral("SELECT Nombre FROM Grupos WHERE ID = ?"), {id}).toString();
}

QStringList TDatos::operadores()
{
    return m_db.texts(QStringLiteral("SELECT NOMBRE FROM operadores ORDER BY ID"));
}

bool TDatos::comprobar_pass_operador(const QString &nombre, const QString &typed)
{
    // COLLATE BINARY makes the name match exactly, case included. An unknown name gives null and
    // so false; otherwise the typed text is checked against the stored hash.
    const QVariant stored = m_db.scalar(
        QStringLiteral("SELECT PASS FROM operadores WHERE NOMBRE = ? COLLATE BINARY"), {nombre});
    return !stored.isNull() && PasswordHash::verify(typed, stored.toString());
}
