/*
 * Tests selling time and print credit to accounts through VentaCredito, creating accounts with
 * pending credit lines, and passing a sale on to a station's running use through SesionCuenta, all
 * against a connected database under a fixed manual clock. Each sale case creates its own account,
 * calls the sale, then checks the stored balance and the newest row of the movcuentas journal, or,
 * for a refusal, that the journal count did not change. Triggers that abort inserts into
 * movcuentas or updates to puestos show that a failed write leaves balances, journal and the
 * in-memory use as they were. SesionTest adds a room of hand-built station records with no
 * network.
 */
#include "ConnectedDatabase.h"

#include "Clock.h"
#include "LanguageFile.h"
#include "Sala.h"
#include "SesionCuenta.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "VentaCredito.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using VentaCredito::Rechazo;

class VentaCreditoTest : public ::testing::Test
{
protected:
    // Clock::set points the program's clock at reloj for each test, and TearDown clears it so that
    // no later code reads this fixture's clock after the fixture is gone.
    void SetUp() override { Clock::set(&reloj); }
    void TearDown() override { Clock::set(nullptr); }

    // Creates the account with password "p", kind tipo and time balance tiempo, then sets its
    // print balance with a separate UPDATE. A failed ASSERT here returns only from this helper,
    // and the calling test goes on.
    void cuenta(const char *login, const char *tipo, int tiempo, int copias = 0)
    {
        ASSERT_TRUE(bd.cuenta_en_bd(QString::fromLatin1(login), QStringLiteral("p"), tipo, tiempo));
        ASSERT_TRUE(bd.sql("UPDATE cuentas SET BonoCopias = ? WHERE Login = ?", {copias, QString::fromLatin1(login)}));
    }
    // The column name is pasted into the SQL text while the login is bound, so only fixed column
    // names are passed. The value is read as 64 bits so that large balances compare exactly.
    qint64 columna(const char *col, const char *login)
    {
        return bd.valor(QStringLiteral("SELECT %1 FROM cuentas WHERE Login = ?").arg(QLatin1String(col)).toUtf8(),
                        {QString::fromLatin1(login)}).toLongLong();
    }
    // Cases compare this count before and after a sale to tell whether a journal row was written.
    qint64 movimientos() { return bd.valor("SELECT COUNT(*) FROM movcuentas").toLongLong(); }
    // Returns the newest journal row by ID: balance before, balance after, the movement as text,
    // SALDOTI_MOV_BONO, and TIPOMOV. The cases check TIPOMOV as 0 for time and 1 for print. The
    // list is empty when the journal has no rows.
    QVariantList ultimo_movimiento()
    {
        Statement q = bd.db().query(QStringLiteral(
            "SELECT SALDOTI_ANT_BONO, SALDOTI_FIN_BONO, SALDOTI_MOV, SALDOTI_MOV_BONO, TIPOMOV FROM movcuentas "
            "ORDER BY ID DESC LIMIT 1"));
        QVariantList r;
        if (q.next())
            r = {q.intValue(0), q.intValue(1), q.text(2), q.value(3), q.intValue(4)};
        return r;
    }

    ManualClock reloj{QDateTime(QDate(2026, 12, 16), QTime(10, 0))};
    ConnectedDatabase bd;
    // Built from bd.datos, so this member must stay declared after bd, because members initialise
    // in declaration order.
    TCuentas cuentas{bd.datos};
};

struct CasoTiempo
{
    const char *nombre;
    int saldo;
    double cantidad;
    int minutos;
    Rechazo rechazo;
    int despues;          // stored afterwards
    const char *texto;    // SALDOTI_MOV of the row written
    int mov_bono;         // SALDOTI_MOV_BONO of the row written
};

TEST_F(VentaCreditoTest, TimeSaleStartsFromTheStoredBalanceAndIsCappedOnIt)
{
    // Traces against a cap of 1,800,000 s: 600 + 1 × 60 × 60 = 4,200 gives "1:00:00". 1,799,000 +
    // 1,800 = 1,800,800 is over the cap and refused, while 1,798,200 + 1,800 lands exactly on it.
    // A deduction of 3,600 from 1,000 floors at 0 and journals the 1,000 s taken, written as
    // "-0:16:40". An infinite or huge amount is refused as Tope.
    const CasoTiempo casos[] = {
        {"sesenta minutos", 600, 1, 60, Rechazo::Ninguno, 4200, "1:00:00", 0},
        {"un minuto sobre el tope", 1799000, 1, 30, Rechazo::Tope, 1799000, nullptr, 0},
        {"media unidad cabe", 1799000, 0.5, 30, Rechazo::Ninguno, 1799900, "0:15:00", 0},
        {"el tope exacto", 1798200, 1, 30, Rechazo::Ninguno, 1800000, "0:30:00", 0},
        // The journal adds up: the balance lost 1,000 s, not the voucher's hour.
        {"deduccion bajo cero", 1000, -1, 60, Rechazo::Ninguno, 0, "-0:16:40", 1000},
        {"deduccion de un saldo vacio", 0, -2, 30, Rechazo::Ninguno, 0, "-0:00:00", 0},
        {"cantidad enorme", 0, 1e300, 60, Rechazo::Tope, 0, nullptr, 0},
        {"cantidad no finita", 0, std::numeric_limits<double>::infinity(), 60, Rechazo::Tope, 0, nullptr, 0},
        {"deduccion enorme", 5000, -1e12, 60, Rechazo::Tope, 5000, nullptr, 0},
    };
    // Each case gets its own login (T0, T1, …) so that no case sees an earlier case's account.
    int n = 0;
    for (const CasoTiempo &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QByteArray login = "T" + QByteArray::number(n++);
        cuenta(login.constData(), "2", c.saldo);
        const qint64 antes = movimientos();
        QString error;
        const VentaCredito::Resultado r = VentaCredito::vender_tiempo(
            bd.datos, cuentas, QString::fromLatin1(login), QStringLiteral("Bono"), c.cantidad, c.minutos, &error);
        EXPECT_EQ(r.rechazo, c.rechazo) << error.toStdString();
        EXPECT_EQ(columna("BonoTiempo", login.constData()), c.despues);
        // A null texto marks a refused case: the stored balance keeps its value and no journal row
        // is added.
        if (!c.texto) {
            EXPECT_EQ(movimientos(), antes);
            continue;
        }
        ASSERT_EQ(movimientos(), antes + 1);
        const QVariantList m = ultimo_movimiento();
        // Before and after in the row are the stored balances, and TIPOMOV 0 marks a time
        // movement.
        EXPECT_EQ(m.at(0).toInt(), c.saldo);
        EXPECT_EQ(m.at(1).toInt(), c.despues);
        EXPECT_EQ(m.at(2).toString(), QString::fromLatin1(c.texto));
        EXPECT_EQ(m.at(3).toInt(), c.mov_bono);
        EXPECT_EQ(m.at(4).toInt(), 0);
    }
}

TEST_F(VentaCreditoTest, TheBalanceBeforeIsTheStoredOneNotTheWindows)
{
    // A use ended elsewhere since the window opened: the stored balance counts.
    cuenta("ANA", "2", 600);
    ASSERT_TRUE(bd.sql("UPDATE cuentas SET BonoTiempo = 100 WHERE Login = 'ANA'"));
    // The sale reads its starting balance from the database, 100, not the 600 the account was
    // created with, so 10 minutes make 100 + 600 = 700. r.antes and r.despues report those two
    // values.
    const auto r = VentaCredito::vender_tiempo(bd.datos, cuentas, QStringLiteral("ANA"), QStringLiteral("B"), 1, 10);
    EXPECT_EQ(r.antes, 100);
    EXPECT_EQ(r.despues, 700);
    EXPECT_EQ(ultimo_movimiento().at(0).toInt(), 100);
}

struct CasoCopias
{
    const char *nombre;
    int saldo;
    qint64 cantidad;
    qint64 pack;
    Rechazo rechazo;
    qint64 despues;
    const char *importe;
};

TEST_F(VentaCreditoTest, PrintSaleHasNoCapNoFloorButStaysIn32Bits)
{
    // Print sales have no cap and no floor, so 5 − 10 leaves −5. The amount cantidad × pack and
    // the resulting balance must both fit in 32 bits. The largest 32-bit value − 5, plus 10, is
    // out of range, and so are 3,000,000,000 × 1 and 100,000 × 100,000 = 10,000,000,000. Each of
    // these is refused as Rango with no row written.
    const CasoCopias casos[] = {
        {"pack negativo", 5, -1, 10, Rechazo::Ninguno, -5, "-10"},
        {"dos packs", 0, 2, 10, Rechazo::Ninguno, 20, "20"},
        {"saldo fuera de rango", std::numeric_limits<qint32>::max() - 5, 1, 10, Rechazo::Rango,
         std::numeric_limits<qint32>::max() - 5, nullptr},
        {"importe fuera de rango", 0, 3000000000LL, 1, Rechazo::Rango, 0, nullptr},
        {"producto fuera de rango", 0, 100000, 100000, Rechazo::Rango, 0, nullptr},
    };
    int n = 0;
    for (const CasoCopias &c : casos) {
        SCOPED_TRACE(c.nombre);
        const QByteArray login = "C" + QByteArray::number(n++);
        cuenta(login.constData(), "0", 0, c.saldo);
        const qint64 antes = movimientos();
        const auto r = VentaCredito::vender_copias(bd.datos, cuentas, QString::fromLatin1(login),
                                                   QStringLiteral("Pack"), c.cantidad, c.pack);
        EXPECT_EQ(r.rechazo, c.rechazo);
        EXPECT_EQ(columna("BonoCopias", login.constData()), c.despues);
        if (!c.importe) {
            EXPECT_EQ(movimientos(), antes);
            continue;
        }
        const QVariantList m = ultimo_movimiento();
        EXPECT_EQ(m.at(0).toInt(), c.saldo);
        EXPECT_EQ(m.at(1).toLongLong(), c.despues);
        EXPECT_EQ(m.at(2).toString(), QString::fromLatin1(c.importe));
        // TIPOMOV 1 marks a print movement.
        EXPECT_EQ(m.at(4).toInt(), 1);
    }
}

TEST_F(VentaCreditoTest, ARefusedJournalRowLeavesTheCreditAsItWas)
{
    cuenta("ANA", "2", 600, 5);
    // With every journal insert aborted, both sales fail as BaseDatos and both balances stay at
    // 600 and 5. The balance update is therefore written only together with its journal row.
    ASSERT_TRUE(bd.sql("CREATE TRIGGER no_journal BEFORE INSERT ON movcuentas BEGIN SELECT RAISE(ABORT, 'no'); END"));
    QString error;
    EXPECT_EQ(VentaCredito::vender_tiempo(bd.datos, cuentas, QStringLiteral("ANA"), QStringLiteral("B"), 1, 60, &error).rechazo,
              Rechazo::BaseDatos);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(VentaCredito::vender_copias(bd.datos, cuentas, QStringLiteral("ANA"), QStringLiteral("P"), 1, 10).rechazo,
              Rechazo::BaseDatos);
    EXPECT_EQ(columna("BonoTiempo", "ANA"), 600);
    EXPECT_EQ(columna("BonoCopias", "ANA"), 5);
}

// The name carries an apostrophe, and reading it back unchanged checks that it reaches the
// database as data.
TDatosCuenta nueva(const char *login)
{
    TDatosCuenta c;
    c.login = QString::fromLatin1(login);
    c.nombre = QStringLiteral("Ana O'Neill");
    c.tipo = QStringLiteral("2");
    return c;
}

TEST_F(VentaCreditoTest, ANewAccountIsWrittenWithItsJournalOrNotAtAll)
{
    LineasCuenta l;
    l.con_tiempo = l.con_copias = true;
    // The fifth field is the line's total minutes. The time lines give 120 minutes (7,200 s), then
    // −30 minutes (7,200 − 1,800 = 5,400). The print lines give 10, then −5, which ends at 5. The
    // zero line writes no journal row, so only four rows follow, and a print deduction's text
    // takes the form " - 5".
    l.lineas_tiempo = {{QStringLiteral("B60"), QStringLiteral("Hora"), 2, 1, 120}, {QStringLiteral("B30"), QStringLiteral("Media"), -1, 1, -30}, {QStringLiteral("B0"), QStringLiteral("Nada"), 0, 1, 0}};
    l.lineas_copias = {{QStringLiteral("P10"), QStringLiteral("Diez"), 1, 10}, {QStringLiteral("P5"), QStringLiteral("Cinco"), -1, -5}};
    ASSERT_TRUE(cuentas.Crear_Cuenta(nueva("NUEVA"), l));
    EXPECT_EQ(columna("BonoTiempo", "NUEVA"), 5400);
    EXPECT_EQ(columna("BonoCopias", "NUEVA"), 5);
    EXPECT_EQ(bd.valor("SELECT Nombre FROM cuentas WHERE Login = 'NUEVA'").toString(), QStringLiteral("Ana O'Neill"));
    Statement q = bd.db().query(QStringLiteral(
        "SELECT TIPOMOV, SALDOTI_ANT_BONO, SALDOTI_MOV, SALDOTI_FIN_BONO, CONCEPTO FROM movcuentas ORDER BY ID"));
    QStringList filas;
    while (q.next())
        filas << QStringLiteral("%1|%2|%3|%4|%5").arg(q.text(0), q.text(1), q.text(2), q.text(3), q.text(4));
    EXPECT_EQ(filas, (QStringList{QStringLiteral("0|0|2:00:00|7200|Hora"), QStringLiteral("0|7200|-0:30:00|5400|Media"), QStringLiteral("1|0|10|10|Diez"),
                                  QStringLiteral("1|10| - 5|5|Cinco")}));

    // With journal inserts aborted, creating a second account fails with an error text and leaves
    // no account row: the account is written with its journal or not at all.
    ASSERT_TRUE(bd.sql("CREATE TRIGGER no_journal BEFORE INSERT ON movcuentas BEGIN SELECT RAISE(ABORT, 'no'); END"));
    QString error;
    EXPECT_FALSE(cuentas.Crear_Cuenta(nueva("OTRA"), l, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(bd.valor("SELECT COUNT(*) FROM cuentas WHERE Login = 'OTRA'").toInt(), 0);
}

// The pending time lines are sales in their order: a deduction takes off what there is and
// journals that, and a balance over the cap refuses the whole account with the cap's text.
TEST_F(VentaCreditoTest, ANewAccountsTimeLinesAreSalesWithTheirCapAndFloor)
{
    LineasCuenta l;
    l.con_tiempo = true;
    // The lines apply in their order: 30 minutes make 1,800. Then −60 takes off only the 1,800
    // there is, journaling −0:30:00 with SALDOTI_MOV_BONO 1,800 and ending at 0. Then 60 minutes
    // bring the balance to 3,600.
    l.lineas_tiempo = {{QStringLiteral("B30"), QStringLiteral("Media"), 1, 1, 30},
                       {QStringLiteral("B60"), QStringLiteral("Hora"), -1, 1, -60},
                       {QStringLiteral("B60"), QStringLiteral("Hora"), 1, 1, 60}};
    ASSERT_TRUE(cuentas.Crear_Cuenta(nueva("SUELO"), l));
    EXPECT_EQ(columna("BonoTiempo", "SUELO"), 3600);
    Statement q = bd.db().query(QStringLiteral(
        "SELECT SALDOTI_ANT_BONO, SALDOTI_MOV, SALDOTI_MOV_BONO, SALDOTI_FIN_BONO FROM movcuentas ORDER BY ID"));
    QStringList filas;
    while (q.next())
        filas << QStringLiteral("%1|%2|%3|%4").arg(q.text(0), q.text(1), q.text(2), q.text(3));
    EXPECT_EQ(filas, (QStringList{QStringLiteral("0|0:30:00|0|1800"), QStringLiteral("1800|-0:30:00|1800|0"),
                                  QStringLiteral("0|1:00:00|0|3600")}));

    // Two lines of 400 hours: 800 hours is over the cap; nothing is written.
    l.lineas_tiempo = {{QStringLiteral("H400"), QStringLiteral("400 horas"), 1, 1, 24000},
                       {QStringLiteral("H400"), QStringLiteral("400 horas"), 1, 1, 24000}};
    QString error;
    // 24,000 + 24,000 minutes is 2,880,000 s, over the cap. The error text is the same entry in
    // both language files, and neither the account nor any journal row is written.
    EXPECT_FALSE(cuentas.Crear_Cuenta(nueva("OCHOCIEN"), l, &error));
    EXPECT_EQ(error, LanguageFile(QStringLiteral("FrmMain")).text(QStringLiteral("TopeTiempo")));
    EXPECT_EQ(error, LanguageFile(QStringLiteral("frmmovcuetiempo_a")).text(QStringLiteral("Bono")));
    EXPECT_EQ(bd.valor("SELECT COUNT(*) FROM cuentas WHERE Login = 'OCHOCIEN'").toInt(), 0);
    EXPECT_EQ(bd.valor("SELECT COUNT(*) FROM movcuentas WHERE CUENTA = 'OCHOCIEN'").toInt(), 0);
    // Exactly 500 hours is a balance an account may hold.
    l.lineas_tiempo[1].minutos_linea = 6000;
    ASSERT_TRUE(cuentas.Crear_Cuenta(nueva("QUINIEN"), l));
    EXPECT_EQ(columna("BonoTiempo", "QUINIEN"), VentaCredito::kTopeTiempo);
}

// The station side without its network: records in a room, as the top-up finds them.
class SesionTest : public VentaCreditoTest
{
protected:
    // Builds a station use with both granted and credit set to concedidos, time left of
    // (concedidos − usados) × 1000 ms, and print credit −1. Station numbers run from 1. For
    // example, uso(…, 600, 200) leaves 400,000 ms.
    TTareaCliente *uso(const char *login, const char *tipo, int concedidos, int usados, int cobrados = 0)
    {
        auto *p = new TTareaCliente(QStringLiteral("127.0.0.3"));
        p->num_puesto = ++m_puestos;
        p->cuenta_sesion = QString::fromLatin1(login);
        p->tipo_cuenta = QString::fromLatin1(tipo);
        p->segundos_concedidos = concedidos;
        p->credito_segundos = concedidos;
        p->tiempo_ms = (concedidos - usados) * 1000;
        p->segundos_cobrados = cobrados;
        p->credito_copias = -1;
        sala.incorporar(p);
        return p;
    }
    TSala sala;
    int m_puestos = 0;
};

TEST_F(SesionTest, TheUseOfTheAccountIsFoundIgnoringCaseAndExtended)
{
    cuenta("ANA", "2", 600);
    TTareaCliente *p = uso("ana", "2", 600, 200);
    // The lower-case "ana" use is found for "ANA". Credit and granted become the 4,200 sold, time
    // left is 4,200 − 200 used = 4,000 s, and ORDEN_OFFGNIP is left pending.
    ASSERT_TRUE(SesionCuenta::actualizar_sesion_tiempo(sala, cuentas, QStringLiteral("ANA"), 4200));
    EXPECT_EQ(p->credito_segundos, 4200);
    EXPECT_EQ(p->segundos_concedidos, 4200);
    EXPECT_EQ(p->tiempo_ms, 4000 * 1000);
    EXPECT_EQ(p->orden_pendiente(), ORDEN_OFFGNIP);
}

TEST_F(SesionTest, AnyKindIsToldButOnlyACountdownIsExtended)
{
    cuenta("CERO", "0", 0);
    TTareaCliente *p = uso("cero", "0", 0, 0);
    p->tiempo_ms = 50000;
    // A use of kind "0" still gets the pending order but keeps its tiempo_ms and granted seconds.
    // A login with no use returns false.
    ASSERT_TRUE(SesionCuenta::actualizar_sesion_tiempo(sala, cuentas, QStringLiteral("CERO"), 3600));
    EXPECT_EQ(p->tiempo_ms, 50000);
    EXPECT_EQ(p->segundos_concedidos, 0);
    EXPECT_EQ(p->orden_pendiente(), ORDEN_OFFGNIP);
    EXPECT_FALSE(SesionCuenta::actualizar_sesion_tiempo(sala, cuentas, QStringLiteral("NADIE"), 10));
}

TEST_F(SesionTest, TheCreditFollowsTheSaleEvenWhenTheLimitsRefuse)
{
    // A monthly limit of one minute, already used: the login check refuses now.
    ASSERT_TRUE(bd.sql("INSERT INTO limites (ID, cod, des, lim_men, lim_sem, act_lim_dia) VALUES (1, 'L', 'L', 1, 0, 0)"));
    cuenta("LIM", "2", 600);
    ASSERT_TRUE(bd.sql("UPDATE cuentas SET ID_LIMITE = 1 WHERE Login = 'LIM'"));
    // Records 120 s of use against a one-minute monthly limit, so the limits refuse the account.
    // The lists are reloaded before the sale.
    ASSERT_TRUE(cuentas.Update_Mov_Ti_Cuenta(QStringLiteral("LIM"), QStringLiteral("uso"), 120, 0, 0, false, true));
    ASSERT_TRUE(cuentas.cargar_listas());
    TTareaCliente *p = uso("lim", "2", 600, 200);
    // The credit follows the sale to 4,200, but granted stays at 600 and time left at 400 s,
    // because the limits refused the extension.
    ASSERT_TRUE(SesionCuenta::actualizar_sesion_tiempo(sala, cuentas, QStringLiteral("LIM"), 4200));
    EXPECT_EQ(p->credito_segundos, 4200);
    EXPECT_EQ(p->segundos_concedidos, 600);
    EXPECT_EQ(p->tiempo_ms, 400 * 1000);
}

TEST_F(SesionTest, APartlyChargedUseIsNeitherChargedTwiceNorRefunded)
{
    // 600 granted; a deactivation charged 100 of the 150 used: 500 stored. 1,000 more sold.
    cuenta("PAR", "2", 1500);
    TTareaCliente *p = uso("PAR", "2", 600, 150, 100);
    // The credit becomes 1,500 + 100 charged = 1,600.
    ASSERT_TRUE(SesionCuenta::actualizar_sesion_tiempo(sala, cuentas, QStringLiteral("PAR"), 1500));
    // The end charges from credit less what was charged: 1,600 - 100 = 1,500, the stored one.
    EXPECT_EQ(p->credito_segundos - p->segundos_cobrados, 1500);
    // What is left to use is the stored credit less the 50 not yet charged.
    EXPECT_EQ(p->tiempo_ms / 1000, 1450);
}

// A balance beyond 596 hours (the most 32 bits of milliseconds hold) extends the use in full.
TEST_F(SesionTest, ALongUseKeepsItsMilliseconds)
{
    cuenta("LARGA", "2", 600);
    TTareaCliente *p = uso("larga", "2", 600, 200);
    // 2,880,000 s is 2,879,800,000 ms of time left, more than 32 bits hold, which is why the
    // expectation multiplies in qint64.
    ASSERT_TRUE(SesionCuenta::actualizar_sesion_tiempo(sala, cuentas, QStringLiteral("LARGA"), 2880000));
    EXPECT_EQ(p->segundos_concedidos, 2880000);
    EXPECT_EQ(p->tiempo_ms, qint64(2880000 - 200) * 1000);
}

// A sale to an account in use writes, in its one transaction, the balance, its journal row and
// the station's row with the use's new credit; when the station's row is refused, nothing of it
// is written and the use keeps what it had.
TEST_F(SesionTest, ASaleWritesTheStationsRowInItsTransaction)
{
    cuenta("ANA", "2", 600);
    TTareaCliente *p = uso("ana", "2", 600, 200);
    p->credito_copias = 5;
    ASSERT_TRUE(bd.sql("INSERT INTO puestos (npuesto, ip) VALUES (?, '127.0.0.3')", {p->num_puesto}));
    // Reads from the single puestos row, the one inserted above for this station.
    auto fila = [this](const char *columna) {
        return bd.valor(QStringLiteral("SELECT %1 FROM puestos").arg(QLatin1String(columna)).toUtf8().constData()).toLongLong();
    };
    QString error;
    // In one transaction this writes the balance 4,200, its journal row, and the station row with
    // credit and seg_prepago at 4,200 and tiempo 4,000, the seconds left.
    VentaCredito::Resultado r = SesionCuenta::vender_tiempo(&sala, bd.datos, cuentas, QStringLiteral("ANA"),
                                                            QStringLiteral("Hora"), 1, 60, &error);
    ASSERT_EQ(r.rechazo, VentaCredito::Rechazo::Ninguno) << error.toStdString();
    EXPECT_EQ(columna("BonoTiempo", "ANA"), 4200);
    EXPECT_EQ(p->credito_segundos, 4200);
    EXPECT_EQ(p->orden_pendiente(), ORDEN_OFFGNIP);
    EXPECT_EQ(fila("CreditoTiempo"), 4200);
    EXPECT_EQ(fila("seg_prepago"), 4200);
    EXPECT_EQ(fila("tiempo"), 4000);
    // The use's print credit becomes the stored balance, 10, from 0 + 1 × 10, not the 5 it held
    // plus 10.
    r = SesionCuenta::vender_copias(&sala, bd.datos, cuentas, QStringLiteral("ANA"), QStringLiteral("Diez"), 1, 10, &error);
    ASSERT_EQ(r.rechazo, VentaCredito::Rechazo::Ninguno) << error.toStdString();
    EXPECT_EQ(p->credito_copias, 10);
    EXPECT_EQ(fila("CreditoImpresion"), 10);

    // With station-row updates aborted, both sales are refused as BaseDatos. Balances, journal
    // count and the in-memory use stay as they were, and no transaction is left open.
    ASSERT_TRUE(bd.sql("CREATE TRIGGER sin_fila BEFORE UPDATE ON puestos BEGIN SELECT RAISE(ABORT, 'no'); END"));
    const int movimientos = bd.valor("SELECT count(*) FROM movcuentas").toInt();
    error.clear();
    r = SesionCuenta::vender_tiempo(&sala, bd.datos, cuentas, QStringLiteral("ANA"), QStringLiteral("Hora"), 1, 60, &error);
    EXPECT_EQ(r.rechazo, VentaCredito::Rechazo::BaseDatos);
    EXPECT_FALSE(error.isEmpty());
    r = SesionCuenta::vender_copias(&sala, bd.datos, cuentas, QStringLiteral("ANA"), QStringLiteral("Diez"), 1, 10);
    EXPECT_EQ(r.rechazo, VentaCredito::Rechazo::BaseDatos);
    EXPECT_EQ(columna("BonoTiempo", "ANA"), 4200);
    EXPECT_EQ(columna("BonoCopias", "ANA"), 10);
    EXPECT_EQ(bd.valor("SELECT count(*) FROM movcuentas").toInt(), movimientos);
    EXPECT_EQ(p->credito_segundos, 4200);
    EXPECT_EQ(p->segundos_concedidos, 4200);
    EXPECT_EQ(p->credito_copias, 10);
    EXPECT_FALSE(bd.db().inTransaction());
}

TEST_F(SesionTest, PrintCreditOfTheUseBecomesTheBalanceWithNoCommand)
{
    TTareaCliente *p = uso("Bea", "0", 0, 0);
    // The print credit becomes the 15 passed, and the pending order is ORDEN_PING, not the
    // ORDEN_OFFGNIP that a time update leaves.
    ASSERT_TRUE(SesionCuenta::actualizar_sesion_copias(sala, QStringLiteral("BEA"), 15));
    EXPECT_EQ(p->credito_copias, 15);
    EXPECT_EQ(p->orden_pendiente(), ORDEN_PING);
}

} // namespace
