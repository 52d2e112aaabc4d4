/*
 * Builds a new database from the schema script built into the program and fills its first rows: an
 * ADMIN operator holding every right column, one opciones row, one webconfig row, a contador row
 * and a udart row. createDatabase creates the file, then opens it and runs the script and all the
 * inserts inside one transaction, and deletes the file and its journal when any step fails.
 * insertDefaultRowsWhenEmpty reuses the same option and mail inserts for a database whose tables
 * lack them. Every insert goes through insertRow, which binds each value.
 */
#include "Schema.h"

#include "Database.h"
#include "PasswordHash.h"

#include <QFile>
#include <QStringList>
#include <QVariantList>

namespace {

// The default text of the ini_* text options in the opciones row.
const QString kFiveBlanks = QStringLiteral("     ");

// One cell of a row to insert. The column pointer is read only while insertRow runs, so it must
// stay valid until that call returns.
struct ColumnValue
{
    const char *column;
    QVariant value;
};

// Inserts one row; the column names are this file's own, the values are bound.
bool insertRow(Database &db, const QString &table, const QList<ColumnValue> &row)
{
    QStringList columns;
    QStringList marks;
    QVariantList values;
    for (const ColumnValue &cell : row) {
        columns << QString::fromLatin1(cell.column);
        marks << QStringLiteral("?");
        values << cell.value;
    }
    // For cells {ping, 5} and {cmb_1, 0} this runs "INSERT INTO opciones (ping, cmb_1) VALUES (?,
    // ?)" with 5 and 0 bound in that order.
    return db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(table, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", "))),
                   values);
}

bool insertAdmin(Database &db, const QString &passwordHash)
{
    QList<ColumnValue> row{{"NOMBRE", QStringLiteral("ADMIN")}, {"PASS", passwordHash}};
    // Every column besides the key, the name and the password is a right.
    const QStringList columns = db.columns(QStringLiteral("operadores"));
    // The names are kept as QByteArray so the constData pointers handed to the row stay valid
    // until insertRow returns.
    QList<QByteArray> rights;
    for (const QString &column : columns) {
        if (column != QLatin1String("ID") && column != QLatin1String("NOMBRE")
            && column != QLatin1String("PASS"))
            rights << column.toLatin1();
    }
    // A table with no right column fails creation instead of leaving an operator without rights.
    if (rights.isEmpty())
        return false;
    for (const QByteArray &right : std::as_const(rights))
        row.append({right.constData(), 1});
    return insertRow(db, QStringLiteral("operadores"), row);
}

bool insertOptions(Database &db)
{
    return insertRow(db, QStringLiteral("opciones"), {
        {"alarmaprepago", 300},
        {"ping", 5},
        {"Apertura_Pre", 0},
        {"Apertura_Solo_Pre", 0},
        {"Apertura_Modo", 0},
        {"Apertura_Tiempo", 0},
        {"op2_1", 0},
        {"cmb_1", 0},
        {"cmb_1_val", 4},
        {"op2_2", 0},
        {"pass_ini", QString(10, QLatin1Char(' '))},
        {"op2_6", 0},
        {"ini_time_act", 0},
        {"ini_time", kFiveBlanks},
        {"ini_copias_act", 0},
        {"ini_copias", kFiveBlanks},
        {"ini_pausar_imp", 0},
        {"ini_esquema", kFiveBlanks},
        {"ini_control", kFiveBlanks},
        {"ini_level", 0},
        {"dias_cad_cue", 365},
        {"cad_cue", 1},
        {"impresoratick", QStringLiteral("NoPrinter")},
        {"TXTCUENTA_INI", QString()},
        {"TXTCUENTA_FIN", QString()},
        {"Activar_Monitor", 0},
        {"Host", 0},
        {"inf", 0},
        {"contador", 0},
        {"op2_8", 0},
    });
}

bool insertMailSettings(Database &db)
{
    const QString blank = QStringLiteral(" ");
    QList<ColumnValue> row{{"frecuencia", 60}, {"Desocupacion_p", 0}};
    for (const char *text : {"smtp", "port", "de", "to1", "to2", "userid", "body", "copy",
                             "blindcopy", "attach", "to3", "deinformes", "toinformes",
                             "smtpinformes", "portinformes", "ccinformes"})
        row.append({text, blank});
    return insertRow(db, QStringLiteral("webconfig"), row);
}

} // namespace

namespace Schema {

// An empty result stands for a missing resource, and createDatabase refuses to go on with it.
QString sql()
{
    QFile file(QStringLiteral(":/database/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool insertDefaultRowsWhenEmpty(Database &db)
{
    bool ok = true;
    // ok is passed to each count, so a failed query returns false instead of being read as an
    // empty table.
    const bool sinOpciones = db.scalar(QStringLiteral("SELECT count(*) FROM opciones"), {}, &ok).toInt() == 0;
    if (!ok || (sinOpciones && !insertOptions(db)))
        return false;
    const bool sinCorreo = db.scalar(QStringLiteral("SELECT count(*) FROM webconfig"), {}, &ok).toInt() == 0;
    // The webconfig row is written only when its count read 0; a table that already holds rows is
    // left alone.
    return ok && (!sinCorreo || insertMailSettings(db));
}

bool createDatabase(const QString &path, const QString &dbPassword, const QString &adminPassword,
                    QString *error, int hashIterations)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // Checked before anything is written to disk, so a refused password leaves no file behind.
    if (adminPassword.isEmpty())
        return fail(QStringLiteral("the administrator password must not be empty"));
    const QString script = sql();
    if (script.isEmpty())
        return fail(QStringLiteral("the schema is not built into the program"));
    if (!Database::create(path, dbPassword, error))
        return false;

    bool done = false;
    QString reason;
    {
        // The braces end db and the transaction before the file is removed below.
        Database db;
        if (db.open(path, dbPassword) != Database::OpenResult::Ok) {
            reason = db.lastError();
        } else {
            Transaction transaction(db);
            const QString hash = hashIterations > 0 ? PasswordHash::hash(adminPassword, hashIterations)
                                                    : PasswordHash::hash(adminPassword);
            // The && chain stops at the first failing step, so the commit is reached only when
            // every insert succeeded.
            done = transaction.ok() && !hash.isEmpty() && db.execScript(script)
                && insertAdmin(db, hash) && insertOptions(db) && insertMailSettings(db)
                && db.exec(QStringLiteral("INSERT INTO contador (num_ticket) VALUES (0)"))
                && db.exec(QStringLiteral("INSERT INTO udart (UD, ART, PRE, IMP) VALUES (0, '', 0, 0)"))
                && transaction.commit();
            reason = db.lastError();
        }
    }
    if (done)
        return true;
    // The journal sits beside the database under the same name plus "-journal".
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    // A step that failed without a database error, such as an empty hash, gets this general
    // reason.
    if (reason.isEmpty())
        reason = QStringLiteral("the schema is incomplete");
    return fail(QStringLiteral("cannot create the database %1: %2").arg(path, reason));
}

} // namespace Schema
