#include "ConnectedDatabase.h"
#include "TestPaths.h"

#include "../../platform/informes/PdfText.h"

#include "DayNumber.h"
#include "Listados.h"

#include <QDir>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

using Listados::Movimientos;

const QDate kDia(2026, 3, 2);

class ListadosBd : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { PdfText::ensureApplication(); }

    void SetUp() override
    {
        const QString reports = bd.folder.path() + QStringLiteral("/reports");
        QDir().mkpath(reports);
        const QDir source(QStringLiteral(MV_RESOURCES_DIR "/reports"));
        for (const QString &f : source.entryList(QDir::Files))
            QFile::copy(source.filePath(f), reports + QLatin1Char('/') + f);
    }

    void cuenta(const char *login, const char *nombre, const char *tipo, int bono, int copias, bool copiasAct,
                int alta, int ultima)
    {
        ASSERT_TRUE(bd.sql("INSERT INTO cuentas (Login, Nombre, Tipo, BonoTiempo, BonoCopias, BonoCopias_act, Alta, "
                           "Ultima) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                           {QString::fromUtf8(login), QString::fromUtf8(nombre), QLatin1String(tipo), bono, copias,
                            copiasAct ? 1 : 0, alta, ultima}));
    }
    void movimiento(const QString &cuenta, int tipomov, int dia, const char *concepto, int antes, int despues)
    {
        ASSERT_TRUE(bd.sql("INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, HORA, CONCEPTO, SALDOTI_ANT_BONO, "
                           "SALDOTI_MOV_BONO, SALDOTI_FIN_BONO, SALDOTI_MOV) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           {cuenta, tipomov, dia, 37230, QString::fromUtf8(concepto), antes, despues - antes, despues,
                            QString::number(despues - antes)}));
    }

    QStringList render(int tipo, bool opcion, const Listados::Consulta &consulta)
    {
        QString error;
        auto pipeline = Listados::ejecutar(bd.db(), consulta, &error);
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
        QStringList out;
        for (const QString &l : lines)
            for (const QString &login : logins)
                if (l.startsWith(login + QLatin1Char(' ')))
                    out << l;
        return out;
    }

    ConnectedDatabase bd;
};

TEST_F(ListadosBd, AccountsSortedByTheReorderedListWithoutHiddenAccounts)
{
    SKIP_WITHOUT_PDFTOTEXT();
    const int d = DayNumber::fromDate(kDia);
    cuenta("carla", "Carla", "2", 3725, 5, true, d - 9, d - 1);
    cuenta("beto", "Beto", "1", 900, 3, false, d - 8, d - 2);
    cuenta("abel", "Abel", "2", 60, 0, true, d - 7, d - 1);
    cuenta("codigo", "Oculta", "9", 100, 1, true, d - 6, d - 3);
    const QString u1 = QLocale().toString(DayNumber::toDate(d - 1), QLocale::ShortFormat);
    const QString u2 = QLocale().toString(DayNumber::toDate(d - 2), QLocale::ShortFormat);
    const QStringList orden = {QStringLiteral("05: Ultima visita"), QStringLiteral("01: Cuenta"),
                               QStringLiteral("02: Nombre"), QStringLiteral("03: Crédito"), QStringLiteral("04: Alta")};
    EXPECT_EQ(Listados::texto_orden(orden),
              QStringLiteral("Ultima ASC, Login ASC, Nombre ASC, BonoTiempo ASC, Alta ASC"));
    const QStringList lines = render(3, false, Listados::consulta_cuentas(orden));
    const QStringList rows = detalle(lines, {QStringLiteral("abel"), QStringLiteral("beto"), QStringLiteral("carla"),
                                             QStringLiteral("codigo")});
    const auto alta = [d](int n) { return QLocale().toString(DayNumber::toDate(d - n), QLocale::ShortFormat); };
    const QStringList expected = {
        QStringLiteral("beto Beto --- --- %1 %2").arg(alta(8), u2),
        QStringLiteral("abel Abel 0:01:00 0 %1 %2").arg(alta(7), u1),
        QStringLiteral("carla Carla 1:02:05 5 %1 %2").arg(alta(9), u1),
    };
    EXPECT_EQ(rows, expected) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Cuentas: 3")));
}

TEST_F(ListadosBd, MovementsOfTimeAndPrintCredit)
{
    SKIP_WITHOUT_PDFTOTEXT();
    const int d = DayNumber::fromDate(kDia);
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

} // namespace

PDFTEXT_GTEST_MAIN()
