/*
 * Runs one card procedure on its own QThread and gives it an Enlace that forwards each window call
 * to the application's thread as a blocking queued call. Cancelling marks the Enlace first, so the
 * worker's window calls and waits return at once, then cancels the card object's wait. cancelar
 * then runs a local event loop for up to espera_ms, waiting for the thread to end. A thread still
 * running after that is detached from this object, and a queued slot frees it, with its card
 * object, once it finishes.
 */
#include "TrabajoTarjeta.h"

#include "UPCSC.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

// The procedure's side of the window. Each call hops to the window thread and waits there;
// ventana is only touched on the window thread, and never once cancelled.
class TTrabajoTarjeta::Enlace final : public TVentanaTarjeta
{
public:
    // A pointer rather than a reference, so cancelar can clear it.
    explicit Enlace(TVentanaTarjeta &ventana) : m_ventana(&ventana) {}

    // Window thread.
    void cancelar()
    {
        {
            std::lock_guard l(m_mutex);
            m_cancelado = true;
        }
        // Cleared on the window thread, where the queued lambdas also run, so it cannot change in
        // the middle of a call through it.
        m_ventana = nullptr;
        // Wakes a worker sleeping in esperar.
        m_despertar.notify_all();
    }

    bool cancelado() const override
    {
        std::lock_guard l(m_mutex);
        return m_cancelado;
    }

    void anadir_linea(const LineaTarjeta &linea) override
    {
        en_ventana([&](TVentanaTarjeta &v) { v.anadir_linea(linea); });
    }
    void limpiar_lineas() override
    {
        en_ventana([](TVentanaTarjeta &v) { v.limpiar_lineas(); });
    }
    void habilitar_aceptar(bool si) override
    {
        en_ventana([si](TVentanaTarjeta &v) { v.habilitar_aceptar(si); });
    }
    void habilitar_grabar(bool si) override
    {
        en_ventana([si](TVentanaTarjeta &v) { v.habilitar_grabar(si); });
    }
    void poner_login_leido(const QString &login) override
    {
        en_ventana([&](TVentanaTarjeta &v) { v.poner_login_leido(login); });
    }
    // Returns an empty string when cancelled, because the lambda never runs.
    QString login_actual() override
    {
        QString login;
        en_ventana([&](TVentanaTarjeta &v) { login = v.login_actual(); });
        return login;
    }
    // Returns std::nullopt when cancelled.
    std::optional<TFilaCuenta> leer_cuenta(const QString &login) override
    {
        std::optional<TFilaCuenta> fila;
        en_ventana([&](TVentanaTarjeta &v) { fila = v.leer_cuenta(login); });
        return fila;
    }
    // The predicate ends the wait at once for a cancel that came before it, and it ignores
    // spurious wakeups.
    void esperar(int ms) override
    {
        std::unique_lock l(m_mutex);
        m_despertar.wait_for(l, std::chrono::milliseconds(ms), [this] { return m_cancelado; });
    }

private:
    // Called only from the worker, because a blocking queued call made from the receiver's own
    // thread would deadlock. f is captured by reference because the caller stays blocked until it
    // has run.
    template <typename F>
    void en_ventana(F &&f)
    {
        if (cancelado())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, &f] {
                // Checked again on the window thread, since a cancel may arrive while the call is
                // queued.
                if (m_ventana && !cancelado())
                    f(*m_ventana);
            },
            Qt::BlockingQueuedConnection);
    }

    TVentanaTarjeta *m_ventana;
    mutable std::mutex m_mutex;
    std::condition_variable m_despertar;
    bool m_cancelado = false;
};

TTrabajoTarjeta::TTrabajoTarjeta(TVentanaTarjeta &ventana, QObject *parent) : QObject(parent), m_ventana(ventana) {}

// Cancels with no card object to hand over; a worker still running is detached as in cancelar.
TTrabajoTarjeta::~TTrabajoTarjeta()
{
    TSmartCard *ninguna = nullptr;
    cancelar(ninguna);
}

bool TTrabajoTarjeta::iniciar(std::function<void(TVentanaTarjeta &)> proceso)
{
    if (trabajando())
        return false;
    // Joins and deletes a thread from an earlier, finished procedure.
    recoger();
    m_enlace = std::make_shared<Enlace>(m_ventana);
    // The thread holds its own share of the Enlace, so it stays valid after this object lets go of
    // a detached worker.
    m_hilo = QThread::create([enlace = m_enlace, proceso = std::move(proceso)] { proceso(*enlace); });
    m_hilo->setObjectName(QStringLiteral("TrabajoTarjeta"));
    connect(m_hilo, &QThread::finished, this, &TTrabajoTarjeta::terminado);
    m_hilo->start();
    return true;
}

bool TTrabajoTarjeta::trabajando() const
{
    return m_hilo && m_hilo->isRunning();
}

void TTrabajoTarjeta::recoger()
{
    if (!m_hilo)
        return;
    m_hilo->wait();
    delete m_hilo;
    m_hilo = nullptr;
}

void TTrabajoTarjeta::cancelar(TSmartCard *&tarjeta, int espera_ms)
{
    if (!m_hilo)
        return;
    if (m_enlace)
        m_enlace->cancelar();
    if (tarjeta)
        tarjeta->cancelar();
    if (m_hilo->isRunning()) {
        // The worker's calls to the window are served meanwhile (they return at once now).
        QEventLoop bucle;
        QTimer plazo;
        plazo.setSingleShot(true);
        connect(m_hilo, &QThread::finished, &bucle, &QEventLoop::quit);
        connect(&plazo, &QTimer::timeout, &bucle, &QEventLoop::quit);
        plazo.start(espera_ms);
        // Checked again because a thread that ended before the connections were made would leave
        // the loop waiting for the full espera_ms.
        if (m_hilo->isRunning())
            bucle.exec();
    }
    if (!m_hilo->isRunning()) {
        recoger();
        return;
    }
    // Still held by the card: let it go with the card object it uses.
    QThread *hilo = std::exchange(m_hilo, nullptr);
    TSmartCard *suya = std::exchange(tarjeta, nullptr);
    // From here on, terminado is not emitted for this thread.
    disconnect(hilo, nullptr, this, nullptr);
    // Both the finished connection and the call below may queue liberar; the flag lets only the
    // first run do the work.
    auto hecho = std::make_shared<bool>(false);
    const auto liberar = [hilo, suya, hecho] {
        if (*hecho)
            return;
        *hecho = true;
        hilo->wait();
        if (suya) {
            suya->destruir_tarjeta();
            delete suya;
        }
        hilo->deleteLater();
    };
    // hilo belongs to the thread that created it, so liberar runs on the window thread.
    connect(hilo, &QThread::finished, hilo, liberar, Qt::QueuedConnection);
    // Covers a thread that finished before the connection above was made.
    if (hilo->isFinished())
        QMetaObject::invokeMethod(hilo, liberar, Qt::QueuedConnection);
}
