/*
 * Translates Jet columns and values, as libmdb reports them in text, into SQLite types and values.
 * Esquema runs the current schema's SQL in an in-memory SQLite and records each column's declared
 * type. tipo combines libmdb's column type with that record to choose a Tipo, and declaracion
 * turns a Tipo into a column declaration. valor then converts each cell's text, using moneda to
 * parse currency exactly. An Esquema is therefore built once, then tipo is asked per column and
 * valor per cell.
 */
#include "JetValores.h"

#include "DayNumber.h"

#include <mdbtools.h>
#include <sqlite3.h>

#include <QDate>
#include <QTime>
#include <QStringList>

namespace {

// The columns that hold a time of day in the current schema.
const QStringList &columnasHora()
{
    // The keys use clave's lower-case "table.column" form. A date-time column declared INTEGER in
    // the schema becomes Hora only if it is listed here; otherwise it becomes Fecha.
    static const QStringList names = {
        QStringLiteral("franjas.franja_ini"), QStringLiteral("franjas.franja_fin"),
        QStringLiteral("movcuentas.hora"), QStringLiteral("turnos.hora_ini"), QStringLiteral("turnos.hora_fin"),
    };
    return names;
}

QString clave(const QString &table, const QString &column)
{
    // Both parts are lower-cased so lookups ignore case: "Turnos" and "Hora_Ini" give
    // "turnos.hora_ini".
    return table.toLower() + QLatin1Char('.') + column.toLower();
}

// Compares raw bytes, and when one value is a prefix of the other, the shorter comes first. For
// example, "ab" against "abc" gives 2 - 3 = -1.
int anyOrder(void *, int la, const void *a, int lb, const void *b)
{
    const int c = memcmp(a, b, size_t(la < lb ? la : lb));
    return c != 0 ? c : la - lb;
}

} // namespace

namespace JetValores {

Esquema::Esquema(const QString &sql)
{
    sqlite3 *mem = nullptr;
    // If the in-memory database cannot open, m_tipos stays empty, so every date-time column later
    // becomes FechaHora.
    if (sqlite3_open(":memory:", &mem) != SQLITE_OK)
        return;
    // Registers the collation under JET, the name declaracion gives text columns, before the
    // schema SQL runs.
    sqlite3_create_collation(mem, "JET", SQLITE_UTF8, nullptr, anyOrder);
    // Errors are ignored. sqlite3_exec stops at the first failing statement, and tables created
    // before it are still listed below.
    sqlite3_exec(mem, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_stmt *tables = nullptr;
    sqlite3_prepare_v2(mem, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &tables, nullptr);
    QStringList names;
    // If prepare failed, tables is null and no names are gathered.
    while (tables && sqlite3_step(tables) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(tables, 0)));
    sqlite3_finalize(tables);
    for (const QString &table : std::as_const(names)) {
        const QByteArray pragma = "PRAGMA table_info(\"" + table.toUtf8() + "\")";
        sqlite3_stmt *info = nullptr;
        sqlite3_prepare_v2(mem, pragma.constData(), -1, &info, nullptr);
        while (info && sqlite3_step(info) == SQLITE_ROW) {
            const QString column = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 1)));
            const QString type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 2)));
            // Column 1 of table_info is the name and column 2 the declared type. The type is
            // upper-cased so "integer" matches the INTEGER test in tipo.
            m_tipos.insert(clave(table, column), type.toUpper());
        }
        sqlite3_finalize(info);
    }
    sqlite3_close(mem);
}

Tipo Esquema::tipo(const QString &table, const QString &column, int mdbType, bool autonumero) const
{
    switch (mdbType) {
    case MDB_BOOL:
        return Tipo::SiNo;
    case MDB_BYTE:
    case MDB_INT:
        return Tipo::Entero;
    case MDB_LONGINT:
        // Only a long integer can be an autonumber; the flag is ignored for every other type.
        return autonumero ? Tipo::Autonumero : Tipo::Entero;
    case MDB_MONEY:
        return Tipo::Moneda;
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return Tipo::Real;
    case MDB_DATETIME: {
        const QString key = clave(table, column);
        // Any date-time column not declared INTEGER, including one the schema does not list at
        // all, stays a REAL day serial.
        if (m_tipos.value(key) != QLatin1String("INTEGER"))
            return Tipo::FechaHora;
        return columnasHora().contains(key) ? Tipo::Hora : Tipo::Fecha;
    }
    case MDB_OLE:
    case MDB_BINARY:
        return Tipo::Binario;
    // Text, memo and any type not named above are treated as text.
    default:
        return Tipo::Texto;
    }
}

QString declaracion(Tipo tipo)
{
    switch (tipo) {
    case Tipo::Texto: return QStringLiteral("TEXT COLLATE JET");
    case Tipo::Autonumero: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case Tipo::SiNo: return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    case Tipo::Real:
    case Tipo::FechaHora: return QStringLiteral("REAL");
    case Tipo::Binario: return QStringLiteral("BLOB");
    case Tipo::Entero:
    case Tipo::Moneda:
    case Tipo::Fecha:
    case Tipo::Hora: return QStringLiteral("INTEGER");
    }
    // Reached only for a value outside the enum.
    return {};
}

bool moneda(const QByteArray &texto, qint64 *resultado)
{
    // For example, " -12.34 " is trimmed, its sign noted, and split into "12" and "34". The
    // decimals are padded to "3400", giving digits "123400" and a result of -123400. Input with
    // more than four decimals, or with no integer part (".5"), is refused.
    QByteArray t = texto.trimmed();
    const bool negativo = t.startsWith('-');
    if (negativo || t.startsWith('+'))
        t = t.mid(1);
    const qsizetype punto = t.indexOf('.');
    const QByteArray entera = punto < 0 ? t : t.left(punto);
    QByteArray decimales = punto < 0 ? QByteArray() : t.mid(punto + 1);
    if (entera.isEmpty() || decimales.size() > 4)
        return false;
    decimales = decimales.leftJustified(4, '0');
    qint64 valor = 0;
    const QByteArray digitos = entera + decimales;
    for (const char c : digitos) {
        const int digito = c - '0';
        // Any non-digit character, including an inner space or a second sign, fails here. The
        // bound works because valor * 10 + digito stays within INT64_MAX exactly when valor ≤
        // (INT64_MAX - digito) / 10.
        if (digito < 0 || digito > 9 || valor > (INT64_MAX - digito) / 10)
            return false;
        valor = valor * 10 + digito;
    }
    *resultado = negativo ? -valor : valor;
    return true;
}

QVariant valor(Tipo tipo, const QByteArray &texto, bool *ok)
{
    *ok = true;
    // SiNo is tested before the empty check, so it never becomes NULL. Empty text and "0" give 0;
    // any other text gives 1.
    if (tipo == Tipo::SiNo)
        return texto.isEmpty() || texto == "0" ? 0 : 1;
    if (texto.isEmpty())
        return {};
    switch (tipo) {
    case Tipo::Texto:
        return QString::fromUtf8(texto);
    case Tipo::Binario:
        return texto;
    case Tipo::Entero:
    case Tipo::Autonumero:
        // toLongLong clears ok for text that is not a whole number; the value is then 0.
        return texto.trimmed().toLongLong(ok);
    case Tipo::Real:
        return texto.trimmed().toDouble(ok);
    case Tipo::Moneda: {
        qint64 v = 0;
        *ok = moneda(texto, &v);
        return v;
    }
    case Tipo::Fecha:
    case Tipo::Hora:
    case Tipo::FechaHora: {
        // Wall-clock date and time as stored, with no time zone in between.
        const QList<QByteArray> parts = texto.trimmed().split(' ');
        const QDate date = QDate::fromString(QString::fromLatin1(parts.value(0)), QStringLiteral("yyyy-MM-dd"));
        // A date with no time part counts as midnight.
        const QTime time = parts.size() > 1
            ? QTime::fromString(QString::fromLatin1(parts.value(1)), QStringLiteral("HH:mm:ss")) : QTime(0, 0);
        *ok = date.isValid() && time.isValid();
        if (!*ok)
            return {};
        if (tipo == Tipo::Fecha)
            return DayNumber::fromDate(date);
        if (tipo == Tipo::Hora)
            return DayNumber::secondsOfDay(time);
        // The time is added as a fraction of an 86400-second day: 21600 seconds adds 0.25.
        return DayNumber::fromDate(date) + DayNumber::secondsOfDay(time) / 86400.0;
    }
    case Tipo::SiNo:
        break;
    }
    return {};
}

} // namespace JetValores
