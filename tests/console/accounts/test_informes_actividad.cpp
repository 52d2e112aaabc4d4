/*
 * Tests the activity reports that InformesActividad::construir builds from the daily activity
 * logs: the per-event listing (tipo 2) and the per-account (11) and per-station (12) statistics.
 * Each test seeds logs through InformesFixture, builds Opciones with opciones(), runs construir()
 * and compares the tab-separated data file it writes, read back by leer(). Around this core the
 * tests check the data file's name and permissions, what happens with bad or missing input, and
 * whether one thread and several give the same output. Two tests go further: they feed the data
 * file through a TextPipeline and Listados::preparar and read the printed PDF's text.
 */
#include "InformesFixture.h"

#include "../../platform/informes/PdfText.h"

#include "DayNumber.h"
#include "InformesActividad.h"
#include "Listados.h"

#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using InformesActividad::Opciones;
using InformesActividad::Resultado;

const QDate kDia1(2026, 3, 2);
const QDate kDia2(2026, 3, 3);   // no log
const QDate kDia3(2026, 3, 4);

// Returns the file's lines without the empty string that a trailing newline leaves. An unreadable
// file yields a single "<missing>" line, so it can never compare equal to an expected empty list.
QStringList leer(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class ActividadTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite, before any test renders a report through PdfText.
    static void SetUpTestSuite() { PdfText::ensureApplication(); }

    void SetUp() override
    {
        // Day 1 and day 3; day 2 has no log.
        f.evento(QDateTime(kDia1, QTime(9, 15, 30)), 3, QStringLiteral("ana"), 1, 2, 3725);
        // Same station and account as the first event but with a capital letter, so user
        // statistics must keep "Ana" and "ana" apart.
        f.evento(QDateTime(kDia1, QTime(9, 20)), 13, QStringLiteral("Ana"), 1, 1, 600);
        // A use with no account: it is listed and counted for station 3, but it is left out of the
        // user statistics.
        f.evento(QDateTime(kDia1, QTime(9, 30)), 3, QString(), 1, 2, 1800);
        // Fourth argument 6 is a print charge: its amount 4 is a copy count, not seconds.
        f.evento(QDateTime(kDia1, QTime(10, 0)), 13, QStringLiteral("ana"), 6, 0, 4);
        // The last argument replaces the default operator "ADMIN" seen in the other rows.
        f.evento(QDateTime(kDia3, QTime(11, 0)), 3, QStringLiteral("ana"), 2, 1, 0, QStringLiteral("pepe"));
        // 90000 seconds is 25 hours, longer than a day.
        f.evento(QDateTime(kDia3, QTime(12, 0)), 7, QStringLiteral("bea"), 1, 1, 90000);
        f.evento(QDateTime(kDia3, QTime(12, 5)), 3, QStringLiteral("Ana"), 6, 0, 2);
    }

    // By default the range runs from day 1 to day 3, so it spans day 2, which has no log file.
    Opciones opciones(int tipo, const QDate &desde = kDia1, const QDate &hasta = kDia3)
    {
        Opciones o;
        o.tipo = tipo;
        o.desde = DayNumber::fromDate(desde);
        o.hasta = DayNumber::fromDate(hasta);
        o.texto = f.texto();
        return o;
    }

    QStringList construir(const Opciones &o, Resultado *r = nullptr)
    {
        Resultado local;
        // Uses a local Resultado when the caller does not need it. EXPECT rather than ASSERT lets
        // the test go on, and a failed build then reads as "<missing>".
        Resultado *res = r ? r : &local;
        QString error;
        EXPECT_TRUE(InformesActividad::construir(o, f.reports(), res, &error)) << error.toStdString();
        return leer(res->fichero);
    }

    // Uses the running locale's short date, so the expectations hold whatever locale the tests run
    // in.
    static QString fecha(const QDate &d) { return QLocale().toString(d, QLocale::ShortFormat); }

    InformesFixture f;
};

TEST_F(ActividadTest, ListingOfOneStationAcrossAMissingDay)
{
    Opciones o = opciones(2);
    o.puesto = QStringLiteral("3");
    Resultado r;
    const QStringList lines = construir(o, &r);
    const QStringList expected = {
        fecha(kDia1) + QStringLiteral("\t9:15:30\t3\tFin de uso\tana\tTiempo limitado\t1:02:05\tADMIN\t"),
        fecha(kDia1) + QStringLiteral("\t9:30:00\t3\tFin de uso\t\tTiempo limitado\t0:30:00\tADMIN\t"),
        fecha(kDia3) + QStringLiteral("\t11:00:00\t3\tContador parado\tana\tTiempo ilimitado\t0:00:00\tpepe\t"),
        fecha(kDia3) + QStringLiteral("\t12:05:00\t3\tImpresión cobrada\tAna\t\tCopias: 2\tADMIN\t"),
    };
    EXPECT_EQ(lines, expected);
    // Writing the data file starts from this name in the reports folder; see the fallback test
    // below.
    EXPECT_EQ(QFileInfo(r.fichero).fileName(), QStringLiteral("temp001.txt"));
    // All seven seeded lines are read even though only four belong to station 3, so the station
    // filter is applied after reading.
    EXPECT_EQ(r.lineas_leidas, 7);

    // Every station, with a use of more than a day starting again from 0:00:00.
    const QStringList all = construir(opciones(2));
    ASSERT_EQ(all.size(), 7);
    // Row 5 is bea's use on day 3: 90000 s is 25:00:00, and the listing shows it as 1:00:00, the
    // time within a day.
    EXPECT_TRUE(all[5].contains(QStringLiteral("\t7\tFin de uso\tbea\tTiempo ilimitado\t1:00:00\t")));
}

TEST_F(ActividadTest, StatisticsSumApartSkipAndSortAscending)
{
    struct Case {
        const char *what;
        int tipo;
        bool copias;
        QStringList expected;
    } cases[] = {
        {"users, time", 11, false,
         {QStringLiteral("Ana\t600\t"), QStringLiteral("ana\t3725\t"), QStringLiteral("bea\t90000\t")}},
        {"users, copies", 11, true, {QStringLiteral("Ana\t2\t"), QStringLiteral("ana\t4\t")}},
        // The use without an account counts for its station.
        {"stations", 12, false,
         {QStringLiteral("13\t600\t"), QStringLiteral("3\t5525\t"), QStringLiteral("7\t90000\t")}},
    };
    for (const Case &c : cases) {
        Opciones o = opciones(c.tipo);
        o.copias = c.copias;
        EXPECT_EQ(construir(o), c.expected) << c.what;
    }
}

TEST_F(ActividadTest, SameResultWithOneThreadOrMany)
{
    for (int tipo : {2, 11, 12}) {
        Opciones uno = opciones(tipo);
        uno.hilos = 1;
        Opciones varios = opciones(tipo);
        // Each tipo is built with one thread and with three. The outputs must match line for line,
        // and Resultado reports the thread count that was asked for.
        varios.hilos = 3;
        Resultado r;
        const QStringList a = construir(uno);
        const QStringList b = construir(varios, &r);
        EXPECT_EQ(a, b) << tipo;
        EXPECT_EQ(r.hilos, 3);
    }
}

TEST_F(ActividadTest, DataFileIsTheOwnersOnlyAndFallsBack)
{
    // A temp001.txt left world-readable and one that cannot be written.
    QFile old(f.reports() + QStringLiteral("/temp001.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    // Leaves the old file readable by others, to check that the build narrows the mode again.
    ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    Resultado r;
    construir(opciones(11), &r);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(r.fichero).constData(), &st), 0);
    // The rebuilt data file has mode rw for the owner only, 0600, whatever mode the earlier file
    // had.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Root ignores file permissions, so the fallback can only be forced as another user.
    if (::geteuid() != 0) {
        ASSERT_TRUE(old.setPermissions(QFile::ReadOwner));
        construir(opciones(11), &r);
        // When temp001.txt cannot be written, the build falls back to temp000.txt.
        EXPECT_EQ(QFileInfo(r.fichero).fileName(), QStringLiteral("temp000.txt"));
    }
}

TEST_F(ActividadTest, MissingReportsFolderGivesOneTextAndNoFile)
{
    const QString folder = f.folder.path() + QStringLiteral("/no-reports");
    Resultado r;
    QString error;
    // A reports folder that does not exist makes construir fail. The error names the folder and
    // the system's text for ENOENT, and the folder is not created.
    EXPECT_FALSE(InformesActividad::construir(opciones(2), folder, &r, &error));
    EXPECT_TRUE(error.contains(folder)) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << error.toStdString();
    EXPECT_FALSE(QDir(folder).exists());
}

TEST_F(ActividadTest, ShortLinesAndLinesThatAreNoNumbers)
{
    const QDate dia(2026, 3, 5);
    // The moment is written as the day serial with up to 15 significant digits, in the form the
    // log lines use.
    const QString serial = QString::number(DayNumber::serial(QDateTime(dia, QTime(8, 0))), 'g', 15);
    // A line that stops after the account: the listing fills the missing columns with empty
    // fields, and the user statistics count "luis" with 0.
    f.linea_cruda(dia, serial.toLatin1() + "\t5\t1\tluis\t");
    Opciones o = opciones(2, dia, dia);
    EXPECT_EQ(construir(o), QStringList{fecha(dia) + QStringLiteral("\t8:00:00\t5\tFin de uso\tluis\t\t\t\t")});
    o.tipo = 11;
    EXPECT_EQ(construir(o), QStringList{QStringLiteral("luis\t0\t")});

    struct Case {
        const char *what;
        int tipo;
        QByteArray linea;
    } cases[] = {
        {"moment", 2, "46000,5\t5\t1\tluis\tPREPAGO\t60\t\t\tADMIN\t"},
        {"moment in the statistics", 12, "x\t5\t1\tluis\tPREPAGO\t60\t\t\tADMIN\t"},
        {"amount", 11, serial.toLatin1() + "\t5\t1\tluis\tPREPAGO\t6o\t\t\tADMIN\t"},
        {"station amount", 12, serial.toLatin1() + "\t5\t1\t\tPREPAGO\tx\t\t\tADMIN\t"},
    };
    const QDate malo(2026, 3, 6);
    for (const Case &c : cases) {
        QFile::remove(RegistroActividad::fichero_del_dia(malo));
        f.linea_cruda(malo, serial.toLatin1() + "\t5\t1\tluis\tPREPAGO\t60\t\t\tADMIN\t");
        f.linea_cruda(malo, c.linea);
        Resultado r;
        QString error;
        EXPECT_FALSE(InformesActividad::construir(opciones(c.tipo, kDia1, malo), f.reports(), &r, &error)) << c.what;
        EXPECT_TRUE(error.contains(RegistroActividad::fichero_del_dia(malo))) << error.toStdString();
        // The error names the log file and the failing line number, 2. No data file is left
        // behind.
        EXPECT_TRUE(error.contains(QLatin1String(" 2"))) << error.toStdString();
        EXPECT_FALSE(QFile::exists(r.fichero)) << c.what;
    }
}

// A damaged line (cut short by a crash, or garbage) is left out: the rest of its day is read,
// and the result names the day, its log and how many lines were lost.
TEST_F(ActividadTest, DamagedLinesAreLeftOutAndCountedByDay)
{
    const QDate dia(2026, 3, 10);
    for (int i = 0; i < 20; ++i)
        f.evento(QDateTime(dia, QTime(10, i)), 5, QStringLiteral("ana"), 1, 2, 60);
    const QString log = RegistroActividad::fichero_del_dia(dia);
    QByteArray bytes;
    {
        QFile in(log);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        bytes = in.readAll();
    }
    QList<QByteArray> lines = bytes.split('\n');
    // Inserted at index 3, in the middle of the day's 20 events.
    lines.insert(3, "@@ no es una linea @@\r");
    // A copy of the first 10 bytes of the line now at index 9, placed straight after it. The 20
    // full events stay, so the day still sums 20 × 60 = 1200 s.
    lines.insert(10, lines.at(9).left(10));   // cut short
    {
        QFile out(log);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(lines.join('\n'));
    }
    const struct {
        int tipo;
        QStringList expected;
    } cases[] = {
        {2, {}},
        {11, {QStringLiteral("ana\t1200\t")}},
        {12, {QStringLiteral("5\t1200\t")}},
    };
    for (const auto &c : cases) {
        Resultado r;
        const QStringList built = construir(opciones(c.tipo, dia, dia), &r);
        if (c.tipo == 2)
            EXPECT_EQ(built.filter(QStringLiteral("\t5\tFin de uso\tana\t")).size(), 20);
        else
            EXPECT_TRUE(built.contains(c.expected.first())) << built.join(QLatin1Char('|')).toStdString();
        // Both inserted lines are counted together in one entry for that day.
        ASSERT_EQ(r.ilegibles.size(), 1) << c.tipo;
        EXPECT_EQ(r.ilegibles.first().dia, DayNumber::fromDate(dia));
        EXPECT_EQ(r.ilegibles.first().fichero, log);
        EXPECT_EQ(r.ilegibles.first().lineas, 2);
    }
}

TEST_F(ActividadTest, ToDateBeforeFromDateReadsNothing)
{
    for (int tipo : {2, 11, 12}) {
        Resultado r;
        // With the to-date before the from-date, nothing is read and the output is empty, but the
        // data file is still created.
        EXPECT_EQ(construir(opciones(tipo, kDia3, kDia1), &r), QStringList()) << tipo;
        EXPECT_EQ(r.lineas_leidas, 0);
        EXPECT_TRUE(QFile::exists(r.fichero));
    }
}

TEST(EstCliGetText, HoursCountWholeDays)
{
    // Each case gives seconds and the expected text. Hours are not folded into days: 86400 s gives
    // 24 hours and 90061 s gives 25 h 1 min 1 s.
    const struct {
        qint64 s;
        const char *text;
    } cases[] = {
        {59, "0  Horas  0  Min.  59  Seg.  "},
        {86400, "24  Horas  0  Min.  0  Seg.  "},
        {90061, "25  Horas  1  Min.  1  Seg.  "},
        {5000000000LL, "1388888  Horas  53  Min.  20  Seg.  "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InformesActividad::Est_cli_GetText(c.s), QLatin1String(c.text)) << c.s;
}

TEST_F(ActividadTest, StatisticsReadBackFromThePdf)
{
    SKIP_WITHOUT_PDFTOTEXT();
    const QDate dia(2026, 3, 9);
    for (auto [cuenta, segundos] : {std::pair{"ana", 59}, {"bea", 86400}, {"carlos", 90061}})
        f.evento(QDateTime(dia, QTime(10, 0)), 4, QLatin1String(cuenta), 1, 2, segundos);

    struct Case {
        int tipo;
        QStringList must;
    } cases[] = {
        {11,
         {QStringLiteral("ana 0 Horas 0 Min. 59 Seg."), QStringLiteral("bea 24 Horas 0 Min. 0 Seg."),
          QStringLiteral("carlos 25 Horas 1 Min. 1 Seg."), QStringLiteral("Total: 49 Horas 2 Min. 0 Seg.")}},
        // One station: its group's total, no grand total.
        {12, {QStringLiteral("4 49 Horas 2 Min. 0 Seg.")}},
    };
    for (const Case &c : cases) {
        Resultado r;
        Opciones o = opciones(c.tipo, dia, dia);
        construir(o, &r);
        // Follows the data file through the printing chain: the pipeline reads it with the
        // report's declared fields, preparar builds the Report, and PdfText renders it and returns
        // the text lines.
        auto pipeline = std::make_shared<TextPipeline>();
        pipeline->declare(InformesActividad::campos(c.tipo, false));
        QString error;
        ASSERT_TRUE(pipeline->open(r.fichero, &error));
        Report report;
        ASSERT_TRUE(Listados::preparar(report, c.tipo, false, pipeline, dia, dia, &error)) << error.toStdString();
        const QStringList lines = PdfText::lines(PdfText::of(report));
        for (const QString &m : c.must)
            EXPECT_TRUE(lines.contains(m)) << c.tipo << " " << m.toStdString() << "\n"
                                           << lines.join(QLatin1Char('\n')).toStdString();
        // The report header repeats the requested range; with one day, from and to show the same
        // date.
        EXPECT_TRUE(lines.contains(QStringLiteral("Desde: %1 Hasta: %1").arg(fecha(dia))))
            << lines.join(QLatin1Char('\n')).toStdString();
    }
}

// A print charge is listed with its copies as a count, never as a time of the "Tiempo" column;
// the end of a use beside it keeps its time.
TEST_F(ActividadTest, ListingShowsThePrintChargeAsCopies)
{
    SKIP_WITHOUT_PDFTOTEXT();
    const QDate dia(2026, 3, 10);
    f.evento(QDateTime(dia, QTime(10, 0)), 4, QStringLiteral("ana"), 6, 1, 4);
    f.evento(QDateTime(dia, QTime(10, 30)), 4, QStringLiteral("ana"), 1, 1, 3725);
    Resultado r;
    construir(opciones(2, dia, dia), &r);
    auto pipeline = std::make_shared<TextPipeline>();
    pipeline->declare(InformesActividad::campos(2, false));
    QString error;
    ASSERT_TRUE(pipeline->open(r.fichero, &error));
    Report report;
    ASSERT_TRUE(Listados::preparar(report, 2, false, pipeline, dia, dia, &error)) << error.toStdString();
    const QStringList lines = PdfText::lines(PdfText::of(report));
    const QString todo = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("%1 10:00:00 4 Impresión cobrada ana Tiempo ilimitado Copias: 4 ADMIN")
                                   .arg(fecha(dia))))
        << todo.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("%1 10:30:00 4 Fin de uso ana Tiempo ilimitado 1:02:05 ADMIN")
                                   .arg(fecha(dia))))
        << todo.toStdString();
    // The 4 copies must not also show up as four seconds.
    EXPECT_FALSE(todo.contains(QStringLiteral("0:00:04"))) << todo.toStdString();

    // In English too.
    Opciones ingles = opciones(2, dia, dia);
    // Swaps the text lookup for the fixture's texts in another language; the data file's labels
    // follow it.
    ingles.texto = [this](const QString &k) { return f.textos.text(k, 2); };
    construir(ingles, &r);
    EXPECT_TRUE(leer(r.fichero).value(0).contains(QStringLiteral("\tPrints charged\tana\tUnlimited time\tCopies: 4\t")))
        << leer(r.fichero).join(QLatin1Char('|')).toStdString();
}

} // namespace

PDFTEXT_GTEST_MAIN()
