// The end of a use is charged exactly once, whatever comes between the end and the next tick
// and whenever the console dies: the charge and the station's row are written together, and
// an action or a message that would overwrite the saved state of a use that has just ended
// first lets the supervision account for it.
#include "ProgramFolderFixture.h"

#include "AccionesPuesto.h"
#include "Clock.h"
#include "ConsolaSala.h"
#include "Protocolo.h"
#include "LoginPuesto.h"
#include "ManejadorPuesto.h"
#include "RegistroPuestos.h"
#include "Sala.h"
#include "Supervision.h"
#include "TextosConsola.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Umdatos.h"

#include <algorithm>
#include <QCoreApplication>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

namespace {

class FinDeUso : public ::testing::Test
{
protected:
    // The station workers' timers want an application object.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char nombre[] = "test_fin_de_uso";
        static char *argv[] = {nombre, nullptr};
        static QCoreApplication app(argc, argv);
    }

    void SetUp() override
    {
        folder.makeDatabase();
        ASSERT_EQ(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        ASSERT_TRUE(sql("INSERT INTO puestos (npuesto, ip) VALUES (1, '10.0.0.1')"));
        ASSERT_TRUE(sql("INSERT INTO cuentas (Login, Pass, Tipo, BonoTiempo) VALUES ('ana', 'uno', '2', 3600)"));
        Clock::set(&reloj);
        arrancar();
    }
    void TearDown() override
    {
        consola.reset();
        Clock::set(nullptr);
    }

    // The station side as the console starts it, from the database; the test runs the ticks.
    void arrancar()
    {
        consola.reset();
        consola = std::make_unique<TConsolaSala>(datos);
        QObject::connect(consola.get(), &TConsolaSala::error, [this](const QString &e) { errores << e; });
        TConsolaSala::Arranque arranque = TConsolaSala::Arranque::local();
        arranque.operador = QStringLiteral("ADMIN");
        QString error;
        ASSERT_TRUE(consola->arrancar(arranque, &error)) << error.toStdString();
        sala = &consola->sala();
        supervision = &consola->supervision();
        acciones = &consola->acciones();
        p = sala->lista_puestos.buscar(1);
    }

    bool sql(const char *texto) { return datos.db().exec(QString::fromUtf8(texto)); }
    int entero(const char *texto) { return datos.db().scalar(QString::fromUtf8(texto)).toInt(); }

    void tick(int segundos = 1)
    {
        reloj.advance(qint64(segundos) * 1000);
        supervision->TimerPuestosTimer();
        // Errors reach the operator once the tick has returned.
        QCoreApplication::sendPostedEvents(consola.get(), QEvent::MetaCall);
    }

    // ana logs in for 600 s and uses 200 of them.
    void usar()
    {
        p->estado_puesto = PREPAGO;
        p->cuenta_sesion = QStringLiteral("ana");
        p->tipo_cuenta = QStringLiteral("2");
        p->credito_segundos = 3600;
        p->segundos_concedidos = 600;
        sala->agregar_cuenta_activa(p->cuenta_sesion);
        tick();
        tick(200);
    }

    void cobrado_una_vez(int segundos)
    {
        EXPECT_EQ(entero("SELECT count(*) FROM movcuentas"), 1);
        EXPECT_EQ(entero("SELECT SALDOTI_MOV_BONO FROM movcuentas"), segundos);
        EXPECT_EQ(entero("SELECT BonoTiempo FROM cuentas"), 3600 - segundos);
        EXPECT_FALSE(sala->cuenta_activa(QStringLiteral("ana")));
    }

    ProgramFolderFixture folder;
    TDatos datos;
    ManualClock reloj;
    std::unique_ptr<TConsolaSala> consola;
    TSala *sala = nullptr;
    TSupervision *supervision = nullptr;
    TAccionesPuesto *acciones = nullptr;
    TTareaCliente *p = nullptr;
    QStringList errores;
};

// The console dies right after the tick that charged the end: its row no longer holds the use.
TEST_F(FinDeUso, TheRowIsClearedWithTheChargeSoARestartChargesNothingMore)
{
    usar();
    QString error;
    ASSERT_TRUE(consola->registro().guardar_puestos(&error));
    p->estado_puesto = LIBRE;
    tick();
    cobrado_una_vez(200);
    EXPECT_EQ(entero("SELECT estado FROM puestos"), 11);
    EXPECT_EQ(datos.db().scalar(QStringLiteral("SELECT cuenta FROM puestos")).toString(), QString());

    arrancar();
    EXPECT_EQ(p->estado_puesto, LIBRE);
    EXPECT_TRUE(p->cuenta_sesion.isEmpty());
    tick(600);
    cobrado_una_vez(200);
    EXPECT_TRUE(errores.isEmpty());
}

// A deactivation charges at once; its row records what it charged, so a restart and the end
// of the use charge only the rest.
TEST_F(FinDeUso, ADeactivationChargeIsRecordedInTheRowAtOnce)
{
    usar();
    ASSERT_EQ(acciones->recoger(TAccionesPuesto::Accion::Desactivar, {0}), 1);
    acciones->desactivar_puestos();
    EXPECT_EQ(entero("SELECT SALDOTI_MOV_BONO FROM movcuentas"), 200);
    EXPECT_EQ(entero("SELECT BonoTiempo FROM cuentas"), 3400);
    EXPECT_TRUE(sala->cuenta_activa(QStringLiteral("ana")));   // the use goes on
    EXPECT_EQ(entero("SELECT segundos_cobrados FROM puestos"), 200);
    EXPECT_EQ(entero("SELECT estado FROM puestos"), 34);

    arrancar();
    ASSERT_EQ(acciones->recoger(TAccionesPuesto::Accion::Activar, {0}), 1);
    acciones->activar_puestos();
    tick(100);
    p->estado_puesto = LIBRE;
    tick();
    EXPECT_EQ(entero("SELECT count(*) FROM movcuentas"), 2);
    EXPECT_EQ(entero("SELECT sum(SALDOTI_MOV_BONO) FROM movcuentas"), 300);
    EXPECT_EQ(entero("SELECT BonoTiempo FROM cuentas"), 3300);
    EXPECT_FALSE(sala->cuenta_activa(QStringLiteral("ana")));
}

// Between the end of a use and the tick that charges it, the operator acts on the station or
// the station enters administrator mode: the use is charged first, once, and the action then
// finds a free station.
TEST_F(FinDeUso, AnActionOnAUseThatHasJustEndedChargesItFirst)
{
    struct Caso {
        const char *nombre;
        std::function<void()> hacer;
        quint8 estado;
        quint8 guardado;
    };
    const Caso casos[] = {
        {"open", [this] {
             ASSERT_EQ(acciones->recoger(TAccionesPuesto::Accion::Abrir, {0}), 1);
             acciones->puestos_accion[0].segundos = 300;
             acciones->abrir_puestos(1);
         }, PREPAGO, LIBRE},
        {"deactivate", [this] {
             ASSERT_EQ(acciones->recoger(TAccionesPuesto::Accion::Desactivar, {0}), 1);
             acciones->desactivar_puestos();
         }, DESACTIVADO, LIBRE},
        {"administrator mode", [this] {
             ASSERT_EQ(acciones->recoger(TAccionesPuesto::Accion::AbrirAdministrador, {0}), 1);
             acciones->abrir_administrador();
         }, ADM, LIBRE},
        {"ADM from the station", [this] {
             p->carga_recibida = QStringLiteral("ADM");
             ASSERT_TRUE(consola->manejador().procesar_respuesta(*p));
         }, ADM, LIBRE},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(sql("DELETE FROM movcuentas"));
        ASSERT_TRUE(sql("UPDATE cuentas SET BonoTiempo = 3600"));
        ASSERT_TRUE(sql("UPDATE puestos SET estado = 11, cuenta = '', tiempo = 0, seg_prepago = 0"));
        arrancar();
        usar();
        p->estado_puesto = LIBRE;   // CLINO, or the operator's close
        c.hacer();
        EXPECT_EQ(p->estado_puesto, c.estado);
        EXPECT_EQ(p->estado_guardado, c.guardado);
        EXPECT_TRUE(p->cuenta_sesion.isEmpty());
        cobrado_una_vez(200);
        tick();
        tick();
        cobrado_una_vez(200);
    }
    EXPECT_TRUE(errores.isEmpty()) << errores.join(QLatin1Char('\n')).toStdString();
}

// A charge whose transaction cannot be committed (another reader holds the file) writes
// nothing: the row and the record keep the use, and a later tick ends and charges it once.
TEST_F(FinDeUso, AChargeWhoseCommitFailsIsWrittenOnceLater)
{
    usar();
    QString error;
    ASSERT_TRUE(TRegistroPuestos(*sala, datos).guardar_puestos(&error));
    {
        Database lector;
        ASSERT_EQ(lector.open(datos.ruta(), QString()), Database::OpenResult::Ok);
        Statement abierta = lector.query(QStringLiteral("SELECT Login FROM cuentas"));
        ASSERT_TRUE(abierta.next());
        p->estado_puesto = LIBRE;
        tick();
        EXPECT_EQ(supervision->cargos_pendientes(), 0);
        EXPECT_TRUE(sala->cuenta_activa(QStringLiteral("ana")));
        EXPECT_EQ(p->cuenta_sesion, QStringLiteral("ana"));
        // Told once, in the console's language: the file is held by another program.
        EXPECT_EQ(errores, QStringList{texto_principal("BDOcupada")}) << errores.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(entero("SELECT count(*) FROM movcuentas"), 0);
    EXPECT_EQ(datos.db().scalar(QStringLiteral("SELECT cuenta FROM puestos")).toString(), QStringLiteral("ana"));
    tick();
    cobrado_una_vez(200);
    EXPECT_EQ(datos.db().scalar(QStringLiteral("SELECT cuenta FROM puestos")).toString(), QString());
    tick();
    cobrado_una_vez(200);
}

// Closing time: every station's use ends in the same second. The tick charges them all in its
// one transaction; when the database refuses one of them, the others are charged all the same,
// each once, and the refused one is charged once when the database takes it.
TEST_F(FinDeUso, EveryUseEndingInOneTickIsChargedInOneTransaction)
{
    constexpr int kPuestos = 60;
    for (int n = 2; n <= kPuestos; ++n) {
        ASSERT_TRUE(datos.db().exec(QStringLiteral("INSERT INTO puestos (npuesto, ip) VALUES (?, ?)"),
                                    {n, QStringLiteral("10.0.0.%1").arg(n)}));
    }
    for (int n = 1; n <= kPuestos; ++n) {
        ASSERT_TRUE(datos.db().exec(QStringLiteral("INSERT INTO cuentas (Login, Pass, Tipo, BonoTiempo) VALUES (?, 'x', '2', 3600)"),
                                    {QStringLiteral("c%1").arg(n)}));
    }
    // Station 7's charge is refused until the trigger goes.
    ASSERT_TRUE(sql("CREATE TRIGGER rechazo BEFORE INSERT ON movcuentas WHEN NEW.CUENTA = 'c7' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    arrancar();
    auto bloqueo = sala->lista_puestos.bloquear();
    ASSERT_EQ(bloqueo.puestos().size(), kPuestos);
    for (TTareaCliente *q : bloqueo) {
        q->cuenta_sesion = QStringLiteral("c%1").arg(q->num_puesto);
        q->tipo_cuenta = QStringLiteral("2");
        q->credito_segundos = 3600;
        q->segundos_concedidos = 600;
        q->abrir_uso(PREPAGO);
        sala->agregar_cuenta_activa(q->cuenta_sesion);
    }
    tick();
    tick(100);
    for (TTareaCliente *q : bloqueo) {
        q->carga_recibida = QStringLiteral("CLINO\t");
        ASSERT_TRUE(consola->manejador().procesar_respuesta(*q));
    }
    int commits = 0;
    sqlite3_commit_hook(datos.db().handle(), [](void *n) { ++*static_cast<int *>(n); return 0; }, &commits);
    tick();
    sqlite3_commit_hook(datos.db().handle(), nullptr, nullptr);
    EXPECT_EQ(commits, 1);
    auto cobrados = [this](const QString &login) {
        return datos.db().scalar(QStringLiteral("SELECT count(*) FROM movcuentas WHERE CUENTA = ?"), {login}).toInt();
    };
    auto comprobar = [&](bool septimo) {
        EXPECT_EQ(entero("SELECT count(*) FROM movcuentas"), septimo ? kPuestos : kPuestos - 1);
        for (TTareaCliente *q : bloqueo) {
            const bool cobrado = septimo || q->num_puesto != 7;
            EXPECT_EQ(cobrados(QStringLiteral("c%1").arg(q->num_puesto)), cobrado ? 1 : 0) << q->num_puesto;
            EXPECT_EQ(q->estado_guardado, cobrado ? LIBRE : PREPAGO) << q->num_puesto;
            EXPECT_EQ(sala->cuenta_activa(QStringLiteral("c%1").arg(q->num_puesto)), !cobrado) << q->num_puesto;
        }
        EXPECT_EQ(entero("SELECT count(*) FROM puestos WHERE cuenta <> ''"), septimo ? 0 : 1);
    };
    comprobar(false);
    tick();
    comprobar(false);
    ASSERT_TRUE(sql("DROP TRIGGER rechazo"));
    tick();
    comprobar(true);
    tick();
    comprobar(true);
    EXPECT_EQ(entero("SELECT sum(SALDOTI_MOV_BONO) FROM movcuentas"), kPuestos * 100);
}

} // namespace
