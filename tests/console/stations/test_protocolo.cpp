#include "QtPrinters.h"

#include "DuracionTexto.h"
#include "EstadoPuesto.h"
#include "Protocolo.h"
#include "Uclient.h"

#include <gtest/gtest.h>

namespace {

// Records what the dispatch hands on.
struct Registro : Protocolo::Manejador {
    QStringList llamadas;
    void registrar_admin(TTareaCliente &p) override
    {
        llamadas << QStringLiteral("admin %1 %2").arg(p.estado_puesto).arg(p.estado_guardado);
    }
    void validar_login(TTareaCliente &, const QString &login, const QString &pass) override
    {
        llamadas << QStringLiteral("login [%1] [%2]").arg(login, pass);
    }
    void aplicar_setpass(TTareaCliente &, const QString &nueva, const QString &flag) override
    {
        llamadas << QStringLiteral("setpass [%1] [%2]").arg(nueva, flag);
    }
    void trabajo_recibido(TTareaCliente &, const QStringList &f) override
    {
        llamadas << QLatin1String("imppau ") + f.join(QLatin1Char('|'));
    }
    void confirmar_trabajo(TTareaCliente &, const QStringList &f) override
    {
        llamadas << QLatin1String("impcon ") + f.join(QLatin1Char('|'));
    }
    qint64 ticks() const override { return 777; }
};

} // namespace

TEST(DuracionTexto, Table)
{
    const struct {
        qint32 segundos;
        const char *texto;
    } cases[] = {
        {0, "0:00:00"},  {59, "0:00:59"},      {3725, "1:02:05"}, {360000, "100:00:00"},
        {5400, "1:30:00"}, {-65, "0:-01:-05"}, {-3600, "-1:00:00"}, {86399, "23:59:59"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(segundos_a_texto(c.segundos), QLatin1String(c.texto)) << c.segundos;
}

TEST(EstadoPuesto, Codec)
{
    const struct {
        qint64 valor;
        quint8 guardado, actual;
    } cases[] = {
        {11, LIBRE, LIBRE}, {13, LIBRE, PREPAGO}, {26, OCUPADO, DETENIDO}, {1, LIBRE, LIBRE},
        {0, 0, 0}, {-13, 0, 0}, {99, USOLIBRE, USOLIBRE}, {103, LIBRE, 0}, {54, ADM, DESACTIVADO},
    };
    for (const auto &c : cases) {
        const EstadoGuardado e = decodificar_estado(c.valor);
        EXPECT_EQ(e.guardado, c.guardado) << c.valor;
        EXPECT_EQ(e.actual, c.actual) << c.valor;
    }
    EXPECT_EQ(codificar_estado(LIBRE, PREPAGO), 13);
    EXPECT_EQ(codificar_estado(OCUPADO, DETENIDO), 26);
}

TEST(Protocolo, PartirMensaje)
{
    const Protocolo::Mensaje m = Protocolo::partir_mensaje("10.0.0.5\tpc5\tMSG\thola\tmundo");
    EXPECT_EQ(m.identidad1, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(m.identidad2, QStringLiteral("pc5"));
    EXPECT_EQ(m.carga, QStringLiteral("MSG\thola\tmundo"));
    EXPECT_EQ(Protocolo::partir_mensaje("solo").identidad1, QStringLiteral("solo"));
    EXPECT_TRUE(Protocolo::partir_mensaje("a\tb").carga.isEmpty());
    // Windows-1252 on the wire.
    EXPECT_EQ(Protocolo::partir_mensaje("a\tb\tMSG\t\x80\xf1").carga, QStringLiteral("MSG\t€ñ"));
    EXPECT_EQ(Protocolo::bytes_envio(QStringLiteral("MSG\tñ")), QByteArray("MSG\t\xf1\r"));
    // A CR inside a text cannot end it early and smuggle in another command.
    EXPECT_EQ(Protocolo::bytes_envio(QStringLiteral("MSG\tx\rOFF\t1")), QByteArray("MSG\tx OFF\t1\r"));
}

TEST(Protocolo, Campos)
{
    EXPECT_EQ(Protocolo::campos(QStringLiteral("a\tb\tc\td"), 3),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c\td")}));
    EXPECT_EQ(Protocolo::campos(QStringLiteral("a"), 3),
              (QStringList{QStringLiteral("a"), QString(), QString()}));
    EXPECT_EQ(Protocolo::campos(QStringLiteral("a\t"), 2), (QStringList{QStringLiteral("a"), QString()}));
}

TEST(Protocolo, PingOfEachState)
{
    const struct {
        quint8 estado, guardado;
        bool nuevo;
        const char *texto;
    } cases[] = {
        {LIBRE, 0, true, "PING\tLIBRE\t"},
        {OCUPADO, 0, true, "PING\tOCUPADO\t0\t1:05:09\t0\tana\tclave\t0\t0123456789\t3"},
        {PREPAGO, 0, true, "PING\tPREPAGO\t0\t1:05:09\t0\tana\tclave\t0\t0123456789\t3"},
        {DESACTIVADO, 0, false, ""},
        {ADM, 1, true, "PING\tADM\t"},
        {DETENIDO, PREPAGO, true, "PING\tPREPAGO\t0\t1:05:09\t0\tana\tclave\t0\t0123456789\t3"},
        {DETENIDO, OCUPADO, true, "PING\tOCUPADO\t0\t1:05:09\t0\tana\tclave\t0\t0123456789\t3"},
        {TARJETA, 0, false, ""},
        {PAUSADO, 0, true, "PING\tPAUSADO\t"},
        {USOLIBRE, 0, true, "PING\tUSOLIBRE\t3"},
    };
    for (const auto &c : cases) {
        TTareaCliente p(QStringLiteral("127.0.0.1"));
        p.estado_puesto = c.estado;
        p.estado_guardado = c.guardado;
        p.tiempo_ms = 3909999;   // 1:05:09, truncated
        p.cuenta_sesion = QStringLiteral("ana");
        p.pass_sesion = QStringLiteral("clave");
        p.nivel_sesion = 3;
        const Protocolo::Composicion comp = Protocolo::texto_estado(p, -1);
        EXPECT_EQ(comp.nuevo, c.nuevo) << int(c.estado);
        if (c.nuevo) {
            EXPECT_EQ(comp.texto, QLatin1String(c.texto)) << int(c.estado);
        }
    }
}

TEST(Protocolo, CommandTexts)
{
    TTareaCliente p(QStringLiteral("127.0.0.1"));
    p.chat_saliente = QStringLiteral("hola\tadiós");
    p.argumento = 2;
    p.codigo_cli = 21;
    p.codigo_rechazo = 13;
    p.resultado_setpass = QStringLiteral("11");
    p.volumen_audio = 65000;
    p.impcon_accion = 2;
    p.impcon_impresora = QStringLiteral("HP 1");
    p.impcon_trabajo = 17;
    const struct {
        quint8 orden;
        const char *texto;
    } cases[] = {
        {ORDEN_MSG, "MSG\thola\tadiós"}, {ORDEN_OFF, "OFF\t2"},       {ORDEN_CLI, "CLI\t21"},
        {ORDEN_NOCLI, "NOCLI\t13"},      {ORDEN_SETPASS, "SETPASS\t11"}, {ORDEN_OFFGNIP, "_OFFGNIP\t"},
        {ORDEN_VOL, "VOL\t65000"},       {ORDEN_OCULARO, "OCULARO\t2"}, {ORDEN_IMPCON, "IMPCON\t2\tHP 1\t17"},
    };
    for (const auto &c : cases) {
        p.orden_pendiente = c.orden;
        p.componer();
        EXPECT_EQ(p.texto_saliente, QString::fromUtf8(c.texto)) << int(c.orden);
        EXPECT_EQ(p.orden_pendiente, ORDEN_PING);
    }
}

TEST(Protocolo, LaterCommandReplacesAnUnsentOne)
{
    TTareaCliente p(QStringLiteral("127.0.0.1"));
    p.volumen_audio = 100;
    p.poner_orden(ORDEN_VOL);
    p.argumento = 1;
    p.poner_orden(ORDEN_OFF);
    p.componer();
    EXPECT_EQ(p.texto_saliente, QStringLiteral("OFF\t1"));
    p.componer();
    EXPECT_EQ(p.texto_saliente, QStringLiteral("PING\tLIBRE\t"));
}

TEST(Protocolo, GnipOncePerMinuteWhileTheAlarmIsOn)
{
    TTareaCliente p(QStringLiteral("127.0.0.1"));
    p.estado_puesto = PREPAGO;
    p.aviso_tiempo = true;
    p.tiempo_ms = 200000;   // 3:20 left
    p.componer();
    EXPECT_EQ(p.texto_saliente, QStringLiteral("GNIP\t"));
    p.componer();
    EXPECT_TRUE(p.texto_saliente.startsWith(QLatin1String("PING\tPREPAGO\t")));
    p.tiempo_ms = 179000;
    p.componer();
    EXPECT_EQ(p.texto_saliente, QStringLiteral("GNIP\t"));
    // An alarm threshold below one minute still signals the last minute.
    TTareaCliente q(QStringLiteral("127.0.0.1"));
    q.estado_puesto = PREPAGO;
    q.aviso_tiempo = true;
    q.tiempo_ms = 30000;
    q.componer();
    EXPECT_EQ(q.texto_saliente, QStringLiteral("GNIP\t"));
    // Card use sends the last text again; a record that composed nothing sends a lone CR.
    TTareaCliente r(QStringLiteral("127.0.0.1"));
    r.estado_puesto = TARJETA;
    r.componer();
    EXPECT_EQ(Protocolo::bytes_envio(r.texto_saliente), QByteArray("\r"));
}

TEST(Protocolo, DispatchTable)
{
    const struct {
        quint8 estado;
        const char *carga;
        bool reconocido;
        quint8 estadoDespues;
        const char *llamada;   // what the handler saw, or ""
    } cases[] = {
        {OCUPADO, "MSG\thola\tque\ttal", true, OCUPADO, ""},
        {PREPAGO, "CLINO\tana", true, LIBRE, ""},
        {PREPAGO, "TARNO\t", true, LIBRE, ""},
        {OCUPADO, "FINPAU\t", true, LIBRE, ""},
        {LIBRE, "PINGTAR\t125\t3.50", true, TARJETA, ""},
        {DETENIDO, "PINGTAR\tx\t1", true, DETENIDO, ""},
        {TARJETA, "ACK\t", true, LIBRE, ""},
        {OCUPADO, "ACK\t", true, OCUPADO, ""},
        {LIBRE, "SETPASS\tnueva\t1", true, LIBRE, "setpass [nueva] [1]"},
        {LIBRE, "CLI\tana\tcl'ave", true, LIBRE, "login [ana] [cl'ave]"},
        {LIBRE, "CLI\tana", true, LIBRE, "login [ana] []"},
        {OCUPADO, "ADMIN", true, ADM, "admin 1 0"},
        {LIBRE, "FINADM", false, LIBRE, ""},
        {ADM, "FINADM", true, PREPAGO, "admin 4 2"},
        {ADM, "ADM", false, ADM, ""},
        {ADM, "CLINO\t", false, ADM, ""},
        {LIBRE, "IMPPAU\tHP\t12\tdoc\t3\t2", true, LIBRE, "imppau HP|12|doc|3|2"},
        {LIBRE, "IMPCON\t2\tHP\t12\t", true, LIBRE, "impcon 2|HP|12|"},
        {LIBRE, "PONG\t", false, LIBRE, ""},
        {LIBRE, "", false, LIBRE, ""},
    };
    for (const auto &c : cases) {
        TTareaCliente p(QStringLiteral("127.0.0.1"));
        p.estado_puesto = c.estado;
        p.estado_guardado = c.estado == ADM ? PREPAGO : LIBRE;
        p.orden_pendiente = ORDEN_VOL;
        p.carga_recibida = QString::fromUtf8(c.carga);
        Registro registro;
        EXPECT_EQ(Protocolo::procesar_respuesta(p, registro), c.reconocido) << c.carga;
        EXPECT_EQ(p.estado_puesto, c.estadoDespues) << c.carga;
        EXPECT_EQ(registro.llamadas.value(0), QString::fromUtf8(c.llamada)) << c.carga;
    }
}

TEST(Protocolo, DispatchSideEffects)
{
    Registro registro;
    TTareaCliente p(QStringLiteral("127.0.0.1"));
    p.orden_pendiente = ORDEN_VOL;
    p.carga_recibida = QStringLiteral("MSG\thola\tque\ttal");
    Protocolo::procesar_respuesta(p, registro);
    EXPECT_EQ(p.chat_entrante, QStringLiteral("hola\tque\ttal"));
    EXPECT_EQ(p.orden_pendiente, ORDEN_PING);

    p.carga_recibida = QStringLiteral("PINGTAR\t125\t3.50");
    Protocolo::procesar_respuesta(p, registro);
    EXPECT_EQ(p.tiempo_ms, 125);
    p.carga_recibida = QStringLiteral("PINGTAR\tabc\t1");
    Protocolo::procesar_respuesta(p, registro);
    EXPECT_EQ(p.tiempo_ms, 0);

    // Print messages leave a queued command alone.
    p.orden_pendiente = ORDEN_VOL;
    p.carga_recibida = QStringLiteral("IMPPAU\tHP\t1\td\t1\t1");
    Protocolo::procesar_respuesta(p, registro);
    EXPECT_EQ(p.orden_pendiente, ORDEN_VOL);

    // Administrator mode saves the state, FINADM restores it with a new tick base.
    TTareaCliente q(QStringLiteral("127.0.0.1"));
    q.estado_puesto = OCUPADO;
    q.carga_recibida = QStringLiteral("ADM");
    Protocolo::procesar_respuesta(q, registro);
    EXPECT_EQ(q.estado_guardado, OCUPADO);
    EXPECT_TRUE(q.estado_cambiado);
    q.carga_recibida = QStringLiteral("FINADM");
    Protocolo::procesar_respuesta(q, registro);
    EXPECT_EQ(q.estado_puesto, OCUPADO);
    EXPECT_EQ(q.ticks_base, 777);
}
