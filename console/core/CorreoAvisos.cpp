/*
 * Builds notice e-mails and sends them over SMTP with libcurl from a worker thread. The
 * CorreoAvisos functions make the subject, an HTML table of the stations' states, and a MIME
 * message with encoded-word headers and a quoted-printable body. TTareaEnvioMail connects the
 * socket itself under a time-out, hands it to curl, sends, and emits terminado with a failure
 * reason. TAvisosCorreo reads its settings from webconfig and the setup INI, starts one task per
 * notice, and reports an automatic failure once until a send succeeds. TEsperaAviso lets cerrar
 * wait, in slices, for the end notice to be sent.
 */
#include "CorreoAvisos.h"

#include "DuracionTexto.h"

#include <curl/curl.h>

#include <QRegularExpression>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

namespace CorreoAvisos {

// Maps a notice kind to its text key; CambioOperador and any value not listed get the last key.
QString clave_aviso(TipoAviso tipo)
{
    switch (tipo) {
    case TipoAviso::Prueba: return QStringLiteral("str_10");
    case TipoAviso::Inicio: return QStringLiteral("str_11");
    case TipoAviso::Fin: return QStringLiteral("str_12");
    case TipoAviso::Estado: return QStringLiteral("str_13");
    case TipoAviso::CambioOperador: break;
    }
    return QStringLiteral("str_14");
}

// Time as hh:mm:ss, the kind's text, a label and the operator, each separated by two spaces.
QString asunto(TipoAviso tipo, const QTime &hora, const QString &operador, const Textos &t)
{
    const QString k2 = tipo == TipoAviso::CambioOperador ? QStringLiteral("str_15") : QStringLiteral("operador");
    const QString sep = QStringLiteral("  ");
    return hora.toString(QStringLiteral("hh:mm:ss")) + sep + t(clave_aviso(tipo)) + sep + t(k2) + sep + operador;
}

// Five header cells, with an empty one for a missing header. Then each row has five cells: number,
// line, state, account and time.
QStringList tabla_estado_puestos(const QStringList &cabeceras, const QList<TFilaAviso> &filas, const Textos &t)
{
    const QString fuente = QStringLiteral("<FONT color=black face=verdana size=-10>");
    const QString fuente2 = QStringLiteral("<FONT color=black face=verdana size=-10 >");
    const QString td = QStringLiteral("<TD>"), ftd = QStringLiteral("</TD>"), ff = QStringLiteral("</FONT>");
    QStringList l = {QStringLiteral("<FONT face=verdana size=-10>"),
                     QStringLiteral("<TABLE cols=5 border=0 cellspacing=0 width=75% bgcolor=silver>"),
                     QStringLiteral("<TR >")};
    for (int i = 0; i < 5; ++i)
        l << td << QStringLiteral("<B><FONT face=verdana size=-10>") << cabeceras.value(i).toHtmlEscaped()
          << QStringLiteral("</FONT></B>") << ftd;
    l << QStringLiteral("</TR>");
    for (const TFilaAviso &f : filas) {
        l << QStringLiteral("<TR>") << td << fuente << QString::number(f.num_puesto) << ff << ftd;
        QString linea;
        // State 3 shows as disabled whatever desconectado says.
        if (f.estado_puesto == 3)
            linea = t(QStringLiteral("Desactivado"));
        else
            linea = t(f.desconectado ? QStringLiteral("NoLinea") : QStringLiteral("SiLinea"));
        l << td << fuente << linea.toHtmlEscaped() << ff << ftd;
        QString estado;
        // States not listed here, such as 3, 6 and 7, leave the cell empty.
        switch (f.estado_puesto) {
        case 0: estado = t(QStringLiteral("Libre")); break;
        case 1:
        case 2: estado = t(QStringLiteral("EnUso")); break;
        case 4: estado = t(QStringLiteral("Administrador")); break;
        case 5: estado = t(QStringLiteral("Detenido")); break;
        case 8: estado = t(QStringLiteral("UsoLibre")); break;
        default: break;
        }
        l << td << fuente2 << estado.toHtmlEscaped() << ff << ftd;
        QString cuenta;
        // The account is shown only for states 1, 2 and 5; an empty account shows the anonymous
        // text.
        if (f.estado_puesto == 1 || f.estado_puesto == 2 || f.estado_puesto == 5)
            cuenta = f.cuenta_sesion.isEmpty() ? t(QStringLiteral("Anonimo")) : f.cuenta_sesion;
        l << td << fuente2 << cuenta.toHtmlEscaped() << ff << ftd;
        // Milliseconds are truncated to whole seconds: 90500 becomes 90 s. A time of 0 leaves the
        // cell empty.
        const QString tiempo = f.tiempo_ms != 0 ? segundos_a_texto(qint32(f.tiempo_ms / 1000)) : QString();
        l << td << fuente << tiempo << ff << ftd << QStringLiteral("</TR>");
    }
    l << QStringLiteral("</TABLE>");
    return l;
}

QString pie()
{
    return QStringLiteral("<P>Menhirvista</P>");
}

// Splits each list on commas and semicolons, trims the pieces and drops empty ones: "a@x; b@y,,"
// gives a@x and b@y.
QStringList direcciones(const QStringList &listas)
{
    static const QRegularExpression sep(QStringLiteral("[,;]"));
    QStringList res;
    for (const QString &lista : listas)
        for (const QString &a : lista.split(sep))
            if (!a.trimmed().isEmpty())
                res << a.trimmed();
    return res;
}

// 45 bytes of UTF-8 take 60 base64 characters, and the 12 of "=?UTF-8?B?" and "?=" bring that to
// 72, within 75. Chunks are joined by CRLF and a space, which folds the header line. An empty text
// still gives one empty encoded word.
QByteArray palabra_codificada(const QString &texto)
{
    // Chunks of whole characters that stay within 75 characters once encoded.
    QByteArray res;
    QString trozo;
    auto vaciar = [&] {
        if (trozo.isEmpty())
            return;
        if (!res.isEmpty())
            res += "\r\n ";
        res += "=?UTF-8?B?" + trozo.toUtf8().toBase64() + "?=";
        trozo.clear();
    };
    for (qsizetype i = 0; i < texto.size(); ++i) {
        QString c = texto.at(i);
        // A surrogate pair is taken whole, so no chunk splits a character.
        if (texto.at(i).isHighSurrogate() && i + 1 < texto.size())
            c += texto.at(++i);
        if ((trozo + c).toUtf8().size() > 45)
            vaciar();
        trozo += c;
    }
    vaciar();
    return res.isEmpty() ? QByteArray("=?UTF-8?B?" "?=") : res;
}

// Breaks with a soft "=" when a token would pass column 75, so no line, "=" included, exceeds 76
// characters.
QByteArray quoted_printable(const QByteArray &utf8)
{
    QByteArray res;
    int columna = 0;
    auto poner = [&](const QByteArray &s) {
        if (columna + s.size() > 75) {
            res += "=\r\n";
            columna = 0;
        }
        res += s;
        columna += int(s.size());
    };
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const unsigned char c = uchar(utf8.at(i));
        // A CRLF stays as a hard line break and resets the column; a lone CR or LF is encoded.
        if (c == '\r' && i + 1 < utf8.size() && utf8.at(i + 1) == '\n') {
            res += "\r\n";
            columna = 0;
            ++i;
            continue;
        }
        // A space or tab before a line end, or at the very end, is encoded because such whitespace
        // can be stripped on the way: "a \r\n" becomes "a=20\r\n".
        const bool final_de_linea = i + 1 == utf8.size() || utf8.at(i + 1) == '\r';
        if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !final_de_linea))
            poner(QByteArray(1, char(c)));
        else
            poner("=" + QByteArray::number(c, 16).toUpper().rightJustified(2, '0'));
    }
    return res;
}

QByteArray mensaje(const TDatosAviso &d, const QDateTime &fecha, const QByteArray &id)
{
    // Only the first entry of each recipient list is used.
    const QStringList para = direcciones({d.destinatarios.value(0)});
    const QStringList copia = direcciones({d.destinatarios_copia.value(0)});
    const QString remitente = direcciones({d.direccion_remitente}).value(0);
    // A CR or LF in any header field gives an empty message, so no field can add header lines.
    // enviar reports that as a header failure.
    for (const QString &campo : QStringList{d.remitente, d.asunto, remitente} + para + copia)
        if (campo.contains(QLatin1Char('\r')) || campo.contains(QLatin1Char('\n')))
            return {};
    QByteArray m;
    m += "Date: " + fecha.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    m += "Message-ID: <" + id + ">\r\n";
    m += "From: " + palabra_codificada(d.remitente) + " <" + remitente.toUtf8() + ">\r\n";
    // Addresses go out as plain UTF-8, not as encoded words.
    m += "To: " + para.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    if (!copia.isEmpty())
        m += "Cc: " + copia.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    m += "Subject: " + palabra_codificada(d.asunto) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/html; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    // The body lines are joined with CRLF before encoding.
    m += quoted_printable(d.cuerpo.join(QStringLiteral("\r\n")).toUtf8()) + "\r\n";
    return m;
}

// call_once runs curl_global_init a single time, even when tasks on several threads start
// together.
void iniciar()
{
    static std::once_flag una;
    std::call_once(una, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace CorreoAvisos

namespace {

// Resolves and connects within the time-out; -1 when neither worked.
int conectar(const QString &servidor, int puerto, int ms)
{
    addrinfo pista{};
    pista.ai_family = AF_UNSPEC;
    pista.ai_socktype = SOCK_STREAM;
    addrinfo *lista = nullptr;
    const QByteArray nombre = servidor.toUtf8();
    const QByteArray servicio = QByteArray::number(puerto);
    if (getaddrinfo(nombre.constData(), servicio.constData(), &pista, &lista) != 0)
        return -1;
    int fd = -1;
    // Each address is tried in turn until one connects. The socket is non-blocking, so connect
    // returns EINPROGRESS; poll waits up to ms for it to become writable, and SO_ERROR tells
    // whether the connection succeeded. Each address gets its own ms.
    for (addrinfo *a = lista; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            break;
        bool ok = false;
        if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, ms) == 1) {
                int error = 0;
                socklen_t largo = sizeof error;
                ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &largo) == 0 && error == 0;
            }
        }
        if (!ok) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(lista);
    // Blocking mode is restored before curl gets the socket.
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

struct Lectura
{
    QByteArray datos;
    qsizetype pos = 0;
};

// Curl's read callback copies up to tam*n bytes from pos. Returning 0 at the end of the data ends
// the upload.
size_t leer(char *buffer, size_t tam, size_t n, void *usuario)
{
    auto *l = static_cast<Lectura *>(usuario);
    const size_t quedan = size_t(l->datos.size() - l->pos);
    const size_t dar = std::min(quedan, tam * n);
    std::memcpy(buffer, l->datos.constData() + l->pos, dar);
    l->pos += qsizetype(dar);
    return dar;
}

// Hands over the connected socket, once.
curl_socket_t abrir_socket(void *fd, curlsocktype, curl_sockaddr *)
{
    const int dar = *static_cast<int *>(fd);
    *static_cast<int *>(fd) = -1;
    return dar < 0 ? CURL_SOCKET_BAD : dar;
}

// Tells curl the socket is already connected, so it skips its own connect.
int socket_conectado(void *, curl_socket_t, curlsocktype)
{
    return CURL_SOCKOPT_ALREADY_CONNECTED;
}

} // namespace

TTareaEnvioMail::TTareaEnvioMail(TDatosAviso datos, std::function<void()> al_enviar)
    : m_datos(std::move(datos)), m_al_enviar(std::move(al_enviar))
{
    // The thread object deletes itself once run has returned.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

// Runs on the worker thread. al_enviar is called only on success, and terminado carries the first
// recipient list.
void TTareaEnvioMail::run()
{
    MotivoFallo motivo = MotivoFallo::Ninguno;
    int respuesta = 0;
    const ResultadoEnvio r = enviar(&motivo, &respuesta);
    if (r == ResultadoEnvio::Enviado && m_al_enviar)
        m_al_enviar();
    emit terminado(r, m_datos.destinatarios.value(0), motivo, respuesta);
}

namespace {

// Send and receive errors mean a refusal when the server had answered 400 or more, and a
// connection failure otherwise.
MotivoFallo motivo_de(CURLcode rc, long respuesta)
{
    switch (rc) {
    case CURLE_LOGIN_DENIED:
        return MotivoFallo::Acceso;
    case CURLE_OPERATION_TIMEDOUT:
        return MotivoFallo::Tiempo;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return MotivoFallo::Cifrado;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
        return respuesta >= 400 ? MotivoFallo::Respuesta : MotivoFallo::Conexion;
    default:
        return respuesta >= 400 ? MotivoFallo::Respuesta : MotivoFallo::Otro;
    }
}

// The certificate checks (OpenSSL's codes) that fail because no trusted authority signed the
// server's certificate: it signed itself, or its authority is not among this computer's.
bool certificado_no_confiado(long verificacion)
{
    enum : long {
        EmisorNoEncontrado = 2,       // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT
        AutofirmadoSolo = 18,         // X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT
        AutofirmadoEnCadena = 19,     // X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN
        EmisorNoLocal = 20,           // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY
        HojaSinVerificar = 21,        // X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE
    };
    switch (verificacion) {
    case EmisorNoEncontrado:
    case AutofirmadoSolo:
    case AutofirmadoEnCadena:
    case EmisorNoLocal:
    case HojaSinVerificar:
        return true;
    default:
        return false;
    }
}

} // namespace

// Connects first, then builds the message and recipients, then gives curl the connected socket and
// the message through leer.
ResultadoEnvio TTareaEnvioMail::enviar(MotivoFallo *motivo, int *respuesta)
{
    CorreoAvisos::iniciar();
    int fd = conectar(m_datos.servidor, m_datos.puerto, kConexionMs);
    if (fd < 0) {
        *motivo = MotivoFallo::Conexion;
        return ResultadoEnvio::SinConexion;
    }
    // Milliseconds since the epoch plus this object's address in hex, so two tasks alive in the
    // same millisecond get different IDs.
    const QByteArray id = QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '.'
                          + QByteArray::number(quintptr(this), 16) + "@menhirvista";
    Lectura lectura{CorreoAvisos::mensaje(m_datos, QDateTime::currentDateTime(), id)};
    const QStringList rcpt = CorreoAvisos::direcciones({m_datos.destinatarios.value(0),
                                                       m_datos.destinatarios_copia.value(0)});
    const QString desde = CorreoAvisos::direcciones({m_datos.direccion_remitente}).value(0);
    // An empty message means a header field held a line break.
    if (lectura.datos.isEmpty() || rcpt.isEmpty() || desde.contains(QLatin1Char('\r'))
        || desde.contains(QLatin1Char('\n'))) {
        ::close(fd);
        *motivo = MotivoFallo::Cabecera;
        return ResultadoEnvio::Fallo;
    }
    CURL *curl = curl_easy_init();
    if (!curl) {
        ::close(fd);
        *motivo = MotivoFallo::Otro;
        return ResultadoEnvio::Fallo;
    }
    // Port 465 speaks TLS from the first byte; elsewhere the connection turns encrypted when
    // the server offers STARTTLS, before any log-in.
    const bool implicito = m_datos.puerto == 465;
    const QByteArray url = (implicito ? "smtps://" : "smtp://") + m_datos.servidor.toUtf8() + ':'
                           + QByteArray::number(m_datos.puerto);
    const QByteArray autoridades = m_datos.autoridades.toUtf8();
    const QByteArray from = '<' + desde.toUtf8() + '>';
    curl_slist *destinos = nullptr;
    for (const QString &a : rcpt)
        destinos = curl_slist_append(destinos, QByteArray('<' + a.toUtf8() + '>').constData());
    const QByteArray usuario = m_datos.usuario.toUtf8();
    const QByteArray clave = m_datos.clave.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // CURLUSESSL_ALL requires TLS. CURLUSESSL_TRY uses STARTTLS when it is offered and otherwise
    // goes on in plain text.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(implicito ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!autoridades.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, autoridades.constData());
    // NOSIGNAL lets the time-out work on this worker thread without signals.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(kAvisoMs));
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, abrir_socket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &fd);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, socket_conectado);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, destinos);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, leer);
    curl_easy_setopt(curl, CURLOPT_READDATA, &lectura);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Only autenticacion 1 logs in, and then with AUTH=LOGIN.
    if (m_datos.autenticacion == 1) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, clave.constData());
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    const CURLcode rc = curl_easy_perform(curl);
    long codigo = 0;
    // The server's code and the certificate result are read before the handle is cleaned up.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &codigo);
    long verificacion = 0;
    curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verificacion);
    curl_slist_free_all(destinos);
    curl_easy_cleanup(curl);   // closes the socket it was handed
    // fd is still open only when curl never asked for the socket.
    if (fd >= 0)
        ::close(fd);
    if (rc == CURLE_OK)
        return ResultadoEnvio::Enviado;
    *motivo = motivo_de(rc, codigo);
    // A TLS failure is narrowed when the certificate had no trusted authority.
    if (*motivo == MotivoFallo::Cifrado && certificado_no_confiado(verificacion))
        *motivo = MotivoFallo::CertificadoNoConfiado;
    *respuesta = int(codigo);
    return ResultadoEnvio::Fallo;
}

void TEsperaAviso::marcar()
{
    // Set under the mutex, so a waiter in esperar cannot miss the change between its check and its
    // wait.
    std::lock_guard<std::mutex> cerrojo(m_estado->mutex);
    m_estado->hecho = true;
    m_estado->cond.notify_all();
}

void TEsperaAviso::limpiar()
{
    // Cleared without the lock; cerrar calls it before any send starts.
    m_estado->hecho = false;
}

bool TEsperaAviso::hecho() const
{
    return m_estado->hecho;
}

std::function<void()> TEsperaAviso::marca() const
{
    // The closure captures m_estado, so the mail task can mark the state from its own thread.
    return [estado = m_estado] {
        std::lock_guard<std::mutex> cerrojo(estado->mutex);
        estado->hecho = true;
        estado->cond.notify_all();
    };
}

// Waits up to pasos slices of paso_ms and returns the slices used. With 10 slices of 500 ms and
// the mark at 1.2 s, the result is 3. A mark made beforehand gives 0, and no mark gives pasos.
int TEsperaAviso::esperar(int pasos, int paso_ms)
{
    std::unique_lock<std::mutex> cerrojo(m_estado->mutex);
    int dados = 0;
    while (dados < pasos && !m_estado->hecho) {
        m_estado->cond.wait_for(cerrojo, std::chrono::milliseconds(paso_ms), [this] { return bool(m_estado->hecho); });
        ++dados;
    }
    return dados;
}

#include "Clock.h"
#include "IniFile.h"
#include "Paths.h"
#include "Umdatos.h"

TAvisosCorreo::TAvisosCorreo(TDatos &datos, CorreoAvisos::Textos textos, QObject *parent)
    : QObject(parent), m_datos(datos), m_textos(std::move(textos))
{
}

qint64 TAvisosCorreo::periodo_ms()
{
    const qint64 minutos = m_datos.webconfig(QStringLiteral("frecuencia")).toLongLong();
    // Minutes become milliseconds: 5 gives 300000. Zero, a negative value or a non-number gives 0.
    return minutos <= 0 ? 0 : minutos * 60000;
}

void TAvisosCorreo::TimerMailTimer()
{
    // A status notice goes out only when both "cada" and "estado" are set.
    if (m_datos.webconfig(QStringLiteral("cada")).toBool() && m_datos.webconfig(QStringLiteral("estado")).toBool())
        enviar_correo(TipoAviso::Estado);
}

bool TAvisosCorreo::enviar_correo(TipoAviso tipo, const Campos &campos)
{
    Campos c = campos;
    // A test uses the caller's fields; every other kind reads them from webconfig.
    if (tipo != TipoAviso::Prueba) {
        auto w = [this](const char *col) { return m_datos.webconfig(QString::fromLatin1(col)).toString(); };
        c = {w("de"), w("to1"), w("to2"), w("smtp"), w("port")};
        if (c.smtp.trimmed().isEmpty() || c.port.trimmed().isEmpty() || c.to1.trimmed().isEmpty()) {
            if (tipo == TipoAviso::Fin)
                m_fin.marcar();
            return false;
        }
    }
    const IniFile setup(Paths::setupIni(), IniFile::Access::OwnerOnly);
    if (tipo != TipoAviso::Prueba)
        c.autentificacion = setup.readBool(QStringLiteral("SMTP"), QStringLiteral("autentificacion"));
    bool ok = false;
    const int puerto = c.port.trimmed().toInt(&ok);
    if (!ok || puerto <= 0 || puerto > 65535) {
        // Told as any other failure, after this call has returned.
        QMetaObject::invokeMethod(this, [this, tipo, to1 = c.to1, servidor = c.smtp.trimmed()] {
            if (tipo == TipoAviso::Prueba)
                emit prueba_terminada(ResultadoEnvio::SinConexion, to1, texto_motivo(MotivoFallo::Puerto, 0, servidor));
            else
                terminado(tipo, servidor, ResultadoEnvio::SinConexion, MotivoFallo::Puerto, 0);
        }, Qt::QueuedConnection);
        return false;
    }
    TDatosAviso d;
    d.servidor = c.smtp.trimmed();
    d.puerto = puerto;
    d.usuario = setup.readString(QStringLiteral("SMTP"), QStringLiteral("user"));
    d.clave = setup.readString(QStringLiteral("SMTP"), QStringLiteral("pass"));
    d.autenticacion = c.autentificacion ? 1 : 0;
    d.direccion_remitente = c.to1.trimmed();
    d.remitente = c.de;
    d.asunto = CorreoAvisos::asunto(tipo, Clock::current().now().time(), operador ? operador() : QString(), m_textos);
    d.destinatarios = {c.to1};
    d.destinatarios_copia = {c.to2};
    // Only the status notice gets the table; every notice ends with the footer.
    if (tipo == TipoAviso::Estado)
        d.cuerpo = CorreoAvisos::tabla_estado_puestos(cabeceras ? cabeceras() : QStringList(),
                                                      filas ? filas() : QList<TFilaAviso>(), m_textos);
    d.cuerpo << CorreoAvisos::pie();
    d.prueba = tipo == TipoAviso::Prueba;
    // The end notice carries the mark, so cerrar's wait ends when it is sent. A failed send leaves
    // it unmarked, and cerrar then waits every slice.
    auto *tarea = new TTareaEnvioMail(d, tipo == TipoAviso::Fin ? m_fin.marca() : std::function<void()>());
    // Queued, so the handler runs on this object's thread, not the worker's.
    connect(tarea, &TTareaEnvioMail::terminado, this,
            [this, tipo, servidor = d.servidor](ResultadoEnvio r, const QString &destinatario, MotivoFallo motivo,
                                                int respuesta) {
                // The test's window says itself that no connection was made; for a certificate
                // not trusted it also says how to trust it.
                if (tipo == TipoAviso::Prueba) {
                    QString texto = motivo == MotivoFallo::Conexion ? QString() : texto_motivo(motivo, respuesta, servidor);
                    if (motivo == MotivoFallo::CertificadoNoConfiado)
                        texto += QLatin1Char('\n') + m_textos(QStringLiteral("confiar_certificado"));
                    emit prueba_terminada(r, destinatario, texto);
                }
                terminado(tipo, servidor, r, motivo, respuesta);
            }, Qt::QueuedConnection);
    tarea->start();
    return true;
}

// Turns a reason into its text; the connection and certificate texts name the server, and the
// reply text gives the code.
QString TAvisosCorreo::texto_motivo(MotivoFallo motivo, int respuesta, const QString &servidor) const
{
    switch (motivo) {
    case MotivoFallo::Ninguno: return {};
    case MotivoFallo::Conexion: return m_textos(QStringLiteral("motivo_conexion")).arg(servidor);
    case MotivoFallo::Puerto: return m_textos(QStringLiteral("motivo_puerto"));
    case MotivoFallo::Cifrado: return m_textos(QStringLiteral("motivo_cifrado"));
    case MotivoFallo::CertificadoNoConfiado: return m_textos(QStringLiteral("motivo_certificado")).arg(servidor);
    case MotivoFallo::Acceso: return m_textos(QStringLiteral("motivo_acceso"));
    case MotivoFallo::Respuesta: return m_textos(QStringLiteral("motivo_respuesta")).arg(respuesta);
    case MotivoFallo::Tiempo: return m_textos(QStringLiteral("motivo_tiempo"));
    case MotivoFallo::Cabecera: return m_textos(QStringLiteral("motivo_cabecera"));
    case MotivoFallo::Otro: break;
    }
    return m_textos(QStringLiteral("motivo_otro"));
}

void TAvisosCorreo::terminado(TipoAviso tipo, const QString &servidor, ResultadoEnvio resultado, MotivoFallo motivo,
                              int respuesta)
{
    if (resultado == ResultadoEnvio::Enviado) {
        // A success after a reported failure clears the flag and says so. A successful test clears
        // it too.
        if (std::exchange(m_fallo_dicho, false))
            emit aviso_enviado();
    } else if (tipo != TipoAviso::Prueba && !m_fallo_dicho) {
        // The test tells its own result; an automatic notice is told once until one is sent.
        m_fallo_dicho = true;
        emit aviso_fallido(m_textos(QStringLiteral("aviso_fallido"))
                               .arg(m_textos(CorreoAvisos::clave_aviso(tipo)), texto_motivo(motivo, respuesta, servidor)));
    }
    // aviso_terminado is emitted for every result.
    emit aviso_terminado(tipo, resultado);
}

int TAvisosCorreo::cerrar(int pasos, int paso_ms)
{
    // Clears any earlier mark, then sends the end notice when "fin" is set or marks it done.
    // Returns the slices waited.
    m_fin.limpiar();
    if (m_datos.webconfig(QStringLiteral("fin")).toBool())
        enviar_correo(TipoAviso::Fin);
    else
        m_fin.marcar();
    return m_fin.esperar(pasos, paso_ms);
}
