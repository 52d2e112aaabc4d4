/*
 * Splits a station's Windows-1252 message into two identities and a payload, turns the payload's
 * keyword into one typed value, and composes the texts the console sends back. partir_mensaje cuts
 * the message, decodificar tests the keywords and cuts their arguments with campos and numero, and
 * texto_orden and texto_estado build outgoing texts from a TTareaCliente record. texto_estado
 * carries the minute of the last GNIP in and out, so the caller must hand the previous
 * Composicion's ultimoMinutoGnip to the next call. bytes_envio is the last step before a text goes
 * on the wire.
 */
#include "Protocolo.h"

#include "Cp1252.h"
#include "DuracionTexto.h"
#include "Uclient.h"

namespace Protocolo {

namespace {

const QChar kTab = QLatin1Char('\t');

// The fields appended to a ping for a running use: 0, the time from whole seconds, 0, account,
// password, 0, a fixed literal and the session level. Integer division truncates toward zero: 2500
// ms gives 2 s and -1500 ms gives -1 s.
QString campos_de_uso(const TTareaCliente &p)
{
    return QLatin1String("0\t") + segundos_a_texto(p.tiempo_ms / 1000) + QLatin1String("\t0\t") +
           p.cuenta_sesion + kTab + p.pass_sesion + QLatin1String("\t0\t0123456789\t") +
           QString::number(p.nivel_sesion);
}

QString ping(const char *palabra)
{
    // The trailing TAB lets campos_de_uso or a level follow directly; LIBRE gives "PING\tLIBRE\t".
    return QLatin1String("PING\t") + QLatin1String(palabra) + kTab;
}

bool empieza(const QString &carga, const char *prefijo)
{
    // Case-sensitive prefix test, so "ADM" also matches any payload that begins with ADM.
    return carga.startsWith(QLatin1String(prefijo));
}

// The rest of the payload after a keyword of the given length.
QString resto(const QString &carga, int largo)
{
    return carga.mid(largo);
}

} // namespace

// Only the first two TABs split the message; later ones stay in the payload. "a\tb\tc\td" gives a,
// b and "c\td". With no TAB the whole text is the first identity. "a\tb" gives a, b and an empty
// payload.
Mensaje partir_mensaje(const QByteArray &bytes)
{
    const QString texto = Cp1252::toUnicode(bytes);
    Mensaje m;
    const int tab1 = texto.indexOf(kTab);
    if (tab1 < 0) {
        m.identidad1 = texto;
        return m;
    }
    m.identidad1 = texto.left(tab1);
    const int tab2 = texto.indexOf(kTab, tab1 + 1);
    if (tab2 < 0) {
        m.identidad2 = texto.mid(tab1 + 1);
        return m;
    }
    m.identidad2 = texto.mid(tab1 + 1, tab2 - tab1 - 1);
    m.carga = texto.mid(tab2 + 1);
    return m;
}

// Always returns exactly n entries, so callers may use at() up to n-1. Setting desde past the end
// marks the text as used up. campos("x\ty\tz", 2) gives x and "y\tz", because the last field takes
// the rest. campos("x", 3) gives x and two empty fields.
QStringList campos(const QString &texto, int n)
{
    QStringList result;
    int desde = 0;
    for (int i = 0; i < n; ++i) {
        if (desde > texto.size()) {
            result << QString();
            continue;
        }
        const int tab = i + 1 < n ? texto.indexOf(kTab, desde) : -1;
        if (tab < 0) {
            result << texto.mid(desde);
            desde = texto.size() + 1;
        } else {
            result << texto.mid(desde, tab - desde);
            desde = tab + 1;
        }
    }
    return result;
}

std::optional<qint32> numero(const QString &texto)
{
    bool ok = false;
    // Surrounding blanks are dropped, so " 42 " gives 42. A fraction, an empty text or a value
    // beyond qint32 leaves ok false and gives nothing.
    const qint32 value = texto.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QString texto_orden(const TTareaCliente &p, quint8 orden)
{
    switch (orden) {
    case ORDEN_MSG:
        return QLatin1String("MSG\t") + p.chat_saliente;
    case ORDEN_OFF:
        return QLatin1String("OFF\t") + QString::number(p.argumento);
    case ORDEN_CLI:
        return QLatin1String("CLI\t") + QString::number(p.codigo_cli);
    case ORDEN_NOCLI:
        return QLatin1String("NOCLI\t") + QString::number(p.codigo_rechazo);
    case ORDEN_SETPASS:
        return QLatin1String("SETPASS\t") + p.resultado_setpass;
    case ORDEN_OFFGNIP:
        return QStringLiteral("_OFFGNIP\t");
    case ORDEN_VOL:
        return QLatin1String("VOL\t") + QString::number(p.volumen_audio);
    case ORDEN_OCULARO:
        return QLatin1String("OCULARO\t") + QString::number(p.argumento);
    case ORDEN_IMPCON:
        return QLatin1String("IMPCON\t") + QString::number(p.impcon_accion) + kTab +
               p.impcon_impresora + kTab + QString::number(p.impcon_trabajo);
    default:
        // Any other order falls back to the status text. The -1 passed as the last GNIP minute
        // matches no minute of a non-negative time, and the updated minute is discarded.
        return texto_estado(p, -1).texto;
    }
}

Composicion texto_estado(const TTareaCliente &p, qint32 ultimoMinutoGnip)
{
    Composicion c;
    c.ultimoMinutoGnip = ultimoMinutoGnip;
    const quint8 estado = p.estado_puesto;
    // GNIP goes at most once per whole minute of tiempo_ms. With 125000 ms the minute is 2: if the
    // last was 1, GNIP is sent and 2 returned, and the next call in the same minute composes the
    // status ping instead.
    if ((estado == OCUPADO || estado == PREPAGO || estado == DETENIDO) && p.aviso_tiempo) {
        const qint32 minuto = p.tiempo_ms / 60000;
        if (minuto != ultimoMinutoGnip) {
            c.nuevo = true;
            c.texto = QStringLiteral("GNIP\t");
            c.ultimoMinutoGnip = minuto;
            return c;
        }
    }
    c.nuevo = true;
    switch (estado) {
    case LIBRE:
        c.texto = ping("LIBRE");
        break;
    case OCUPADO:
        c.texto = ping("OCUPADO") + campos_de_uso(p);
        break;
    case PREPAGO:
        c.texto = ping("PREPAGO") + campos_de_uso(p);
        break;
    case DETENIDO:
        // A stopped station reports the state it was stopped from.
        c.texto = ping(p.estado_guardado == PREPAGO ? "PREPAGO" : "OCUPADO") + campos_de_uso(p);
        break;
    case ADM:
        c.texto = ping("ADM");
        break;
    case PAUSADO:
        c.texto = ping("PAUSADO");
        break;
    case USOLIBRE:
        // The level follows the ping's trailing TAB directly.
        c.texto = ping("USOLIBRE") + QString::number(p.nivel_sesion);
        break;
    default:   // deactivated, card use: the last text again
        c.nuevo = false;
        break;
    }
    return c;
}

QByteArray bytes_envio(const QString &texto)
{
    // CR ends a text on the wire: one inside a text (a chat line, a name a station sent) would
    // make the rest read as another command, so it goes as a blank.
    QByteArray bytes = Cp1252::fromUnicode(texto);
    bytes.replace('\r', ' ');
    // The CR is appended after the replacement, so each send holds exactly one terminator.
    return bytes + '\r';
}

std::optional<Carga> decodificar(const QString &carga, bool en_administrador)
{
    // MSG is tested before the mode check, so chat is accepted in both modes.
    if (empieza(carga, "MSG\t"))
        return Msg{resto(carga, 4)};
    if (en_administrador) {
        if (empieza(carga, "FINADM"))
            return Finadm{};
        return std::nullopt;
    }
    if (empieza(carga, "CLINO\t"))
        return Clino{};
    if (empieza(carga, "TARNO\t"))
        return Tarno{};
    if (empieza(carga, "PINGTAR\t")) {
        // Each resto length is the keyword plus its TAB. "PINGTAR\t90000\t1,50" gives 90000 and
        // "1,50"; a non-numeric time gives 0.
        const QStringList f = campos(resto(carga, 8), 2);
        return Pingtar{numero(f.at(0)).value_or(0), f.at(1)};
    }
    if (empieza(carga, "ACK\t"))
        return Ack{};
    if (empieza(carga, "SETPASS\t")) {
        const QStringList f = campos(resto(carga, 8), 2);
        return Setpass{f.at(0), f.at(1)};
    }
    if (empieza(carga, "CLI\t")) {
        const QStringList f = campos(resto(carga, 4), 2);
        // The last field keeps any further TABs, so a password containing a TAB arrives whole.
        return Cli{f.at(0), f.at(1)};
    }
    if (empieza(carga, "ADM"))
        return Adm{};
    if (empieza(carga, "FINPAU\t"))
        return Finpau{};
    if (empieza(carga, "IMPPAU\t")) {
        const QStringList f = campos(resto(carga, 7), 5);
        // Missing trailing fields arrive empty, because campos pads to five.
        return Imppau{f.at(0), f.at(1), f.at(2), f.at(3), f.at(4)};
    }
    if (empieza(carga, "IMPCON\t")) {
        const QStringList f = campos(resto(carga, 7), 4);
        return Impcon{f.at(0), f.at(1), f.at(2), f.at(3)};
    }
    return std::nullopt;
}

} // namespace Protocolo
