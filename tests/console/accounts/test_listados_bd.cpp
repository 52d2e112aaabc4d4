/*
 * Checks the account and movement listings against a real database. Rows are inserted through the
 * fixture, a query built by Listados is read either whole or in parts, and the result is compared
 * row by row. When pdftotext is available, the prepared report is also rendered to text lines and
 * compared with expected strings. deUnaVez and filasDe give the reference reading and a
 * cell-by-cell view of any pipeline. llenarRevuelto fills a seeded, disordered data set for the
 * last two tests, and the last test also writes through a second connection while a reading is
 * between parts.
 */
#include "ConnectedDatabase.h"
#include "TestPaths.h"

#include "../../platform/informes/PdfText.h"

#include "DatabaseWork.h"
#include "DayNumber.h"
#include "Listados.h"

#include <QDir>
#include <QLocale>

#include <sqlite3.h>

#include <random>

#include <gtest/gtest.h>

namespace {

using Listados::Movimientos;

// Fixed day for every test: its day number is the base d for inserted rows, and it is both the
// from and to date handed to preparar in render.
const QDate kDia(2026, 3, 2);

class ListadosBd : public ::testing::Test
{
protected:
    // Called once for the whole suite, before any test renders a report to PDF.
    static void SetUpTestSuite() { PdfText::ensureApplication(); }

    // Copies every file of the resources' reports folder into a reports folder inside this test's
    // database folder, before any test body runs.
    void SetUp() override
    {
        const QString reports = bd.folder.path() + QStringLiteral("/reports");
        QDir().mkpath(reports);
        const QDir source(QStringLiteral(MV_RESOURCES_DIR "/reports"));
        for (const QString &f : source.entryList(QDir::Files))
            QFile::copy(source.filePath(f), reports + QLatin1Char('/') + f);
    }

    // Inserts one account, with Tipo as text and copiasAct as 1 or 0; alta and ultima are day
    // numbers as DayNumber::fromDate gives them. A failed ASSERT here only leaves this helper, and
    // the test goes on with the failure recorded.
    void cuenta(const char *login, const char *nombre, const char *tipo, int bono, int copias, bool copiasAct,
                int alta, int ultima)
    {
        ASSERT_TRUE(bd.sql("INSERT INTO cuentas (Login, Nombre, Tipo, BonoTiempo, BonoCopias, BonoCopias_act, Alta, "
                           "Ultima) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                           {QString::fromUtf8(login), QString::fromUtf8(nombre), QLatin1String(tipo), bono, copias,
                            copiasAct ? 1 : 0, alta, ultima}));
    }
    // Inserts one movement with a fixed HORA. The movement is derived from the two balances, both
    // as a number and as text: antes 3600 and despues 1800 give SALDOTI_MOV_BONO -1800 and
    // SALDOTI_MOV "-1800".
    void movimiento(const QString &cuenta, int tipomov, int dia, const char *concepto, int antes, int despues)
    {
        ASSERT_TRUE(bd.sql("INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, HORA, CONCEPTO, SALDOTI_ANT_BONO, "
                           "SALDOTI_MOV_BONO, SALDOTI_FIN_BONO, SALDOTI_MOV) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {cuenta, tipomov, dia, 37230, QString::fromUtf8(concepto), antes, despues - antes, despues,
                            QString::number(despues - antes)}));
    }

    // Reads the query whole (no progress callback), prepares a report of kind tipo for kDia to
    // kDia and returns its extracted text lines. A failed read records a failure and returns no
    // lines, so the caller's comparison fails too.
    QStringList render(int tipo, bool opcion, const Listados::Consulta &consulta)
    {
        QString error;
        auto pipeline = Listados::leer(bd.db(), consulta, {}, &error);
        EXPECT_TRUE(pipeline) << error.toStdString();
        if (!pipeline)
            return {};
        Report report;
        EXPECT_TRUE(Listados::preparar(report, tipo, opcion, pipeline, kDia, kDia, &error)) << error.toStdString();
        return PdfText::lines(PdfText::of(report));
    }

    // The detail lines: those that begin with one of the logins.
    static QStringList detalle(const QStringList &lines, const QStringList &logins)
    {
        // Lines keep the report's order, so comparing the result also checks the sort.
        QStringList out;
        for (const QString &l : lines)
            for (const QString &login : logins)
                if (l.startsWith(login + QLatin1Char(' ')))
                    out << l;
        return out;
    }

    // Built afresh for each test, so every test starts from its own database.
    ConnectedDatabase bd;
};

// The rows of the whole statement, read at once: what the reports showed before they were read
// in parts.
std::shared_ptr<QueryPipeline> deUnaVez(Database &db, const Listados::Consulta &c)
{
    // Runs the statement with the query's parameters and reads every row into one pipeline. A
    // failure is only recorded; the pipeline is still returned, never null.
    Statement st = db.query(c.sql(), c.parametros());
    auto p = std::make_shared<QueryPipeline>();
    QString error;
    EXPECT_TRUE(st.ok() && p->read(st, &error)) << c.sql().toStdString() << " " << st.error().toStdString();
    return p;
}

// Flattens any pipeline into one list of values per record, in record and field order, so
// comparing two results checks count, order and every cell.
QList<QVariantList> filasDe(const ReportPipeline &p)
{
    QList<QVariantList> filas;
    for (int r = 0; r < p.recordCount(); ++r) {
        QVariantList fila;
        for (int f = 0; f < p.fields().size(); ++f)
            fila << p.value(r, f);
        filas << fila;
    }
    return filas;
}

// Accounts and a journal written out of date order, as corrections and imports leave it:
// names that differ in case and accents, ties in every sort key but the login, empty visits,
// hidden accounts, days held as fractions.
void llenarRevuelto(ConnectedDatabase &bd, int d)
{
    // Forty accounts take these ten names in turn, so each name is used by four accounts.
    const char *nombres[] = {"Ángel", "angel", "Zoe", "Ñu", "nube", "Óscar", "oscar", "Álvaro", "alvaro", "Bea"};
    // A fixed seed gives the same data on every run, so the login read from movement 7 and the row
    // counts stay the same.
    std::mt19937 azar(38);
    // Returns 0 to n-1 from the generator, by remainder.
    const auto uno = [&azar](int n) { return int(azar() % unsigned(n)); };
    // Beyond the 40 accounts, a login that no account has.
    const auto cuenta = [](int i) { return QStringLiteral("u%1%2").arg(QLatin1Char(char('a' + i % 7))).arg(i); };
    // All 640 inserts go in one transaction, committed at the end.
    ASSERT_TRUE(bd.sql("BEGIN"));
    for (int i = 0; i < 40; ++i) {
        // About one account in five gets a null last visit; the rest get one of the last four
        // days.
        const QVariant ultima = uno(5) == 0 ? QVariant() : QVariant(d - uno(4));
        // Tipo is "9" when i % 9 == 4 (i = 4, 13, 22, 31); otherwise it alternates "1" and "2".
        // Logins run as in cuenta: i = 9 gives "uc9".
        ASSERT_TRUE(bd.sql("INSERT INTO cuentas (Login, Nombre, Tipo, BonoTiempo, BonoCopias, BonoCopias_act, Alta, "
                           "Ultima) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                           {cuenta(i), QString::fromUtf8(nombres[i % 10]), QString::number(i % 9 == 4 ? 9 : 1 + i % 2),
                            60 * uno(3), uno(4), uno(2), d - uno(3), ultima}));
    }
    // Movements pick from 44 logins, so those of i = 40 to 43 have no account.
    for (int i = 0; i < 600; ++i) {
        // Balance before ranges from -100 to 4899.
        const int antes = uno(5000) - 100;
        // About one day in eleven is stored as a real number, d - k + 0.5, the rest as whole day
        // numbers from d - 11 to d.
        const QVariant dia = uno(11) == 0 ? QVariant(d - uno(12) + 0.5) : QVariant(d - uno(12));
        // The final balance lies from 200 below to 199 above the one before; SALDOTI_MOV_BONO is 0
        // and SALDOTI_MOV an empty string.
        ASSERT_TRUE(bd.sql("INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, HORA, CONCEPTO, SALDOTI_ANT_BONO, "
                           "SALDOTI_MOV_BONO, SALDOTI_FIN_BONO, SALDOTI_MOV) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {cuenta(uno(44)), uno(2), dia,
                            uno(86400), QStringLiteral("M%1").arg(i), antes, 0, antes + uno(400) - 200, QString()}));
    }
    ASSERT_TRUE(bd.sql("COMMIT"));
}

TEST_F(ListadosBd, AccountsSortedByTheReorderedListWithoutHiddenAccounts)
{
    SKIP_WITHOUT_PDFTOTEXT();
    // Day number of kDia; accounts and visits are set relative to it.
    const int d = DayNumber::fromDate(kDia);
    cuenta("carla", "Carla", "2", 3725, 5, true, d - 9, d - 1);
    cuenta("beto", "Beto", "1", 900, 3, false, d - 8, d - 2);
    cuenta("abel", "Abel", "2", 60, 0, true, d - 7, d - 1);
    // Tipo 9: this account must not appear in the listing or in its count.
    cuenta("codigo", "Oculta", "9", 100, 1, true, d - 6, d - 3);
    // Dates are expected as the default locale writes them in short format.
    const QString u1 = QLocale().toString(DayNumber::toDate(d - 1), QLocale::ShortFormat);
    const QString u2 = QLocale().toString(DayNumber::toDate(d - 2), QLocale::ShortFormat);
    const QStringList orden = {QStringLiteral("05: Ultima visita"), QStringLiteral("01: Cuenta"),
                               QStringLiteral("02: Nombre"), QStringLiteral("03: Crédito"), QStringLiteral("04: Alta")};
    // Each item is mapped to its column by its label, in the list's order, all ascending: Ultima
    // first, then Login.
    EXPECT_EQ(Listados::texto_orden(orden),
              QStringLiteral("Ultima ASC, Login ASC, Nombre ASC, BonoTiempo ASC, Alta ASC"));
    // Kind 3 is the accounts listing.
    const QStringList lines = render(3, false, Listados::consulta_cuentas(orden));
    const QStringList rows = detalle(lines, {QStringLiteral("abel"), QStringLiteral("beto"), QStringLiteral("carla"),
                                             QStringLiteral("codigo")});
    const auto alta = [d](int n) { return QLocale().toString(DayNumber::toDate(d - n), QLocale::ShortFormat); };
    // beto comes first with the older visit, d - 2; abel and carla tie on d - 1 and are ordered by
    // login. Time credit 3725 s shows as 1:02:05 (3600 + 120 + 5). beto, of Tipo 1 with print
    // credit off, shows "---" in both balance columns.
    const QStringList expected = {
        QStringLiteral("beto Beto --- --- %1 %2").arg(alta(8), u2),
        QStringLiteral("abel Abel 0:01:00 0 %1 %2").arg(alta(7), u1),
        QStringLiteral("carla Carla 1:02:05 5 %1 %2").arg(alta(9), u1),
    };
    EXPECT_EQ(rows, expected) << lines.join(QLatin1Char('\n')).toStdString();
    // Only the three visible accounts are counted.
    EXPECT_TRUE(lines.contains(QStringLiteral("Cuentas: 3")));
}

TEST_F(ListadosBd, MovementsOfTimeAndPrintCredit)
{
    SKIP_WITHOUT_PDFTOTEXT();
    const int d = DayNumber::fromDate(kDia);
    // A login with a quote must be matched like any other.
    const QString quote = QStringLiteral("o'neil");
    cuenta("ana", "Ana", "2", 0, 0, true, d, d);
    cuenta("o'neil", "O'Neil", "2", 0, 0, true, d, d);
    cuenta("oculta", "Oculta", "9", 0, 0, true, d, d);
    movimiento(QStringLiteral("ana"), 0, d, "T1 cargo", 3600, 1800);         // id 1
    movimiento(quote, 0, d, "T2 abono", 60, 3660);                              // id 2
    movimiento(QStringLiteral("ana"), 1, d, "C1 cargo", 10, 7);                 // id 3
    movimiento(quote, 1, d, "C2 abono", 5, 25);                                 // id 4
    movimiento(QStringLiteral("ana"), 0, d, "T3 cargo", 100, -20);              // id 5
    movimiento(QStringLiteral("oculta"), 0, d, "T9 oculta", 1, 0);              // id 6
    movimiento(QStringLiteral("ana"), 0, d - 1, "T0 ayer", 50, 10);             // id 7

    // Expected text from the concept on: concept, balance before, movement, balance after. Time is
    // shown as h:mm:ss and prints as plain counts: T2's 60 becomes 0:01:00, 3600 is the movement,
    // and 3660 becomes 1:01:00. T3's final balance of -20 shows as "---".
    const QString t1 = QStringLiteral("T1 cargo 1:00:00 -1800 0:30:00");
    const QString t2 = QStringLiteral("T2 abono 0:01:00 3600 1:01:00");
    const QString t3 = QStringLiteral("T3 cargo 0:01:40 -120 ---");
    const QString c1 = QStringLiteral("C1 cargo 10 -3 7");
    const QString c2 = QStringLiteral("C2 abono 5 20 25");
    struct Case {
        int tipo;
        bool todas;
        QString login;
        Movimientos filtro;
        QStringList expected;
    } cases[] = {
        {5, true, {}, Movimientos::Todos, {t1, t2, t3}},
        {5, true, {}, Movimientos::Cargos, {t1, t3}},
        {5, true, {}, Movimientos::Abonos, {t2}},
        {5, false, quote, Movimientos::Todos, {t2}},
        {5, false, QStringLiteral("ana"), Movimientos::Cargos, {t1, t3}},
        {5, false, QStringLiteral("ana"), Movimientos::Abonos, {}},
        {13, true, {}, Movimientos::Todos, {c1, c2}},
        {13, true, {}, Movimientos::Cargos, {c1}},
        {13, true, {}, Movimientos::Abonos, {c2}},
        {13, false, quote, Movimientos::Todos, {c2}},
        {13, false, QStringLiteral("ana"), Movimientos::Abonos, {}},
        {13, false, {}, Movimientos::Todos, {}},
    };
    for (const Case &c : cases) {
        const QStringList lines =
            render(c.tipo, false, Listados::consulta_movimientos(c.tipo, c.todas, c.login, c.filtro, d, d));
        QStringList rows;
        for (const QString &l : lines) {
            // A row's text is taken from its concept; at > 0 skips lines where the pattern stands
            // at the very start.
            const qsizetype at = l.indexOf(QRegularExpression(QStringLiteral("[TC]\\d ")));
            if (at > 0)
                rows << l.mid(at);
        }
        EXPECT_EQ(rows, c.expected) << c.tipo << " " << c.todas << " " << c.login.toStdString() << " "
                                    << int(c.filtro) << "\n"
                                    << lines.join(QLatin1Char('\n')).toStdString();
    }
    // From after to: nothing.
    EXPECT_TRUE(render(5, false, Listados::consulta_movimientos(5, true, {}, Movimientos::Todos, d, d - 1))
                    .filter(QRegularExpression(QStringLiteral("[TC]\\d "))).isEmpty());
}

// Read in parts of any size, the reports get the rows the whole statement gives, in its order,
// for every kind, filter, range and sort: the rows themselves, and the report's text as a person
// reads it.
TEST_F(ListadosBd, ReadInPartsTheRowsAreThoseOfTheWholeStatement)
{
    const int d = DayNumber::fromDate(kDia);
    llenarRevuelto(bd, d);
    // The login of movement 7, fixed by the seed, used for the one-account queries.
    const QString login = bd.valor("SELECT CUENTA FROM movcuentas WHERE ID = 7").toString();
    QList<std::pair<int, Listados::Consulta>> consultas;
    // Two kinds, three filters and three ranges, each for all accounts and for one: 36 queries.
    // The third range runs from d to d - 1 and so is empty.
    for (int tipo : {5, 13})
        for (Movimientos filtro : {Movimientos::Todos, Movimientos::Cargos, Movimientos::Abonos})
            for (const auto &[desde, hasta] : {std::pair{d - 11, d}, std::pair{d - 5, d - 3}, std::pair{d, d - 1}}) {
                consultas.append({tipo, Listados::consulta_movimientos(tipo, true, {}, filtro, desde, hasta)});
                consultas.append({tipo, Listados::consulta_movimientos(tipo, false, login, filtro, desde, hasta)});
            }
    const QStringList items = {QStringLiteral("01: Cuenta"), QStringLiteral("02: Nombre"), QStringLiteral("03: Crédito"),
                               QStringLiteral("04: Alta"), QStringLiteral("05: Ultima visita")};
    // Five column orders of the accounts listing, bringing the total to 41 queries.
    for (const QList<int> &orden : {QList<int>{0, 1, 2, 3, 4}, QList<int>{4, 0, 1, 2, 3}, QList<int>{1, 0, 2, 3, 4},
                                    QList<int>{2, 3, 1, 4, 0}, QList<int>{3, 4, 2, 1, 0}}) {
        QStringList lista;
        for (int i : orden)
            lista << items.at(i);
        consultas.append({3, Listados::consulta_cuentas(lista)});
    }
    // Counts the queries with rows, so the comparisons are not mostly between empty results.
    int conFilas = 0;
    for (const auto &[tipo, c] : consultas) {
        const auto entera = deUnaVez(bd.db(), c);
        ASSERT_TRUE(entera);
        conFilas += entera->recordCount() > 0 ? 1 : 0;
        // Parts of one row, of three rows (which divides no count evenly here), and of one part
        // larger than any result.
        for (int porTramo : {1, 3, 4096}) {
            QString error;
            const auto partes = Listados::leer(bd.db(), c, {}, &error, porTramo);
            ASSERT_TRUE(partes) << error.toStdString();
            EXPECT_EQ(partes->fields(), entera->fields()) << c.sql().toStdString();
            EXPECT_EQ(filasDe(*partes), filasDe(*entera)) << c.sql().toStdString() << " parts of " << porTramo;
        }
    }
    // With 41 queries, more than 20 must have rows.
    EXPECT_GT(conFilas, consultas.size() / 2);

    // Without pdftotext only the report text comparison is skipped; the rows have already been
    // checked.
    SKIP_WITHOUT_PDFTOTEXT();
    // Both reports get the same print moment, so their headers print the same time.
    const QDateTime momento(kDia, QTime(9, 0));
    // All accounts, one account's charges, the accounts sorted by their last visit first.
    int lineas = 0;
    // Index 0 is kind 5, all accounts, every movement from d - 11 to d. Index 7 is kind 5, one
    // account, Cargos, same range. The last entry is the accounts listing ordered 04: Alta, 05:
    // Ultima visita, 03, 02, 01.
    for (const auto &[tipo, c] : {consultas.at(0), consultas.at(7), consultas.back()}) {
        QString error;
        Report antes;
        Report ahora;
        // The reference report is built from the whole reading; the other from a reading in parts
        // of three. Both cover the same eleven days.
        ASSERT_TRUE(Listados::preparar(antes, tipo, false, deUnaVez(bd.db(), c), kDia.addDays(-11), kDia, &error));
        ASSERT_TRUE(Listados::preparar(ahora, tipo, false, Listados::leer(bd.db(), c, {}, &error, 3), kDia.addDays(-11),
                                       kDia, &error));
        antes.setPrintMoment(momento);
        ahora.setPrintMoment(momento);
        const QStringList texto = PdfText::lines(PdfText::of(antes));
        lineas += int(texto.size());
        EXPECT_EQ(PdfText::lines(PdfText::of(ahora)), texto);
    }
    // Over 100 lines across the three reports shows they carried real content.
    EXPECT_GT(lineas, 100);
}

// Between two parts the file is the connection's other users': a writer commits at once (it
// would wait for the whole report if the reading held the file), and a row it adds after the
// part read comes in the report. A reading told to stop gives nothing, without an error.
TEST_F(ListadosBd, BetweenPartsTheFileIsFreeAndAReadingStops)
{
    const int d = DayNumber::fromDate(kDia);
    llenarRevuelto(bd, d);
    const Listados::Consulta c = Listados::consulta_movimientos(5, true, {}, Movimientos::Todos, d - 11, d);
    // A second connection to the same file. A busy timeout of 0 makes any write that finds the
    // file locked fail at once instead of waiting.
    Database otra;
    ASSERT_EQ(otra.open(bd.datos.ruta(), ConnectedDatabase::clave()), Database::OpenResult::Ok);
    sqlite3_busy_timeout(otra.handle(), 0);
    int partes = 0;
    bool escrito = false;
    bool marcada = true;   // the room's saves wait for a part meanwhile
    QString error;
    const auto leidas = Listados::leer(
        bd.db(), c,
        [&](int) {
            // Must hold on every call of the callback; one call without a running reading clears
            // it for good.
            marcada = marcada && PartedRead::running();
            // On the second part, the other connection inserts, in autocommit, a movement dated d
            // for the first account of Tipo '1'.
            if (++partes == 2)
                escrito = otra.exec(QStringLiteral("INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, HORA, CONCEPTO) "
                                                   "SELECT Login, 0, ?, 0, 'nuevo' FROM cuentas WHERE Tipo = '1' LIMIT 1"),
                                    {d});
            return true;
        },
        &error, 5);
    ASSERT_TRUE(leidas) << error.toStdString();
    EXPECT_TRUE(escrito) << otra.lastError().toStdString();
    // More than ten parts means more than 50 rows were read.
    EXPECT_GT(partes, 10);
    EXPECT_TRUE(marcada);
    // The reading has finished, so nothing is marked running any more.
    EXPECT_FALSE(PartedRead::running());
    EXPECT_EQ(leidas->value(leidas->recordCount() - 1, QStringLiteral("CONCEPTO")).toString(), QStringLiteral("nuevo"));
    // A whole reading made afterwards also sees the inserted row, so both give the same rows.
    EXPECT_EQ(filasDe(*leidas), filasDe(*deUnaVez(bd.db(), c)));

    int vistas = 0;
    // The callback allows the first two parts and refuses the third. The reading then gives no
    // pipeline, leaves the error empty, and calls the callback exactly three times.
    EXPECT_FALSE(Listados::leer(bd.db(), c, [&](int) { return ++vistas < 3; }, &error, 5));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(vistas, 3);
}

} // namespace

PDFTEXT_GTEST_MAIN()
