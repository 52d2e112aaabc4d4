#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TDatos;

// Kinds of notice.
enum class TipoAviso : int { Prueba = 0, Inicio = 2, Fin = 3, Estado = 4, CambioOperador = 6 };

// How a notice ended: sent, no connection (name or TCP), or refused later.
enum class ResultadoEnvio : int { Enviado, SinConexion, Fallo };

// Why a notice was not sent: no connection, a port that is no number, the encrypted
// connection, a server certificate this computer does not trust (signed by the server itself
// or by an authority of its own), the log-in, a refusal by the server (with its reply code), no
// answer in time, a header field with a line break, or anything else.
enum class MotivoFallo : int {
    Ninguno, Conexion, Puerto, Cifrado, CertificadoNoConfiado, Acceso, Respuesta, Tiempo, Cabecera, Otro
};

// A station as the periodic notice lists it.
struct TFilaAviso
{
    qint32 num_puesto = 0;
    int estado_puesto = 0;
    bool desconectado = false;
    QString cuenta_sesion;
    qint64 tiempo_ms = 0;
};

// What one notice's worker needs; its own copy.
struct TDatosAviso
{
    QString servidor;
    int puerto = 25;
    QString usuario;
    QString clave;
    int autenticacion = 0;   // 0 none, 1 AUTH LOGIN
    QString direccion_remitente;
    QString remitente;
    QString asunto;
    QStringList destinatarios;
    QStringList destinatarios_copia;
    QStringList cuerpo;
    bool prueba = false;
    // The certificates the server's is checked against (PEM); empty: the system's.
    QString autoridades;
};

namespace CorreoAvisos {

using Textos = std::function<QString(const QString &clave)>;

// The key of the kind's name, the subject's first text.
QString clave_aviso(TipoAviso tipo);
// "hh:nn:ss", two blanks, the kind's two texts and the operator, each after two blanks.
QString asunto(TipoAviso tipo, const QTime &hora, const QString &operador, const Textos &t);
// The station table of the periodic notice, one HTML line per string; cell texts escaped.
QStringList tabla_estado_puestos(const QStringList &cabeceras, const QList<TFilaAviso> &filas, const Textos &t);
// The fixed line that ends every notice.
QString pie();
// The addresses of a list written with "," or ";" between them.
QStringList direcciones(const QStringList &listas);
// The message as sent (CRLF lines, quoted-printable UTF-8 HTML body). Empty when a header field
// holds a CR or LF.
QByteArray mensaje(const TDatosAviso &d, const QDateTime &fecha, const QByteArray &id);
// Encoded word of RFC 2047 (UTF-8, base64).
QByteArray palabra_codificada(const QString &texto);
QByteArray quoted_printable(const QByteArray &utf8);

// libcurl's global set-up, once per process, before any worker.
void iniciar();

} // namespace CorreoAvisos

// One notice on its own thread. It reports through terminado (queued to the window thread) and
// frees itself; it never waits for the window thread.
class TTareaEnvioMail : public QThread
{
    Q_OBJECT
public:
    // al_enviar runs on the worker once the notice was sent.
    explicit TTareaEnvioMail(TDatosAviso datos, std::function<void()> al_enviar = {});

    static constexpr int kConexionMs = 100;
    static constexpr int kAvisoMs = 60000;

signals:
    // respuesta: the server's last reply code (0: none).
    void terminado(ResultadoEnvio resultado, const QString &destinatario, MotivoFallo motivo, int respuesta);

protected:
    void run() override;

private:
    ResultadoEnvio enviar(MotivoFallo *motivo, int *respuesta);
    TDatosAviso m_datos;
    std::function<void()> m_al_enviar;
};

// The end of a notice the shut-down waits for, set by that notice's own worker.
class TEsperaAviso
{
public:
    void marcar();
    void limpiar();
    bool hecho() const;
    // Waits up to pasos steps of paso_ms for the mark; the steps taken.
    int esperar(int pasos = 31, int paso_ms = 100);
    // The mark as a call a worker may keep past this object's life.
    std::function<void()> marca() const;

private:
    struct Estado
    {
        std::atomic<bool> hecho{false};
        std::mutex mutex;
        std::condition_variable cond;
    };
    std::shared_ptr<Estado> m_estado = std::make_shared<Estado>();
};

// Composes the notices from webconfig, setup.ini and the operator, and starts their workers.
class TAvisosCorreo : public QObject
{
    Q_OBJECT
public:
    TAvisosCorreo(TDatos &datos, CorreoAvisos::Textos textos, QObject *parent = nullptr);

    // The logged-in operator, the station grid's five headings and the stations (list locked).
    std::function<QString()> operador;
    std::function<QStringList()> cabeceras;
    std::function<QList<TFilaAviso>()> filas;

    // The typed values the test uses, saved or not.
    struct Campos
    {
        QString de, to1, to2, smtp, port;
        bool autentificacion;   // false when not given
    };

    // Composes and starts a notice; false when none was started. Kind 0 takes campos.
    bool enviar_correo(TipoAviso tipo, const Campos &campos = {});
    // The mail timer's tick: kind 4 when cada and estado are set.
    void TimerMailTimer();
    // The timer's period in milliseconds; 0 (no periodic notice) for frecuencia <= 0.
    qint64 periodo_ms();

    // At shut-down: the end notice (or none), then the wait for its own completion. Steps taken.
    int cerrar(int pasos = 31, int paso_ms = 100);
    TEsperaAviso &espera() { return m_fin; }

    // Why a notice to servidor was not sent, as the operator reads it.
    QString texto_motivo(MotivoFallo motivo, int respuesta, const QString &servidor) const;

signals:
    // The test's worker ended; motivo: why it failed, as the operator reads it.
    void prueba_terminada(ResultadoEnvio resultado, const QString &destinatario, const QString &motivo);
    // An automatic notice failed, told once until a notice is sent: which one and why.
    void aviso_fallido(const QString &texto);
    // A notice was sent after a failure was told.
    void aviso_enviado();
    // Any notice has ended (after the two above).
    void aviso_terminado(TipoAviso tipo, ResultadoEnvio resultado);

private:
    void terminado(TipoAviso tipo, const QString &servidor, ResultadoEnvio resultado, MotivoFallo motivo,
                   int respuesta);

    TDatos &m_datos;
    CorreoAvisos::Textos m_textos;
    TEsperaAviso m_fin;
    bool m_fallo_dicho = false;
};
