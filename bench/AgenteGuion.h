#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// One station's agent on a thread of its own, running a script: a plain blocking socket bound
// to the station's address, named with one MSG once connected. The script sends messages one
// write each, waits for texts and sleeps to absolute deadlines (monotonic us); every wait reads
// what the console sends meanwhile. When TCP does not take a message, the send waits for it:
// the console holds the station back. For the stations that press on the console and for the
// probes that time their logins.
class AgenteGuion
{
public:
    using Guion = std::function<void(AgenteGuion &)>;

    // Station index puesto (0-based, direccionPuesto).
    explicit AgenteGuion(int puesto) : m_puesto(puesto) {}
    ~AgenteGuion();

    // Connects to the console on puerto and runs the script once connected.
    void arrancar(quint16 puerto, Guion guion);
    // The script's waits and sends return false from now on; the thread ends.
    void parar();

    int puesto() const { return m_puesto; }
    bool conectado() const { return m_conectado.load(); }
    bool terminado() const { return m_terminado.load(); }

    // Script side, on the agent's thread. "id TAB id TAB carga" in one write; false once the
    // connection failed or the agent stops.
    bool enviar(const QByteArray &carga);
    // The next text that begins with one of prefijos (any text when empty), by hastaUs; empty
    // when none came, or the agent stops. llegadaUs: when it came.
    QByteArray esperar(const QList<QByteArray> &prefijos, qint64 hastaUs, qint64 *llegadaUs = nullptr);
    // Sleeps until hastaUs, reading meanwhile; false when the agent stops.
    bool dormirHasta(qint64 hastaUs);
    // Forgets the texts read and not waited for: the next esperar() takes a new one.
    void olvidar();
    bool parando() const { return m_parar.load(); }

    qint64 enviados() const { return m_enviados.load(); }
    qint64 bytesEnviados() const { return m_bytes.load(); }

private:
    void ejecutar(quint16 puerto, const Guion &guion);
    // Reads what waits; with esperaUs > 0 waits that long for something to come first.
    bool leer(qint64 esperaUs);

    int m_puesto;
    int m_fd = -1;
    std::thread m_hilo;
    std::atomic<bool> m_parar{false};
    std::atomic<bool> m_conectado{false};
    std::atomic<bool> m_terminado{false};
    std::atomic<qint64> m_enviados{0};
    std::atomic<qint64> m_bytes{0};
    QByteArray m_id;
    std::string m_pendiente;
    QList<std::pair<QByteArray, qint64>> m_textos;
};
