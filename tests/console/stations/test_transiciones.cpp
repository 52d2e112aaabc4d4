#include "ConnectedDatabase.h"
#include "QtPrinters.h"

#include "AccionesPuesto.h"
#include "LoginPuesto.h"
#include "ManejadorPuesto.h"
#include "RegistroPuestos.h"
#include "Sala.h"
#include "Supervision.h"
#include "Uclient.h"
#include "Ucuentas.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One station, its operator's actions, its messages and the tick, over a real database.
class Transiciones : public ::testing::Test
{
public:
    // The station's worker is a timer: activation starts it.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char nombre[] = "test_transiciones";
        static char *argv[] = {nombre, nullptr};
        static QCoreApplication app(argc, argv);
    }

    void SetUp() override
    {
        Clock::set(&reloj);
        // Speed only: tens of thousands of short transactions.
        ASSERT_TRUE(bd.sql("PRAGMA synchronous = OFF"));
        ASSERT_TRUE(bd.sql("PRAGMA journal_mode = MEMORY"));
        ASSERT_TRUE(bd.puesto_en_bd(3, QStringLiteral("127.0.0.3")));
        ASSERT_TRUE(bd.cuenta_en_bd(QStringLiteral("luis"), QStringLiteral("dos"), "0", 0));
        sala.operador = QStringLiteral("ADMIN");
        QString error;
        p = TRegistroPuestos(sala, bd.datos).crear_puesto(3, false, &error);
        ASSERT_NE(p, nullptr) << error.toStdString();
        QObject::connect(&supervision, &TSupervision::error, [this](const QString &e) { errores << e; });
        QObject::connect(&login, &TLoginPuesto::error, [this](const QString &e) { errores << e; });
    }
    void TearDown() override { Clock::set(nullptr); }

    void mensaje(const char *carga)
    {
        auto bloqueo = sala.lista_puestos.bloquear();
        p->carga_recibida = QString::fromUtf8(carga);
        manejador.procesar_respuesta(*p);
    }

    // The operator's action on the station, when it applies to its state.
    void accion(TAccionesPuesto::Accion a, const std::function<void()> &aplicar)
    {
        if (acciones.recoger(a, {0}) == 1)
            aplicar();
    }

    void tick(int segundos)
    {
        reloj.advance(qint64(segundos) * 1000);
        supervision.TimerPuestosTimer();
    }

    int cobrado(const char *login)
    {
        return bd.valor("SELECT coalesce(sum(SALDOTI_MOV_BONO), 0) FROM movcuentas WHERE CUENTA = ?",
                        {QLatin1String(login)}).toInt();
    }

    ConnectedDatabase bd{QString()};
    ManualClock reloj{QDateTime(QDate(2026, 12, 16), QTime(10, 0))};
    TSala sala;
    TCuentas cuentas{bd.datos};
    TSupervision supervision{sala, bd.datos, cuentas};
    TAccionesPuesto acciones{sala, supervision};
    TLoginPuesto login{sala, bd.datos, cuentas};
    TManejadorPuesto manejador{sala, login, supervision};
    TTareaCliente *p = nullptr;
    QStringList errores;
    // Deactivations of the sequence that met a running use.
    int cargos_desactivacion = 0;
};

} // namespace

// Whatever the order of deactivation, administrator mode from the station or from the
// operator, a stopped counter, a logout and the operator's close, with none, one or two ticks
// after the login and after each event (none: the use ends before any tick has taken it up),
// the station comes back: after the events plus activate, FINADM and the end of the use, each
// with as many ticks, and one tick more, it is free, its login is free again, and the use was
// charged (0 s is a charge) for the seconds it counted, in exactly one journal row for its end
// and one for each deactivation that met it running.
TEST_F(Transiciones, EverySequenceComesBackToFree)
{
    using A = TAccionesPuesto::Accion;
    const struct {
        const char *nombre;
        std::function<void(Transiciones &)> hacer;
    } eventos[] = {
        {"deactivate", [](Transiciones &t) {
             // A use that a tick has taken up is charged up to now, once.
             if (!t.p->cuenta_sesion.isEmpty() && t.p->estado_puesto != DESACTIVADO
                 && t.p->estado_del_uso() == OCUPADO && t.p->uso_anotado() == OCUPADO)
                 ++t.cargos_desactivacion;
             t.accion(A::Desactivar, [&] { t.acciones.desactivar_puestos(); });
         }},
        {"activate", [](Transiciones &t) { t.accion(A::Activar, [&] { t.acciones.activar_puestos(); }); }},
        {"ADM", [](Transiciones &t) { t.mensaje("ADM"); }},
        {"FINADM", [](Transiciones &t) { t.mensaje("FINADM"); }},
        {"administrator on", [](Transiciones &t) {
             t.accion(A::AbrirAdministrador, [&] { t.acciones.abrir_administrador(); });
         }},
        {"administrator off", [](Transiciones &t) {
             t.accion(A::CerrarAdministrador, [&] { t.acciones.cerrar_administrador(); });
         }},
        {"stop", [](Transiciones &t) { t.accion(A::Detener, [&] { t.acciones.detener_contador(0); }); }},
        {"resume", [](Transiciones &t) { t.accion(A::Reanudar, [&] { t.acciones.reanudar_contador(); }); }},
        {"logout", [](Transiciones &t) { t.mensaje("CLINO\t"); }},
        {"close", [](Transiciones &t) { t.accion(A::Cerrar, [&] { t.acciones.cerrar_puestos(); }); }},
    };
    const int n = int(std::size(eventos));
    int fallos = 0;
    for (int conUso = 0; conUso < 2 && fallos == 0; ++conUso) {
        for (int ticks = 0; ticks <= 2 && fallos == 0; ++ticks) {
            for (int largo = 0; largo <= 4 && fallos == 0; ++largo) {
                int total = 1;
                for (int i = 0; i < largo; ++i)
                    total *= n;
                for (int k = 0; k < total && fallos == 0; ++k) {
                    ASSERT_TRUE(bd.sql("DELETE FROM movcuentas"));
                    QString secuencia = QStringLiteral("%1 tick(s) each: ").arg(ticks)
                                        + (conUso ? QStringLiteral("login") : QStringLiteral("free"));
                    int contados = 0;
                    cargos_desactivacion = 0;
                    // A tick counts ten seconds of a use that an earlier tick has taken up.
                    auto esperar = [&] {
                        for (int i = 0; i < ticks; ++i) {
                            if (p->estado_puesto == OCUPADO && p->estado_guardado == OCUPADO)
                                contados += 10;
                            tick(10);
                        }
                    };
                    if (conUso) {
                        mensaje("CLI\tluis\tdos");
                        ASSERT_EQ(p->estado_puesto, OCUPADO);
                        esperar();
                    }
                    auto paso = [&](int e) {
                        secuencia += QLatin1String(", ") + QLatin1String(eventos[e].nombre);
                        eventos[e].hacer(*this);
                        esperar();
                    };
                    for (int i = 0, c = k; i < largo; ++i, c /= n)
                        paso(c % n);
                    paso(1);   // activate
                    paso(3);   // FINADM
                    paso(8);   // the end of the use
                    tick(1);
                    const bool libre = p->estado_puesto == LIBRE && p->estado_guardado == LIBRE &&
                                       p->cuenta_sesion.isEmpty() && !p->pausado();
                    const int movimientos = bd.valor("SELECT count(*) FROM movcuentas").toInt();
                    EXPECT_TRUE(libre) << qPrintable(secuencia) << ": state " << int(p->estado_puesto)
                                       << " saved " << int(p->estado_guardado);
                    EXPECT_FALSE(sala.cuenta_activa(QStringLiteral("luis"))) << qPrintable(secuencia);
                    EXPECT_EQ(cobrado("luis"), contados) << qPrintable(secuencia);
                    // One movement for the end of the use, one more for each deactivation that
                    // charged it; none without a use.
                    const int esperados = conUso ? 1 + cargos_desactivacion : 0;
                    EXPECT_EQ(movimientos, esperados) << qPrintable(secuencia);
                    EXPECT_EQ(supervision.cargos_pendientes(), 0) << qPrintable(secuencia);
                    if (!libre || sala.cuenta_activa(QStringLiteral("luis")) || cobrado("luis") != contados
                        || movimientos != esperados)
                        ++fallos;
                }
            }
        }
    }
    EXPECT_TRUE(errores.isEmpty()) << qPrintable(errores.join(QLatin1Char('\n')));
}

// A use's start, and every later change of its state, is in the station's row within the tick.
TEST_F(Transiciones, TheRowShowsAChangeAfterOneTick)
{
    auto fila = [this] {
        return bd.valor("SELECT estado || '/' || cuenta FROM puestos WHERE npuesto = 3").toString();
    };
    mensaje("CLI\tluis\tdos");
    EXPECT_EQ(fila(), QStringLiteral("11/"));
    tick(1);
    EXPECT_EQ(fila(), QStringLiteral("22/luis"));
    mensaje("ADM");
    tick(1);
    EXPECT_EQ(fila(), QStringLiteral("25/luis"));
    accion(TAccionesPuesto::Accion::Desactivar, [this] { acciones.desactivar_puestos(); });
    tick(1);
    EXPECT_EQ(fila(), QStringLiteral("54/luis"));
    // The layers come back after a restart as they were.
    TSala otra;
    QString error;
    TTareaCliente *q = TRegistroPuestos(otra, bd.datos).crear_puesto(3, false, &error);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->estado_puesto, DESACTIVADO);
    EXPECT_TRUE(q->en_administrador());
    EXPECT_EQ(q->estado_del_uso(), OCUPADO);
    EXPECT_TRUE(q->activar());
    EXPECT_EQ(q->estado_puesto, ADM);
    EXPECT_TRUE(q->salir_administrador());
    EXPECT_EQ(q->estado_puesto, OCUPADO);
    EXPECT_EQ(q->estado_guardado, OCUPADO);
}

// Rows written before the layers were kept: a station stuck in administrator mode over itself
// comes back to free, and the use of the account it held ends and is charged.
TEST_F(Transiciones, AStuckStoredStateIsRepaired)
{
    TTareaCliente q(QStringLiteral("127.0.0.9"));
    q.estado_guardado = ADM;
    q.estado_puesto = ADM;
    q.cuenta_sesion = QStringLiteral("luis");
    q.tipo_cuenta = QStringLiteral("0");
    q.restaurar_capas(0);
    EXPECT_EQ(q.estado_puesto, ADM);
    EXPECT_EQ(q.estado_guardado, LIBRE);
    EXPECT_TRUE(q.salir_administrador());
    EXPECT_EQ(q.estado_puesto, LIBRE);
    EXPECT_EQ(q.estado_guardado, OCUPADO);   // the tick ends the use and charges it
}

// What each payload does to the record, from the states it meets; print jobs go to whoever
// listens, and the messages that the protocol drops change nothing.
TEST_F(Transiciones, TheHandlerAppliesEachPayload)
{
    const struct {
        quint8 estado, guardado;
        const char *carga;
        bool reconocido;
        quint8 estadoDespues, guardadoDespues;
        quint8 orden;
    } cases[] = {
        {OCUPADO, OCUPADO, "MSG\thola\tque\ttal", true, OCUPADO, OCUPADO, ORDEN_PING},
        {PREPAGO, PREPAGO, "CLINO\tana", true, LIBRE, PREPAGO, ORDEN_PING},
        {PREPAGO, PREPAGO, "TARNO\t", true, LIBRE, PREPAGO, ORDEN_PING},
        {OCUPADO, OCUPADO, "FINPAU\t", true, LIBRE, OCUPADO, ORDEN_PING},
        {LIBRE, LIBRE, "PINGTAR\t125\t3.50", true, TARJETA, LIBRE, ORDEN_PING},
        {DETENIDO, OCUPADO, "PINGTAR\tx\t1", true, DETENIDO, OCUPADO, ORDEN_PING},
        {TARJETA, LIBRE, "ACK\t", true, LIBRE, LIBRE, ORDEN_PING},
        {OCUPADO, OCUPADO, "ACK\t", true, OCUPADO, OCUPADO, ORDEN_PING},
        {OCUPADO, OCUPADO, "ADMIN", true, ADM, OCUPADO, ORDEN_PING},
        {LIBRE, LIBRE, "FINADM", false, LIBRE, LIBRE, ORDEN_VOL},
        {ADM, PREPAGO, "FINADM", true, PREPAGO, PREPAGO, ORDEN_PING},
        {ADM, DETENIDO, "FINADM", true, DETENIDO, OCUPADO, ORDEN_PING},
        {ADM, PREPAGO, "ADM", false, ADM, PREPAGO, ORDEN_VOL},
        {ADM, PREPAGO, "CLINO\t", false, ADM, PREPAGO, ORDEN_VOL},
        // A stopped counter goes with its use; a deactivated station's use ends beneath it
        // and is accounted at once.
        {DETENIDO, PREPAGO, "CLINO\t", true, LIBRE, PREPAGO, ORDEN_PING},
        {DESACTIVADO, OCUPADO, "CLINO\t", true, DESACTIVADO, LIBRE, ORDEN_PING},
        // Administrator mode under a deactivation: it ends without ending the deactivation.
        {DESACTIVADO, OCUPADO, "ADM", true, DESACTIVADO, ADM, ORDEN_PING},
        {LIBRE, LIBRE, "IMPPAU\tHP\t12\tdoc\t3\t2", true, LIBRE, LIBRE, ORDEN_VOL},
        {LIBRE, LIBRE, "IMPCON\t2\tHP\t12\t", true, LIBRE, LIBRE, ORDEN_VOL},
        {USOLIBRE, USOLIBRE, "CLI\tana\tx", true, USOLIBRE, USOLIBRE, ORDEN_NOCLI},
        {LIBRE, LIBRE, "SETPASS\tnueva\t1", true, LIBRE, LIBRE, ORDEN_SETPASS},
        {LIBRE, LIBRE, "PONG\t", false, LIBRE, LIBRE, ORDEN_VOL},
        {LIBRE, LIBRE, "", false, LIBRE, LIBRE, ORDEN_VOL},
    };
    QList<Protocolo::Imppau> trabajos;
    QList<Protocolo::Impcon> confirmaciones;
    QObject::connect(&manejador, &TManejadorPuesto::trabajo_recibido,
                     [&](TTareaCliente *, const Protocolo::Imppau &t) { trabajos << t; });
    QObject::connect(&manejador, &TManejadorPuesto::trabajo_confirmado,
                     [&](TTareaCliente *, const Protocolo::Impcon &c) { confirmaciones << c; });
    for (const auto &c : cases) {
        p->estado_puesto = c.estado;
        p->estado_guardado = c.guardado;
        p->restaurar_capas(0);
        p->poner_orden(ORDEN_VOL);
        p->tiempo_ms = 5000;
        auto bloqueo = sala.lista_puestos.bloquear();
        p->carga_recibida = QString::fromUtf8(c.carga);
        EXPECT_EQ(manejador.procesar_respuesta(*p), c.reconocido) << c.carga;
        EXPECT_EQ(p->estado_puesto, c.estadoDespues) << c.carga;
        EXPECT_EQ(p->estado_guardado, c.guardadoDespues) << c.carga;
        EXPECT_EQ(p->orden_pendiente(), c.orden) << c.carga;
    }
    ASSERT_EQ(trabajos.size(), 1);
    EXPECT_EQ(trabajos[0].impresora, QStringLiteral("HP"));
    EXPECT_EQ(trabajos[0].copias, QStringLiteral("2"));
    ASSERT_EQ(confirmaciones.size(), 1);
    EXPECT_EQ(confirmaciones[0].trabajo, QStringLiteral("12"));

    // Chat text, card time, and FINADM's new tick base.
    p->estado_puesto = p->estado_guardado = LIBRE;
    p->restaurar_capas(0);
    p->carga_recibida = QStringLiteral("MSG\thola\tque\ttal");
    manejador.procesar_respuesta(*p);
    // The table's own MSG still waits for a tick: the uses that ended since did not drop it.
    EXPECT_EQ(p->chat_entrante, QStringList(2, QStringLiteral("hola\tque\ttal")));
    p->carga_recibida = QStringLiteral("PINGTAR\t125\t3.50");
    manejador.procesar_respuesta(*p);
    EXPECT_EQ(p->tiempo_ms, 125);
    p->carga_recibida = QStringLiteral("ACK\t");
    manejador.procesar_respuesta(*p);
    p->carga_recibida = QStringLiteral("ADM");
    manejador.procesar_respuesta(*p);
    EXPECT_TRUE(p->estado_cambiado);
    reloj.advance(5000);
    p->carga_recibida = QStringLiteral("FINADM");
    manejador.procesar_respuesta(*p);
    EXPECT_EQ(p->ticks_base, reloj.monotonicMs());
    EXPECT_EQ(p->estado_puesto, LIBRE);
}

// A use given back (a failed transaction) has every field it held, whatever changed since,
// under a stopped counter as without one.
TEST(UsoDevuelto, EveryFieldOfTheUseComesBack)
{
    CamposUso antes;
    antes.cuenta_sesion = QStringLiteral("ana");
    antes.pass_sesion = QStringLiteral("uno");
    antes.tipo_cuenta = QStringLiteral("2");
    antes.tiempo_ms = 4000123;
    antes.credito_segundos = 4200;
    antes.segundos_concedidos = 4100;
    antes.segundos_cobrados = 100;
    antes.reanudar_en_ms = 9000;
    antes.credito_copias = 7;
    antes.pausar_trabajos = true;
    antes.aviso_tiempo = true;
    antes.resincronizar = true;
    CamposUso despues;
    despues.cuenta_sesion = QStringLiteral("otra");
    despues.tiempo_ms = 1;
    despues.credito_copias = -1;
    for (const bool detenido : {false, true}) {
        TTareaCliente p(QStringLiteral("127.0.0.3"));
        ASSERT_TRUE(p.abrir_uso(PREPAGO));
        if (detenido) {
            ASSERT_TRUE(p.detener_contador(-1));
        }
        static_cast<CamposUso &>(p) = antes;
        const TTareaCliente::Uso uso = p.uso();
        EXPECT_TRUE(uso.campos == antes);
        static_cast<CamposUso &>(p) = despues;
        ASSERT_TRUE(p.terminar_uso());
        p.devolver_uso(uso);
        EXPECT_TRUE(static_cast<const CamposUso &>(p) == antes) << "detenido " << detenido;
        EXPECT_EQ(p.estado_del_uso(), quint8(PREPAGO));
        EXPECT_EQ(p.estado_puesto, quint8(detenido ? DETENIDO : PREPAGO));
    }
}
