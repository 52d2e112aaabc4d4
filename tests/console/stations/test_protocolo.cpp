/*
 * Tests the station protocol helpers with table-driven cases: duration text, the packing of saved
 * and current station state into one number, splitting incoming messages, cutting fields, the PING
 * text of each station state, the command queue of TTareaCliente and the decoding of incoming
 * keywords. The command tests drive one TTareaCliente at a time: fields are set, poner_orden
 * queues an order, and each componer call leaves one outgoing text in texto_saliente. A decoded
 * payload is a variant, which describir turns into one comparable line, so each decode case is
 * checked against a single expected string.
 */
#include "QtPrinters.h"

#include "DuracionTexto.h"
#include "EstadoPuesto.h"
#include "Protocolo.h"
#include "Uclient.h"

#include <gtest/gtest.h>

namespace {

// A decoded payload as one line of text: the keyword's value and its fields.
QString describir(const std::optional<Protocolo::Carga> &carga)
{
    using namespace Protocolo;
    // Without a payload the decoder recognised no keyword; "-" stands for that in the expected
    // column of the decode table.
    if (!carga)
        return QStringLiteral("-");
    // Holds one call operator per alternative of Protocolo::Carga; std::visit needs an overload
    // for every alternative or the call does not compile.
    struct Texto {
        // The brackets show where the text starts and ends, so an empty message ("MSG []") and one
        // with inner tabs can be told apart.
        QString operator()(const Msg &m) const { return QLatin1String("MSG [") + m.texto + QLatin1Char(']'); }
        QString operator()(const Clino &) const { return QStringLiteral("CLINO"); }
        QString operator()(const Tarno &) const { return QStringLiteral("TARNO"); }
        QString operator()(const Pingtar &p) const
        {
            // tiempo_ms is printed as a number and importe as raw text in brackets, so an
            // unreadable time shows as 0 while the amount keeps its characters, e.g. "3.50".
            return QStringLiteral("PINGTAR %1 [%2]").arg(p.tiempo_ms).arg(p.importe);
        }
        QString operator()(const Ack &) const { return QStringLiteral("ACK"); }
        QString operator()(const Setpass &s) const { return QStringLiteral("SETPASS [%1] [%2]").arg(s.nueva, s.marca); }
        QString operator()(const Cli &c) const { return QStringLiteral("CLI [%1] [%2]").arg(c.login, c.pass); }
        QString operator()(const Adm &) const { return QStringLiteral("ADM"); }
        QString operator()(const Finpau &) const { return QStringLiteral("FINPAU"); }
        QString operator()(const Imppau &i) const
        {
            // Joined with '|' so each empty field shows as an empty gap, e.g. "IMPPAU|HP||||" for
            // a payload that carries only the printer.
            return QStringList{QStringLiteral("IMPPAU"), i.impresora, i.trabajo, i.documento, i.paginas, i.copias}
                .join(QLatin1Char('|'));
        }
        QString operator()(const Impcon &i) const
        {
            return QStringList{QStringLiteral("IMPCON"), i.tipo, i.impresora, i.trabajo, i.marca}.join(QLatin1Char('|'));
        }
        QString operator()(const Finadm &) const { return QStringLiteral("FINADM"); }
    };
    return std::visit(Texto{}, *carga);
}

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
    // Hours are not wrapped at 24: 360000 seconds give 100:00:00, and 3725 = 3600 + 2·60 + 5 gives
    // 1:02:05; the negative rows pin the current output, in which each part carries its own sign.
    for (const auto &c : cases)
        EXPECT_EQ(segundos_a_texto(c.segundos), QLatin1String(c.texto)) << c.segundos;
}

TEST(EstadoPuesto, Codec)
{
    // The table covers zero, a negative value, values whose current part decodes to 0 (103) and
    // values whose both parts decode to 0 (-13, 0); the two checks after the loop pin the encoder
    // to the same numbers the decoder reads.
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
    // The first two tab-separated fields are the identities; everything after the second tab stays
    // whole in carga, inner tabs included.
    const Protocolo::Mensaje m = Protocolo::partir_mensaje("10.0.0.5\tpc5\tMSG\thola\tmundo");
    EXPECT_EQ(m.identidad1, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(m.identidad2, QStringLiteral("pc5"));
    EXPECT_EQ(m.carga, QStringLiteral("MSG\thola\tmundo"));
    // With fewer than three fields the missing ones stay empty instead of the split failing.
    EXPECT_EQ(Protocolo::partir_mensaje("solo").identidad1, QStringLiteral("solo"));
    EXPECT_TRUE(Protocolo::partir_mensaje("a\tb").carga.isEmpty());
    // Windows-1252 on the wire.
    EXPECT_EQ(Protocolo::partir_mensaje("a\tb\tMSG\t\x80\xf1").carga, QStringLiteral("MSG\t€ñ"));
    // bytes_envio converts to Windows-1252 and ends the text with one CR, so ñ goes out as the
    // single byte 0xF1.
    EXPECT_EQ(Protocolo::bytes_envio(QStringLiteral("MSG\tñ")), QByteArray("MSG\t\xf1\r"));
    // A CR inside a text cannot end it early and smuggle in another command.
    EXPECT_EQ(Protocolo::bytes_envio(QStringLiteral("MSG\tx\rOFF\t1")), QByteArray("MSG\tx OFF\t1\r"));
}

TEST(Protocolo, Campos)
{
    // campos cuts into at most n fields: the last keeps any remaining tabs ("c\td"), and missing
    // fields are padded with null strings, so callers can index up to n-1 without checks.
    EXPECT_EQ(Protocolo::campos(QStringLiteral("a\tb\tc\td"), 3),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c\td")}));
    EXPECT_EQ(Protocolo::campos(QStringLiteral("a"), 3),
              (QStringList{QStringLiteral("a"), QString(), QString()}));
    // A trailing tab yields an empty second field rather than being dropped.
    EXPECT_EQ(Protocolo::campos(QStringLiteral("a\t"), 2), (QStringList{QStringLiteral("a"), QString()}));
}

TEST(Protocolo, PingOfEachState)
{
    // estado is the current state and guardado the saved one; for DETENIDO the expected text is
    // the PING of the saved state with the same session fields, and USOLIBRE carries nivel_sesion
    // (3).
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
        // A fresh station per case, so no queued order or earlier text carries over between
        // states.
        TTareaCliente p(QStringLiteral("127.0.0.1"));
        p.estado_puesto = c.estado;
        p.estado_guardado = c.guardado;
        // 3909999 ms are 3909 whole seconds, 3600 + 5·60 + 9, shown as 1:05:09; the leftover 999
        // ms are dropped.
        p.tiempo_ms = 3909999;   // 1:05:09, truncated
        p.cuenta_sesion = QStringLiteral("ana");
        p.pass_sesion = QStringLiteral("clave");
        p.nivel_sesion = 3;
        const Protocolo::Composicion comp = Protocolo::texto_estado(p, -1);
        // DESACTIVADO and TARJETA compose nothing new (nuevo false), so for them the text is not
        // compared.
        EXPECT_EQ(comp.nuevo, c.nuevo) << int(c.estado);
        if (c.nuevo) {
            EXPECT_EQ(comp.texto, QLatin1String(c.texto)) << int(c.estado);
        }
    }
}

TEST(Protocolo, CommandTexts)
{
    TTareaCliente p(QStringLiteral("127.0.0.1"));
    // The tab inside the chat text is sent as is, so the MSG text runs to the end of the line.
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
        // Each order is queued and composed alone; once composed, the pending order falls back to
        // ORDEN_PING, which is checked before the next case.
        p.poner_orden(c.orden);
        p.componer();
        EXPECT_EQ(p.texto_saliente, QString::fromUtf8(c.texto)) << int(c.orden);
        EXPECT_EQ(p.orden_pendiente(), ORDEN_PING);
    }
}

// Each command is composed with its arguments as they were when it was queued; a state change
// in between takes none off; they go in order, then the status.
TEST(Protocolo, CommandsGoInTheOrderQueuedWithTheirOwnArguments)
{
    TTareaCliente p(QStringLiteral("127.0.0.1"));
    p.volumen_audio = 100;
    EXPECT_TRUE(p.poner_orden(ORDEN_VOL));
    p.argumento = 1;
    EXPECT_TRUE(p.poner_orden(ORDEN_OFF));
    p.volumen_audio = 200;
    p.estado_puesto = ADM;
    // Queuing PING reports success but adds nothing to the list; PING is what componer sends once
    // the list is empty, built from the state as it is then (ADM).
    EXPECT_TRUE(p.poner_orden(ORDEN_PING));
    EXPECT_EQ(p.ordenes_pendientes(), (QList<quint8>{ORDEN_VOL, ORDEN_OFF}));
    p.componer();
    // Although volumen_audio is now 200, the queued VOL still carries 100, the value it had when
    // queued.
    EXPECT_EQ(p.texto_saliente, QStringLiteral("VOL\t100"));
    p.componer();
    EXPECT_EQ(p.texto_saliente, QStringLiteral("OFF\t1"));
    p.componer();
    EXPECT_EQ(p.texto_saliente, QStringLiteral("PING\tADM\t"));
}

TEST(Protocolo, GnipOncePerMinuteWhileTheAlarmIsOn)
{
    TTareaCliente p(QStringLiteral("127.0.0.1"));
    p.estado_puesto = PREPAGO;
    p.aviso_tiempo = true;
    p.tiempo_ms = 200000;   // 3:20 left
    // With the alarm on, the first compose sends GNIP; the next one, still in the same minute
    // (3:20, minute 3), sends the regular PING.
    p.componer();
    EXPECT_EQ(p.texto_saliente, QStringLiteral("GNIP\t"));
    p.componer();
    EXPECT_TRUE(p.texto_saliente.startsWith(QLatin1String("PING\tPREPAGO\t")));
    // 179000 ms are 2:59, a new minute, so GNIP is sent again.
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
    // TARJETA composes nothing on a fresh station, so texto_saliente stays empty and bytes_envio
    // turns it into a lone CR.
    r.componer();
    EXPECT_EQ(Protocolo::bytes_envio(r.texto_saliente), QByteArray("\r"));
}

TEST(Protocolo, DecodeEveryKeyword)
{
    // administrador selects the keyword set; outside administrator mode FINADM is not recognised
    // at all.
    const struct {
        bool administrador;
        const char *carga;
        const char *valor;
    } cases[] = {
        {false, "MSG\thola\tque\ttal", "MSG [hola\tque\ttal]"},
        {false, "MSG\t", "MSG []"},
        {false, "CLINO\tana", "CLINO"},
        {false, "TARNO\t", "TARNO"},
        {false, "PINGTAR\t125\t3.50", "PINGTAR 125 [3.50]"},
        {false, "PINGTAR\tx\t1", "PINGTAR 0 [1]"},
        {false, "PINGTAR\t", "PINGTAR 0 []"},
        {false, "ACK\t", "ACK"},
        {false, "SETPASS\tnueva\t1", "SETPASS [nueva] [1]"},
        {false, "SETPASS\tnueva", "SETPASS [nueva] []"},
        {false, "CLI\tana\tcl'ave", "CLI [ana] [cl'ave]"},
        {false, "CLI\tana\tuno\tdos", "CLI [ana] [uno\tdos]"},
        {false, "CLI\tana", "CLI [ana] []"},
        // The longer keyword first: CLINO is never a login.
        {false, "CLINO\t", "CLINO"},
        {false, "ADM", "ADM"},
        {false, "ADMIN", "ADM"},
        {false, "FINPAU\t", "FINPAU"},
        {false, "IMPPAU\tHP\t12\tdoc\t3\t2", "IMPPAU|HP|12|doc|3|2"},
        {false, "IMPPAU\tHP", "IMPPAU|HP||||"},
        {false, "IMPCON\t2\tHP\t12\t", "IMPCON|2|HP|12|"},
        {false, "FINADM", "-"},
        {false, "CLINO", "-"},
        {false, "msg\tx", "-"},
        {false, "PONG\t", "-"},
        {false, "", "-"},
        // In administrator mode only FINADM and MSG.
        {true, "FINADM", "FINADM"},
        {true, "FINADMX", "FINADM"},
        {true, "MSG\tsigo", "MSG [sigo]"},
        {true, "ADM", "-"},
        {true, "CLINO\t", "-"},
        {true, "CLI\tana\tuno", "-"},
        {true, "SETPASS\tx\t1", "-"},
        {true, "PINGTAR\t1\t1", "-"},
    };
    // Matching is by prefix and case-sensitive: "ADMIN" decodes as ADM and "FINADMX" as FINADM,
    // while "msg\tx" and a bare "CLINO" with no tab decode to nothing, and a non-numeric PINGTAR
    // time reads as 0.
    for (const auto &c : cases) {
        EXPECT_EQ(describir(Protocolo::decodificar(QString::fromUtf8(c.carga), c.administrador)),
                  QString::fromUtf8(c.valor))
            << c.carga << (c.administrador ? " (ADM)" : "");
    }
}
