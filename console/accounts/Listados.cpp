/*
 * Builds the statements behind the database report kinds, checks an operator's right to a kind,
 * reads a statement's rows into a report pipeline and prepares the kind's template.
 * consulta_cuentas and consulta_movimientos fill a Consulta, which sql() and parametros() give
 * whole. leer instead runs it in short parts keyed by rowid or by (FECHA, ID), then sorts the
 * collected rows in memory by the Consulta's order keys, using SQLite's comparison rules. preparar
 * loads the template named by plantilla, attaches the pipeline, checks its fields and binds the
 * handlers from enlazar_manejadores. columna_derecho maps a kind to the operadores column that
 * consultar_permiso reads.
 */
#include "Listados.h"

#include "TextCollation.h"
#include "TextosFecha.h"

#include "Database.h"
#include "DatabaseWork.h"
#include "DuracionTexto.h"
#include "InformesActividad.h"

#include "Paths.h"

#include <QElapsedTimer>
#include <QLocale>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace Listados {

// Kinds 5 and 13 share the option page Tab5 and the right LISTMOV. The static local is built once,
// on the first call.
const QList<Tipo> &tipos()
{
    static const QList<Tipo> t = {
        {2, "Item2", "Tab2", "LISTACT"},     {3, "Item3", "Tab3", "LISTCUE"},
        {5, "Item5", "Tab5", "LISTMOV"},     {13, "Item13", "Tab5", "LISTMOV"},
        {12, "Item12", "Tab12", "INFESTPUE"}, {11, "Item11", "Tab11", "INFESTCLI"},
    };
    return t;
}

// Any code not listed here, such as 7, gives an empty name, which consultar_permiso takes as no
// right needed.
QString columna_derecho(int codigo)
{
    switch (codigo) {
    case 2: return QStringLiteral("LISTACT");
    case 3: return QStringLiteral("LISTCUE");
    case 5:
    case 13: return QStringLiteral("LISTMOV");
    case 11: return QStringLiteral("INFESTCLI");
    case 12: return QStringLiteral("INFESTPUE");
    case kDisenar: return QStringLiteral("DISINFORMES");
    }
    return {};
}

Permiso consultar_permiso(Database &db, const QString &operador, int codigo)
{
    const QString columna = columna_derecho(codigo);
    // An empty column grants the kind without touching the database.
    if (columna.isEmpty())
        return Permiso::Concedido;
    // The column is one of the code's own names; the operator's name is bound and compared
    // with its letter case.
    Statement fila = db.query(QStringLiteral("SELECT [%1] FROM operadores WHERE NOMBRE = ? COLLATE BINARY "
                                             "ORDER BY ID LIMIT 1")
                                  .arg(columna),
                              {operador});
    // No row with that exact name is told apart from a row whose right is switched off.
    if (!fila.next())
        return Permiso::SinOperador;
    return fila.boolValue(0) ? Permiso::Concedido : Permiso::Denegado;
}

namespace {

// The columns the sort list's items stand for, in the items' order.
QStringList claves_orden(const QStringList &orden)
{
    // Only the first two characters of an item count, so "05: Ultima visita" gives "Ultima". Items
    // with any other prefix are dropped, so the key list can be shorter than the item list.
    QStringList claves;
    for (const QString &item : orden) {
        const QString codigo = item.left(2);
        if (codigo == QLatin1String("01"))
            claves << QStringLiteral("Login");
        else if (codigo == QLatin1String("02"))
            claves << QStringLiteral("Nombre");
        else if (codigo == QLatin1String("03"))
            claves << QStringLiteral("BonoTiempo");
        else if (codigo == QLatin1String("04"))
            claves << QStringLiteral("Alta");
        else if (codigo == QLatin1String("05"))
            claves << QStringLiteral("Ultima");
    }
    return claves;
}

// For example, {"Login", "Alta"} gives "Login ASC, Alta ASC". An empty list gives an empty text.
QString ascendentes(const QStringList &claves)
{
    QStringList texto;
    for (const QString &k : claves)
        texto << k + QStringLiteral(" ASC");
    return texto.join(QStringLiteral(", "));
}

} // namespace

QString Consulta::sql() const
{
    // The day filter comes before condicion, so its two "?" precede condicion's; parametros()
    // keeps that order. The text ends in AND before condicion, so condicion must not be empty.
    QString texto = QStringLiteral("SELECT ") + columnas + QStringLiteral(" FROM ") + tablas.join(QStringLiteral(", "))
        + QStringLiteral(" WHERE ");
    if (porDias)
        texto += QStringLiteral("(movcuentas.FECHA BETWEEN ? AND ?) AND ");
    texto += condicion;
    // With no keys, ORDER BY is left out.
    if (!orden.isEmpty())
        texto += QStringLiteral(" ORDER BY ") + ascendentes(orden);
    return texto;
}

QVariantList Consulta::parametros() const
{
    // desde and hasta go first, matching the BETWEEN placeholders that sql() puts ahead of
    // condicion.
    return porDias ? QVariantList{desde, hasta} + valores : valores;
}

QString texto_orden(const QStringList &orden)
{
    return ascendentes(claves_orden(orden));
}

// Every column of cuentas, for the rows whose tipo is not the text "9".
Consulta consulta_cuentas(const QStringList &orden)
{
    Consulta c;
    c.columnas = QStringLiteral("*");
    c.tablas = QStringList{QStringLiteral("cuentas")};
    c.condicion = QStringLiteral("tipo <> ?");
    c.valores = {QStringLiteral("9")};
    c.orden = claves_orden(orden);
    return c;
}

Consulta consulta_movimientos(int tipo, bool todas, const QString &login, Movimientos filtro, int desde,
                              int hasta)
{
    Consulta c;
    c.columnas = QStringLiteral("movcuentas.*");
    c.porDias = true;
    c.desde = desde;
    c.hasta = hasta;
    if (todas) {
        c.tablas = QStringList{QStringLiteral("movcuentas"), QStringLiteral("cuentas")};
        c.condicion = QStringLiteral("movcuentas.cuenta = cuentas.login AND cuentas.tipo <> ?");
        c.valores = {QStringLiteral("9")};
    } else {
        c.tablas = QStringList{QStringLiteral("movcuentas")};
        c.condicion = QStringLiteral("CUENTA = ?");
        c.valores = {login};
    }
    if (filtro == Movimientos::Cargos)
        c.condicion += QStringLiteral(" AND (SALDOTI_ANT_BONO > SALDOTI_FIN_BONO)");
    else if (filtro == Movimientos::Abonos)
        c.condicion += QStringLiteral(" AND (SALDOTI_ANT_BONO < SALDOTI_FIN_BONO)");
    c.condicion += QStringLiteral(" AND movcuentas.tipomov <> ?");
    // Kind 5 leaves out tipomov 1; any other kind, such as 13, leaves out tipomov 0.
    c.valores << (tipo == 5 ? 1 : 0);
    c.orden = QStringList{QStringLiteral("movcuentas.ID")};
    return c;
}

namespace {

// SQLite's order of two values of one column: NULL, then numbers, then texts (in the column's
// collation), then blobs.
int clase(const QVariant &v)
{
    // NULL is class 0, integers and doubles are class 1, strings class 2, and every other type is
    // compared as bytes (class 3).
    if (v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Double: return 1;
    case QMetaType::QString: return 2;
    default: return 3;
    }
}

// Returns -1, 0 or 1. Values of different classes are ordered by class alone; an integer compared
// with a double is compared as doubles.
int comparar(const QVariant &a, const QVariant &b, bool jet)
{
    const int ca = clase(a);
    const int cb = clase(b);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    switch (ca) {
    case 0:
        return 0;
    case 1:
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
            const qint64 x = a.toLongLong();
            const qint64 y = b.toLongLong();
            return x < y ? -1 : x > y ? 1 : 0;
        } else {
            const double x = a.toDouble();
            const double y = b.toDouble();
            return x < y ? -1 : x > y ? 1 : 0;
        }
    case 2:
        // A JET column uses TextCollation. Any other column's texts are compared bytewise in
        // UTF-8, the way SQLite's BINARY collation does.
        if (jet)
            return TextCollation::compare(a.toString(), b.toString());
        return a.toString().toUtf8().compare(b.toString().toUtf8());
    default:
        return a.toByteArray().compare(b.toByteArray());
    }
}

// A key of the statement's order: where it stands in a row, and whether its column sorts texts
// in the JET order.
struct Clave {
    // Position in campos, which already excludes the skipped rowid column.
    int columna;
    bool jet;
};

// Time budget of a part in milliseconds. It is checked only every 64 rows, so a part can run
// slightly over.
constexpr qint64 kMsPorTramo = 8;

// Returns the first name that matches without regard to letter case, or -1 when none matches.
int indice(const QStringList &campos, const QString &nombre)
{
    for (int i = 0; i < campos.size(); ++i)
        if (campos.at(i).compare(nombre, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

std::shared_ptr<QueryPipeline> leer(Database &db, const Consulta &consulta, const Avance &avance, QString *error,
                                    int filasPorTramo)
{
    const PartedRead lectura;   // the room's saves wait for a part, not fail
    // Writes the text, if asked for, and yields nullptr for the caller to return.
    auto fail = [error](const QString &texto) -> std::shared_ptr<QueryPipeline> {
        if (error)
            *error = texto;
        return nullptr;
    };
    // Cleared first, so a stop requested by avance returns with an empty error.
    if (error)
        error->clear();
    const QString tabla = consulta.tablas.value(0);
    // CROSS JOIN keeps SQLite from reordering the tables, so the first table stays the outer loop
    // that the part keys walk.
    const QString desde = consulta.tablas.join(QStringLiteral(" CROSS JOIN "));
    QString sql;
    QString sqlDias;
    QString sqlDia;
    qint64 primero = 0;
    qint64 ultimo = 0;
    // Trace with desde 100, two rows per part and rows (100,1), (100,2), (100,3), (101,4). Part 1
    // runs sql with >= 100, reads two rows and is cut. Part 2 runs sqlDia with FECHA = 100 and ID
    // > 2, and reads (100,3). Part 3 runs sqlDias with FECHA > 100, reads (101,4) and ends.
    if (consulta.porDias) {
        // By the day index, in (FECHA, ID) order: a part goes on from the last row read, first
        // through the rest of its day, then from the next day on; each starts where the index
        // puts it, without stepping over the rows already read.
        const QString dias = QStringLiteral("SELECT %1 FROM %2 WHERE movcuentas.FECHA %4 ? AND movcuentas.FECHA <= ? "
                                            "AND (%3) ORDER BY movcuentas.FECHA, movcuentas.ID")
                                 .arg(consulta.columnas, desde, consulta.condicion);
        // The three-value arg fills %1 to %3 and leaves %4, the lowest marker left, for the
        // comparison filled here.
        sql = dias.arg(QStringLiteral(">="));
        sqlDias = dias.arg(QStringLiteral(">"));
        sqlDia = QStringLiteral("SELECT %1 FROM %2 WHERE movcuentas.FECHA = ? AND movcuentas.ID > ? AND (%3) "
                                "ORDER BY movcuentas.ID")
                     .arg(consulta.columnas, desde, consulta.condicion);
        // primero and ultimo serve only for the progress figure. An empty range yields NULL, which
        // becomes 0.
        primero = db.scalar(QStringLiteral("SELECT min(FECHA) FROM movcuentas WHERE FECHA >= ? AND FECHA <= ?"),
                            {consulta.desde, consulta.hasta}).toLongLong();
        ultimo = db.scalar(QStringLiteral("SELECT max(FECHA) FROM movcuentas WHERE FECHA >= ? AND FECHA <= ?"),
                           {consulta.desde, consulta.hasta}).toLongLong();
    } else {
        // The rowid is selected first as the part key. Since fila starts at the smallest qint64,
        // the first part starts from the table's first row.
        sql = QStringLiteral("SELECT %1.rowid, %2 FROM %3 WHERE %1.rowid > ? AND (%4) ORDER BY %1.rowid")
                  .arg(tabla, consulta.columnas, desde, consulta.condicion);
        ultimo = db.scalar(QStringLiteral("SELECT max(rowid) FROM %1").arg(tabla)).toLongLong();
    }

    QStringList campos;
    QList<QVariantList> filas;
    int colFecha = -1;
    int colId = -1;
    QVariant fecha = consulta.desde;
    QVariant id;
    bool enDia = false;   // the last part stopped within the day of fecha
    qint64 fila = std::numeric_limits<qint64>::min();
    // Set before the loop so that the column names, the value copies and the key read all skip the
    // rowid column alike.
    const int saltar = consulta.porDias ? 0 : 1;   // the rowid of a part by rows is not a field
    QElapsedTimer reloj;
    for (bool fin = false; !fin;) {
        QVariantList parametros;
        // The parameters follow each statement's placeholders: the key first, then condicion's
        // values.
        if (!consulta.porDias)
            parametros << fila;
        else if (enDia)
            parametros << fecha << id;
        else
            parametros << fecha << consulta.hasta;
        parametros << consulta.valores;
        reloj.start();
        {
            Statement st = db.query(enDia ? sqlDia : sql, parametros);
            // Only the first part uses >=; every later whole-day part starts after fecha, the last
            // day already read.
            if (consulta.porDias && !enDia)
                sql = sqlDias;
            // The column names come from the first statement that prepared. FECHA or ID missing
            // leaves -1, and value(-1) then gives an invalid QVariant.
            if (campos.isEmpty() && st.ok()) {
                for (int i = saltar; i < st.columnCount(); ++i)
                    campos << st.columnName(i);
                colFecha = indice(campos, QStringLiteral("FECHA"));
                colId = indice(campos, QStringLiteral("ID"));
            }
            // A part ends after its rows or its time, wherever the statement is: it is not
            // stepped to its end, which would read on.
            int leidas = 0;
            bool cortado = false;
            while (!cortado && st.next()) {
                QVariantList valores;
                valores.reserve(st.columnCount() - saltar);
                for (int i = saltar; i < st.columnCount(); ++i)
                    valores << st.value(i);
                if (consulta.porDias) {
                    fecha = valores.value(colFecha);
                    id = valores.value(colId);
                } else {
                    fila = st.intValue(0);
                }
                filas.append(std::move(valores));
                ++leidas;
                // With the default of 4096, a part ends after 4096 rows, or sooner at a multiple
                // of 64 rows once 8 ms have passed.
                cortado = leidas == filasPorTramo || (leidas % 64 == 0 && reloj.elapsed() >= kMsPorTramo);
            }
            // An error met while stepping drops every row read so far.
            if (!st.ok())
                return fail(st.error());
            // The rest of a day read whole: the next part begins after that day.
            fin = !cortado && !enDia;
            // Only a day-mode part that was cut keeps reading the same day; after a row-mode cut,
            // the next part simply starts after fila.
            enDia = consulta.porDias && cortado;
        }
        // The part's statement has gone back: the file is free until the next part.
        if (avance && !fin) {
            // Example: primero 100, ultimo 109 and fecha 104 give 4 * 100 / 10 = 40. The figure is
            // capped at 99, since 100 is sent after the sort.
            const qint64 hecho = consulta.porDias ? fecha.toLongLong() - primero : fila;
            const qint64 total = consulta.porDias ? ultimo - primero + 1 : ultimo;
            if (!avance(int(std::clamp<qint64>(total > 0 ? hecho * 100 / total : 0, 0, 99))))
                return nullptr;
        }
    }

    // The statement's order, with SQLite's rules: the parts came in the order of their key.
    QList<Clave> claves;
    // A key such as "movcuentas.ID" names its own table; a bare key such as "Login" uses the first
    // table.
    for (const QString &k : consulta.orden) {
        const QString tablaClave = k.contains(QLatin1Char('.')) ? k.section(QLatin1Char('.'), 0, 0) : tabla;
        const QString columna = k.section(QLatin1Char('.'), -1);
        const char *secuencia = nullptr;
        ::sqlite3_table_column_metadata(db.handle(), nullptr, tablaClave.toUtf8().constData(),
                                        columna.toUtf8().constData(), nullptr, &secuencia, nullptr, nullptr, nullptr);
        const int en = indice(campos, columna);
        // Every order key must be among the fetched columns, or the whole read fails.
        if (en < 0)
            return fail(QStringLiteral("no column %1 to sort by").arg(k));
        claves.append({en, secuencia && QByteArray(secuencia).compare("JET", Qt::CaseInsensitive) == 0});
    }
    // A stable sort, so rows whose keys are equal stay in the order they were read.
    std::stable_sort(filas.begin(), filas.end(), [&claves](const QVariantList &a, const QVariantList &b) {
        for (const Clave &c : claves) {
            const int r = comparar(a.at(c.columna), b.at(c.columna), c.jet);
            if (r != 0)
                return r < 0;
        }
        return false;
    });
    // Reports 100 only after the sort; a false answer here still discards the rows.
    if (avance && !avance(100))
        return nullptr;
    auto pipeline = std::make_shared<QueryPipeline>();
    pipeline->name = QStringLiteral("DBSource");
    pipeline->setData(campos, std::move(filas));
    return pipeline;
}

// Any kind not listed gives an empty file name.
QString plantilla(int tipo, bool opcion)
{
    switch (tipo) {
    case 2: return QStringLiteral("actividad_01.rtm");
    case 3: return opcion ? QStringLiteral("cuentas_02.rtm") : QStringLiteral("cuentas_01.rtm");
    case 5: return QStringLiteral("movcuentas_01.rtm");
    case 13: return QStringLiteral("movcuentas_02.rtm");
    case 11: return opcion ? QStringLiteral("estclientes_03.rtm") : QStringLiteral("estclientes_02.rtm");
    case 12: return QStringLiteral("estpuestos_01.rtm");
    }
    return {};
}

// Each handler gets the text about to be shown, by reference, and rewrites it from the current
// row's values in ctx. It leaves the text unchanged when the field it needs is absent.
void enlazar_manejadores(Report &report, int tipo)
{
    report.bindHandler(QStringLiteral("ppDBText32Format"), [](QString &text, const ReportContext &ctx) {
        const QVariant tipoCuenta = ctx.value(QStringLiteral("Tipo"));
        if (!tipoCuenta.isValid())
            return;
        // Only accounts of Tipo "2" show BonoTiempo as a duration; every other account shows
        // "---".
        text = tipoCuenta.toString() == QLatin1String("2")
                   ? segundos_a_texto(qint32(ctx.value(QStringLiteral("BonoTiempo")).toLongLong()))
                   : QStringLiteral("---");
    });
    report.bindHandler(QStringLiteral("ppDBText1Format"), [](QString &text, const ReportContext &ctx) {
        const QVariant activo = ctx.value(QStringLiteral("BonoCopias_Act"));
        if (!activo.isValid())
            return;
        // The copy balance is shown only while BonoCopias_Act is nonzero.
        text = activo.toLongLong() != 0 ? QString::number(ctx.value(QStringLiteral("BonoCopias")).toLongLong())
                                        : QStringLiteral("---");
    });
    // Builds one handler per balance column. Kind 13 shows the raw number; every other kind shows
    // a duration, or "---" for a negative balance.
    auto saldo = [tipo](const char *campo) {
        return [tipo, campo](QString &text, const ReportContext &ctx) {
            const QVariant v = ctx.value(QLatin1String(campo));
            if (!v.isValid() || v.isNull())
                return;
            const qint64 n = v.toLongLong();
            if (tipo == 13)
                text = QString::number(n);
            else
                text = n < 0 ? QStringLiteral("---") : segundos_a_texto(qint32(n));
        };
    };
    report.bindHandler(QStringLiteral("ppDBText46Format"), saldo("SALDOTI_ANT_BONO"));
    report.bindHandler(QStringLiteral("ppDBText48Format"), saldo("SALDOTI_FIN_BONO"));
    report.bindHandler(QStringLiteral("ppDBText22Format"), [](QString &text, const ReportContext &ctx) {
        const QVariant v = ctx.value(QStringLiteral("HORA"));
        if (v.isNull() || !v.isValid())
            return;
        // Folds HORA into 0 to 86399, negatives included. For example, -1 gives 86399, shown as
        // 23:59:59, and 3725 gives 01:02:05.
        const qint64 s = ((v.toLongLong() % 86400) + 86400) % 86400;
        text = QStringLiteral("%1:%2:%3")
                   .arg(s / 3600, 2, 10, QLatin1Char('0'))
                   .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
                   .arg(s % 60, 2, 10, QLatin1Char('0'));
    });
    // Works on the text already produced; a text that does not parse as a whole number is left as
    // it is.
    report.bindHandler(QStringLiteral("Est_cli_GetText"), [](QString &text, const ReportContext &) {
        bool ok = false;
        const qint64 s = text.toLongLong(&ok);
        if (ok)
            text = InformesActividad::Est_cli_GetText(s);
    });
}

bool preparar(Report &report, int tipo, bool opcion, std::shared_ptr<ReportPipeline> pipeline,
              const QDate &desde, const QDate &hasta, QString *error)
{
    // The order matters: the fields are checked only after the pipeline is attached, and the
    // handlers are bound only after both steps succeed.
    if (!report.load(Paths::resolveIn(Paths::reportsFolder(), plantilla(tipo, opcion)), error))
        return false;
    report.setPipeline(std::move(pipeline));
    if (!report.checkFields(error))
        return false;
    enlazar_manejadores(report, tipo);
    if (tipo == 5 || tipo == 13 || tipo == 11 || tipo == 12) {
        report.setText(QStringLiteral("ppDate1"), fecha_corta(desde));
        report.setText(QStringLiteral("ppDate2"), fecha_corta(hasta));
    }
    // For kind 11 without the option, and for kind 12, each calculation summing SumaDeTiempo shows
    // its text through Est_cli_GetText. In kind 12 it also resets at the first group's break
    // field, when the template has a group.
    if ((tipo == 11 && !opcion) || tipo == 12) {
        for (ReportComponent *c : report.calcsByField(QStringLiteral("SumaDeTiempo"))) {
            c->onGetText = QStringLiteral("Est_cli_GetText");
            if (tipo == 12 && !report.reportTemplate().groups.isEmpty())
                c->reset = report.reportTemplate().groups.first().breakField;
        }
    }
    return true;
}

QString fecha_corta(const QDate &fecha)
{
    return TextosFecha::fecha_corta(fecha);
}

} // namespace Listados
