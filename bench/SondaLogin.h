#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A station's socket bound to 127.0.0.n, connected to the console's port, without Nagle; -1
// when it cannot connect.
int conectarPuesto(int n, quint16 puerto);
// The identities that begin every message of station n ("127.0.0.n\t127.0.0.n\t").
QByteArray identidadPuesto(int n);

// A station that logs in again and again from a thread of its own: one login every 100 ms, each
// timed up to the CR of its answer.
class SondaLogin
{
public:
    struct Respuesta {
        qint64 enviadoUs;   // when the login was sent (Medidas::ahoraUs)
        qint64 us;          // how long its answer took
    };

    SondaLogin(int socket, int puesto, const QByteArray &login = "LOGIN", const QByteArray &pass = "clave");
    ~SondaLogin();

    void arrancar();
    void parar();
    std::vector<Respuesta> respuestas();
    // Logins still without an answer when the probe stopped, with how long they had waited.
    std::vector<Respuesta> sinRespuesta();

private:
    int m_socket;
    QByteArray m_mensaje;
    std::thread m_hilo;
    std::atomic<bool> m_parar{false};
    std::mutex m_mutex;
    std::vector<Respuesta> m_respuestas;
    std::vector<Respuesta> m_sinRespuesta;
};
