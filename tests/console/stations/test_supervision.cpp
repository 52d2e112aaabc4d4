#include "ProgramFolderFixture.h"
#include "QtPrinters.h"

#include "Clock.h"
#include "DatabaseWork.h"
#include "LoginPuesto.h"
#include "ManejadorPuesto.h"
#include "RegistroPuestos.h"
#include "Sala.h"
#include "Supervision.h"
#include "URegistroActividad.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Umdatos.h"
#include "TextosConsola.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class SupervisionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.makeDatabase();
        ASSERT_EQ(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        ASSERT_TRUE(datos.db().exec(QStringLiteral("UPDATE opciones SET alarmaprepago = 300")));
        ASSERT_TRUE(datos.db().exec(QStringLiteral(
            "INSERT INTO puestos (npuesto, ip) VALUES (3, '127.0.0.3')")));
        ASSERT_TRUE(datos.db().exec(QStringLiteral(
            "INSERT INTO cuentas (Login, Tipo, BonoTiempo) VALUES ('ana', '2', 3600), ('luis', '0', 50), "
            "('eva', '1', 0)")));
        Clock::set(&clock);
        sala.operador = QStringLiteral("ADMIN");
        QString error;
        p = registro.crear_puesto(3, false, &error);
        ASSERT_NE(p, nullptr) << error.toStdString();
        QObject::connect(&supervision, &TSupervision::error, [this](const QString &e) { errores << e; });
    }
    void TearDown() override { Clock::set(nullptr); }

    void segundos(double s)
    {
        clock.advance(qint64(s * 1000));
        supervision.TimerPuestosTimer();
    }

    // A use as the actions and the login check leave it; the next tick starts it.
    void abrir(quint8 estado, qint32 concedidos = 0, const QString &cuenta = {}, const QString &tipo = {},
               qint32 credito = 0)
    {
        p->estado_puesto = estado;
        p->segundos_concedidos = concedidos;
        p->cuenta_sesion = cuenta;
        p->tipo_cuenta = tipo;
        p->credito_segundos = credito;
        if (!cuenta.isEmpty())
            sala.agregar_cuenta_activa(cuenta);
        supervision.TimerPuestosTimer();
    }

    QStringList log()
    {
        QStringList lineas;
        QString error;
        const QString f = RegistroActividad::fichero_del_dia(clock.today());
        if (QFile::exists(f)) {
            EXPECT_TRUE(RegistroActividad::leer_registro(f, &lineas, &error)) << error.toStdString();
        }
        return lineas;
    }

    QVariantList movimiento()
    {
        Statement q = datos.db().query(QStringLiteral(
            "SELECT CUENTA, CONCEPTO, SALDOTI_ANT_BONO, SALDOTI_MOV_BONO, SALDOTI_FIN_BONO, "
            "SALDOTI_MOV, CONTA, TIPOMOV FROM movcuentas ORDER BY ID DESC"));
        QVariantList row;
        if (q.next()) {
            for (int i = 0; i < q.columnCount(); ++i)
                row << q.value(i);
        }
        return row;
    }

    int credito(const char *login)
    {
        return datos.db().scalar(QStringLiteral("SELECT BonoTiempo FROM cuentas WHERE Login = ?"),
                                 {QLatin1String(login)}).toInt();
    }

    int movimientos() { return datos.db().scalar(QStringLiteral("SELECT count(*) FROM movcuentas")).toInt(); }

    // The moment the running uses were last written as counted up to.
    qint64 vivo_hasta()
    {
        return datos.db().scalar(QStringLiteral("SELECT vivo_hasta FROM supervision WHERE ID = 1")).toLongLong();
    }

    ProgramFolderFixture folder;
    TDatos datos;
    ManualClock clock{QDateTime(QDate(2026, 12, 12), QTime(10, 0))};
    TSala sala;
    TRegistroPuestos registro{sala, datos};
    TCuentas cuentas{datos};
    TSupervision supervision{sala, datos, cuentas};
    TLoginPuesto login{sala, datos, cuentas};
    TManejadorPuesto manejador{sala, login, supervision};
    TTareaCliente *p = nullptr;
    QStringList errores;
};

} // namespace

TEST_F(SupervisionTest, PrepaidUseWithoutAccountLogsTheGrantedTime)
{
    abrir(PREPAGO, 600);
    EXPECT_EQ(p->tiempo_ms, 600000);
    segundos(240);
    EXPECT_EQ(p->tiempo_ms, 360000);
    p->estado_puesto = LIBRE;   // the operator closes it
    segundos(1);
    const QStringList f = RegistroActividad::campos(log().value(0));
    ASSERT_EQ(f.size(), 9);
    EXPECT_EQ(f[1], QStringLiteral("3"));
    EXPECT_EQ(f[2], QStringLiteral("1"));
    EXPECT_EQ(f[3], QString());
    EXPECT_EQ(f[4], QStringLiteral("PREPAGO"));
    EXPECT_EQ(f[5], QStringLiteral("600"));
    EXPECT_EQ(f[8], QStringLiteral("ADMIN"));
    EXPECT_EQ(movimientos(), 0);
    EXPECT_EQ(p->estado_guardado, LIBRE);
    EXPECT_EQ(p->credito_copias, -1);
}

TEST_F(SupervisionTest, ChargingTable)
{
    const struct {
        const char *cuenta;
        const char *tipo;
        quint8 estado;
        qint32 concedidos;
        double usados;
        qint32 creditoLogin;
        const char *concepto;
        qint64 ant, mov, fin;
        const char *saldoTexto;
        int creditoDespues;
        const char *logModo;
        const char *logNumero;
    } cases[] = {
        {"ana", "2", PREPAGO, 600, 360, 3600, "PUESTO 3  0:06:00", 3600, 360, 3240, "-0:06:00", 3240, "PREPAGO", "360"},
        {"luis", "0", OCUPADO, 0, 3909, 0, "PUESTO 3  1:05:09", -1, 3909, -1, "-1:05:09", 50, "CONTADOR", "3909"},
        {"eva", "1", PREPAGO, 1200, 60, 0, "PUESTO 3  0:01:00", -1, 60, -1, "-0:01:00", 0, "PREPAGO", "60"},
    };
    for (const auto &c : cases) {
        const QString cuenta = QLatin1String(c.cuenta);
        abrir(c.estado, c.concedidos, cuenta, QLatin1String(c.tipo), c.creditoLogin);
        segundos(c.usados);
        p->estado_puesto = LIBRE;
        segundos(0.5);
        const QVariantList m = movimiento();
        ASSERT_EQ(m.size(), 8) << c.cuenta;
        EXPECT_EQ(m[0].toString(), cuenta);
        EXPECT_EQ(m[1].toString(), QLatin1String(c.concepto));
        EXPECT_EQ(m[2].toLongLong(), c.ant) << c.cuenta;
        EXPECT_EQ(m[3].toLongLong(), c.mov) << c.cuenta;
        EXPECT_EQ(m[4].toLongLong(), c.fin) << c.cuenta;
        EXPECT_EQ(m[5].toString(), QLatin1String(c.saldoTexto)) << c.cuenta;
        EXPECT_EQ(m[6].toInt(), 0);
        EXPECT_EQ(m[7].toInt(), 0);
        EXPECT_EQ(credito(c.cuenta), c.creditoDespues) << c.cuenta;
        const QStringList f = RegistroActividad::campos(log().last());
        EXPECT_EQ(f[3], cuenta);
        EXPECT_EQ(f[4], QLatin1String(c.logModo));
        EXPECT_EQ(f[5], QLatin1String(c.logNumero));
        EXPECT_FALSE(sala.cuenta_activa(cuenta));
        EXPECT_TRUE(p->cuenta_sesion.isEmpty());
    }
}

TEST_F(SupervisionTest, AlarmBelowTheThresholdOnly)
{
    abrir(PREPAGO, 301);
    segundos(1);
    EXPECT_EQ(p->tiempo_ms, 300000);
    EXPECT_FALSE(p->aviso_tiempo);
    segundos(0.1);
    EXPECT_TRUE(p->aviso_tiempo);
}

TEST_F(SupervisionTest, PrepaidTimeRunsOutThenEndsThenCharges)
{
    abrir(PREPAGO, 600, QStringLiteral("ana"), QStringLiteral("2"), 3600);
    segundos(599.6);
    EXPECT_EQ(p->tiempo_ms, 400);
    segundos(1);
    EXPECT_LT(p->tiempo_ms, 0);
    EXPECT_EQ(p->estado_puesto, PREPAGO);
    segundos(1);
    EXPECT_EQ(p->estado_puesto, LIBRE);
    EXPECT_EQ(movimientos(), 0);
    segundos(1);
    EXPECT_EQ(movimientos(), 1);
    EXPECT_EQ(credito("ana"), 3000);
}

TEST_F(SupervisionTest, StoppedCounterResumesByItself)
{
    abrir(OCUPADO);
    segundos(10);
    ASSERT_TRUE(p->detener_contador(60000));   // the stop action
    segundos(30);
    EXPECT_EQ(p->estado_puesto, DETENIDO);
    EXPECT_EQ(p->tiempo_ms, 10000);
    segundos(30);
    EXPECT_EQ(p->estado_puesto, OCUPADO);
    EXPECT_EQ(p->reanudar_en_ms, -1);
    const QStringList f = RegistroActividad::campos(log().last());
    EXPECT_EQ(f[2], QStringLiteral("3"));
    EXPECT_EQ(f[4], QStringLiteral("CONTADOR"));
}

TEST_F(SupervisionTest, AdministratorModeDoesNotCount)
{
    abrir(PREPAGO, 600);
    segundos(60);
    p->carga_recibida = QStringLiteral("ADM");
    manejador.procesar_respuesta(*p);
    segundos(600);
    p->carga_recibida = QStringLiteral("FINADM");
    manejador.procesar_respuesta(*p);
    segundos(1);
    EXPECT_EQ(p->estado_puesto, PREPAGO);
    EXPECT_EQ(p->tiempo_ms, 539000);
}

TEST_F(SupervisionTest, RestoredUseDoesNotCountTheDowntime)
{
    abrir(OCUPADO);
    segundos(100);
    QString error;
    ASSERT_TRUE(registro.guardar_puestos(&error));
    clock.advance(600000);   // the console is down for ten minutes
    TSala otra;
    TRegistroPuestos reinicio(otra, datos);
    TTareaCliente *q = reinicio.crear_puesto(3, false, &error);
    ASSERT_NE(q, nullptr);
    TSupervision tras(otra, datos, cuentas);
    clock.advance(1000);
    tras.TimerPuestosTimer();
    EXPECT_EQ(q->tiempo_ms, 100000);
    clock.advance(1000);
    tras.TimerPuestosTimer();
    EXPECT_EQ(q->tiempo_ms, 101000);
}

// The console dies 30 s after the last save of a counted use and of a prepaid one: the restart
// counts each of them up to the last tick, not from its row's last save.
TEST_F(SupervisionTest, ARestartCountsARunningUseUpToTheLastTick)
{
    ASSERT_TRUE(datos.db().exec(QStringLiteral("INSERT INTO puestos (npuesto, ip) VALUES (4, '127.0.0.4')")));
    QString error;
    TTareaCliente *q = registro.crear_puesto(4, false, &error);
    ASSERT_NE(q, nullptr);
    q->estado_puesto = PREPAGO;
    q->segundos_concedidos = 600;
    abrir(OCUPADO);
    segundos(100.3);
    ASSERT_TRUE(registro.guardar_puestos(&error)) << error.toStdString();
    segundos(29.9);
    EXPECT_EQ(p->tiempo_ms, 130200);
    EXPECT_EQ(q->tiempo_ms, 600000 - 130200);
    clock.advance(600000);   // the console is down for ten minutes
    TSala otra;
    ASSERT_TRUE(TRegistroPuestos(otra, datos).cargar_puestos(false, &error)) << error.toStdString();
    EXPECT_EQ(otra.lista_puestos.buscar(3)->tiempo_ms, 130200);
    EXPECT_EQ(otra.lista_puestos.buscar(4)->tiempo_ms, 600000 - 130200);
}

// A refused charge writes nothing of the end of the use: the station keeps the use (no new
// login takes it) and every tick tries the end again, until it is written once.
TEST_F(SupervisionTest, ARefusedChargeKeepsTheUseUntilItIsWrittenOnce)
{
    ASSERT_TRUE(datos.db().exec(QStringLiteral(
        "CREATE TRIGGER lleno BEFORE INSERT ON movcuentas BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    int recuperaciones = 0;
    QObject::connect(&supervision, &TSupervision::recuperado, [&] { ++recuperaciones; });
    abrir(PREPAGO, 600, QStringLiteral("ana"), QStringLiteral("2"), 3600);
    segundos(100);
    p->estado_puesto = LIBRE;
    for (int i = 0; i < 5; ++i)
        segundos(1);
    EXPECT_EQ(supervision.cargos_pendientes(), 0);
    // Each try reports the same error (the station side shows it once) and nothing recovers.
    EXPECT_EQ(errores.size(), 5);
    EXPECT_EQ(QSet<QString>(errores.cbegin(), errores.cend()).size(), 1);
    EXPECT_EQ(recuperaciones, 0);
    EXPECT_TRUE(errores.value(0).startsWith(texto_principal("NoCierraUso").arg(p->num_puesto).arg(QString())))
        << errores.value(0).toStdString();
    EXPECT_EQ(credito("ana"), 3600);   // neither the credit nor the journal row
    EXPECT_EQ(movimientos(), 0);
    EXPECT_TRUE(sala.cuenta_activa(QStringLiteral("ana")));
    EXPECT_EQ(p->cuenta_sesion, QStringLiteral("ana"));
    EXPECT_EQ(p->estado_guardado, PREPAGO);
    EXPECT_FALSE(datos.db().inTransaction());
    EXPECT_TRUE(log().isEmpty());   // the end's log line waits for its charge
    ASSERT_TRUE(datos.db().exec(QStringLiteral("DROP TRIGGER lleno")));
    segundos(1);
    segundos(1);
    EXPECT_EQ(recuperaciones, 1);
    EXPECT_EQ(errores.size(), 5);
    EXPECT_EQ(movimientos(), 1);
    EXPECT_EQ(credito("ana"), 3500);
    EXPECT_FALSE(sala.cuenta_activa(QStringLiteral("ana")));
    EXPECT_TRUE(p->cuenta_sesion.isEmpty());
    EXPECT_EQ(p->estado_guardado, LIBRE);
    const QStringList lineas = log();
    ASSERT_EQ(lineas.size(), 1);
    const QStringList f = RegistroActividad::campos(lineas.at(0));
    EXPECT_EQ(f.value(3), QStringLiteral("ana"));
    EXPECT_EQ(f.value(5), QStringLiteral("100"));
}

// Another program holds the database's write lock (BEGIN IMMEDIATE on a second connection)
// while a use runs and ends: no tick waits for it (the data layer counts every wait), each tick
// tells the lock by one text and writes nothing, and once the lock is gone the next tick writes
// the end, its charge and its log line, exactly once.
TEST_F(SupervisionTest, AnotherProgramsWriteLockMakesNoTickWaitAndLosesNothing)
{
    abrir(PREPAGO, 600, QStringLiteral("ana"), QStringLiteral("2"), 3600);
    segundos(60);
    Database otro;
    ASSERT_EQ(otro.open(folder.databaseFolder() + QStringLiteral("/Orvel.mdb"), QString()), Database::OpenResult::Ok);
    ASSERT_TRUE(otro.exec(QStringLiteral("BEGIN IMMEDIATE")));
    const qint64 esperado = datos.db().busyWaitedMs();
    segundos(1);
    segundos(1);
    manejador.aplicar(*p, Protocolo::Clino{});   // the user leaves
    for (int i = 0; i < 3; ++i)
        segundos(1);
    EXPECT_EQ(datos.db().busyWaitedMs(), esperado);
    EXPECT_EQ(errores.size(), 5);
    for (const QString &e : std::as_const(errores))
        EXPECT_EQ(e, texto_principal("BDOcupada"));
    EXPECT_EQ(movimientos(), 0);
    EXPECT_EQ(credito("ana"), 3600);
    EXPECT_TRUE(log().isEmpty());
    EXPECT_TRUE(sala.cuenta_activa(QStringLiteral("ana")));
    EXPECT_EQ(p->estado_guardado, PREPAGO);
    EXPECT_FALSE(datos.db().inTransaction());

    ASSERT_TRUE(otro.exec(QStringLiteral("ROLLBACK")));
    segundos(1);
    segundos(1);
    EXPECT_EQ(errores.size(), 5);
    EXPECT_EQ(movimientos(), 1);
    EXPECT_EQ(credito("ana"), 3600 - 62);
    EXPECT_FALSE(sala.cuenta_activa(QStringLiteral("ana")));
    EXPECT_EQ(p->estado_guardado, LIBRE);
    EXPECT_EQ(datos.db().scalar(QStringLiteral("SELECT estado FROM puestos WHERE npuesto = 3")).toInt(), 11);
    const QStringList lineas = log();
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_EQ(RegistroActividad::campos(lineas.at(0)).value(5), QStringLiteral("62"));
    EXPECT_EQ(datos.db().busyWaitedMs(), esperado);
}

// While a bulk write runs elsewhere (a reindex on another thread), the ticks write nothing and
// say nothing: the end of a use, its charge and the counted moment wait, the record keeps the
// use, and the first tick after it writes them once.
TEST_F(SupervisionTest, ABulkWriteElsewherePutsTheTicksWritesOffSilently)
{
    abrir(PREPAGO, 600, QStringLiteral("ana"), QStringLiteral("2"), 3600);
    segundos(60);
    const qint64 antes = vivo_hasta();
    ASSERT_GT(antes, 0);
    auto escritura = std::make_unique<BulkWrite>();
    segundos(1);
    manejador.aplicar(*p, Protocolo::Clino{});   // the user leaves
    for (int i = 0; i < 3; ++i)
        segundos(1);
    EXPECT_TRUE(errores.isEmpty()) << errores.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(vivo_hasta(), antes);
    EXPECT_EQ(movimientos(), 0);
    EXPECT_EQ(credito("ana"), 3600);
    EXPECT_TRUE(log().isEmpty());
    EXPECT_TRUE(sala.cuenta_activa(QStringLiteral("ana")));
    EXPECT_EQ(p->estado_guardado, PREPAGO);

    escritura.reset();
    segundos(1);
    segundos(1);
    EXPECT_TRUE(errores.isEmpty());
    EXPECT_EQ(movimientos(), 1);
    EXPECT_EQ(credito("ana"), 3600 - 61);
    EXPECT_FALSE(sala.cuenta_activa(QStringLiteral("ana")));
    EXPECT_EQ(p->estado_guardado, LIBRE);
    EXPECT_EQ(datos.db().scalar(QStringLiteral("SELECT estado FROM puestos WHERE npuesto = 3")).toInt(), 11);
    EXPECT_EQ(log().size(), 1);
}

// A bulk write that lasts puts the saves off for BulkWrite::kMaxDeferMs at most: then each tick
// writes again while it runs. Another one after it waits afresh.
TEST_F(SupervisionTest, ABulkWriteThatLastsPutsTheSavesOffForALimitedTime)
{
    abrir(OCUPADO);
    segundos(1);
    {
        const BulkWrite escritura;
        const qint64 antes = vivo_hasta();
        segundos(1);
        segundos(double(BulkWrite::kMaxDeferMs - 2000) / 1000);
        EXPECT_EQ(vivo_hasta(), antes);
        segundos(1);
        segundos(1);
        EXPECT_EQ(vivo_hasta(), clock.now().toMSecsSinceEpoch());
    }
    segundos(1);
    const BulkWrite otra;
    const qint64 antes = vivo_hasta();
    segundos(1);
    EXPECT_EQ(vivo_hasta(), antes);
    EXPECT_TRUE(errores.isEmpty());
}

// Another connection holds a read: a tick's write fails at once, as for another program's lock,
// and says so; while the console reads in parts on a connection of its own, it waits for the
// part instead, PartedRead::kPartWaitMs at most, and a part that outlasts the wait is no lock of
// another program to tell.
TEST_F(SupervisionTest, ATicksWriteWaitsBrieflyOnlyForTheConsolesOwnReadInParts)
{
    abrir(OCUPADO);
    segundos(1);
    Database otro;
    ASSERT_EQ(otro.open(folder.databaseFolder() + QStringLiteral("/Orvel.mdb"), QString()), Database::OpenResult::Ok);
    ASSERT_TRUE(otro.exec(QStringLiteral("BEGIN")));
    ASSERT_EQ(otro.scalar(QStringLiteral("SELECT count(*) FROM puestos")).toInt(), 1);
    const qint64 antes = vivo_hasta();
    const qint64 esperado = datos.db().busyWaitedMs();
    segundos(1);
    EXPECT_EQ(datos.db().busyWaitedMs(), esperado);
    EXPECT_EQ(errores, QStringList{texto_principal("BDOcupada")});
    errores.clear();
    {
        const PartedRead lectura;
        segundos(1);
        const qint64 espera = datos.db().busyWaitedMs() - esperado;
        EXPECT_GT(espera, 0);
        EXPECT_LE(espera, PartedRead::kPartWaitMs);
        EXPECT_TRUE(errores.isEmpty()) << errores.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(vivo_hasta(), antes);
    ASSERT_TRUE(otro.exec(QStringLiteral("COMMIT")));
    segundos(1);
    EXPECT_EQ(vivo_hasta(), clock.now().toMSecsSinceEpoch());
}

// Times in milliseconds are 64-bit: a grant of 800 hours (beyond the 596 hours that 32 bits of
// milliseconds hold) counts down from 800 hours, is stored and loaded as it is, and its end
// charges the seconds used.
TEST_F(SupervisionTest, UsesAbove596HoursKeepTheirTime)
{
    ASSERT_TRUE(datos.db().exec(QStringLiteral("UPDATE cuentas SET BonoTiempo = 2880000 WHERE Login = 'ana'")));
    abrir(PREPAGO, 2880000, QStringLiteral("ana"), QStringLiteral("2"), 2880000);
    EXPECT_EQ(p->tiempo_ms, qint64(2880000) * 1000);
    segundos(10);
    EXPECT_EQ(p->tiempo_ms, qint64(2879990) * 1000);
    EXPECT_EQ(p->estado_puesto, PREPAGO);
    QString error;
    ASSERT_TRUE(registro.guardar_puestos(&error)) << error.toStdString();
    {
        TSala otra;
        TTareaCliente *q = TRegistroPuestos(otra, datos).crear_puesto(3, false, &error);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->tiempo_ms, qint64(2879990) * 1000);
    }
    p->estado_puesto = LIBRE;
    segundos(1);
    EXPECT_EQ(movimiento()[3].toLongLong(), 10);
    EXPECT_EQ(credito("ana"), 2879990);
}

TEST_F(SupervisionTest, AStationsReportNeverRaisesACredit)
{
    abrir(PREPAGO, 600, QStringLiteral("ana"), QStringLiteral("2"), 3600);
    segundos(10);
    // A card report sets the time to whatever the station says; its end ends the use.
    p->carga_recibida = QStringLiteral("PINGTAR\t900000000\t0");
    manejador.procesar_respuesta(*p);
    p->carga_recibida = QStringLiteral("ACK\t");
    manejador.procesar_respuesta(*p);
    segundos(1);
    EXPECT_EQ(movimientos(), 1);
    EXPECT_EQ(credito("ana"), 3600);
    EXPECT_EQ(movimiento()[3].toInt(), 0);
}

TEST_F(SupervisionTest, ChatTextsAreHandedOn)
{
    QList<QPair<int, QString>> recibidos;
    QObject::connect(&supervision, &TSupervision::mensaje_recibido,
                     [&](int n, const QString &t) { recibidos.append({n, t}); });
    p->chat_entrante = QStringList{QStringLiteral("hola")};
    segundos(1);
    ASSERT_EQ(recibidos.size(), 1);
    EXPECT_EQ(recibidos[0].first, 3);
    EXPECT_EQ(recibidos[0].second, QStringLiteral("hola"));
    EXPECT_TRUE(p->chat_entrante.isEmpty());
}
