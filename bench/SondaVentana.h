#pragma once

#include <QObject>
#include <QtGlobal>

#include <atomic>
#include <thread>
#include <vector>

// The window thread's stalls: a thread of the probe's own posts a note of the time to the thread
// that made the probe every 10 ms; how late each note is handled is how long that thread did not
// answer (also inside a nested event loop, which handles posted notes as the outer one does).
class SondaVentana : public QObject
{
public:
    struct Muestra {
        qint64 enviadaUs;   // Medidas::ahoraUs
        qint64 tardeUs;
    };

    SondaVentana();
    ~SondaVentana() override;

    void parar();
    const std::vector<Muestra> &muestras() const { return m_muestras; }
    // The longest stall among notes sent from desdeUs up to hastaUs (to the end when 0).
    qint64 peorUs(qint64 desdeUs, qint64 hastaUs = 0) const;

private:
    std::vector<Muestra> m_muestras;
    std::atomic<bool> m_parar{false};
    std::thread m_hilo;
};
