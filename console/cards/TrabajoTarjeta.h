#pragma once

#include "VentanaTarjeta.h"

#include <QObject>

#include <functional>
#include <memory>

class QThread;
class TSmartCard;

// The personal-card dialog's worker: runs one card procedure at a time off the window thread.
// The procedure speaks to the window through a side of its own whose calls run on the window
// thread (on `ventana`), in order, while the worker waits for each. Once cancelled those calls
// do nothing, the waits between card steps end at once and the procedure sends nothing more to
// the card; a command already on its way cannot be called back (pcsc-lite ends no transmit), so
// a worker that the card still holds is let go and ends on its own when the card answers or is
// taken out.
class TTrabajoTarjeta : public QObject
{
    Q_OBJECT
public:
    explicit TTrabajoTarjeta(TVentanaTarjeta &ventana, QObject *parent = nullptr);
    ~TTrabajoTarjeta() override;

    // Starts proceso on the worker; false while another one runs.
    bool iniciar(std::function<void(TVentanaTarjeta &)> proceso);
    bool trabajando() const;

    // Stops the running procedure: nothing more reaches the window or the card, and what the
    // card object waits for in the resource manager is cancelled. Returns once the worker has
    // ended, or after espera_ms; a worker still running then is let go, and tarjeta (the card
    // object it uses, which the caller gives up: tarjeta is cleared) is freed on the window
    // thread when it ends.
    void cancelar(TSmartCard *&tarjeta, int espera_ms = 500);

signals:
    // The procedure ended (not emitted for one that was let go).
    void terminado();

private:
    class Enlace;
    void recoger();

    TVentanaTarjeta &m_ventana;
    std::shared_ptr<Enlace> m_enlace;
    QThread *m_hilo = nullptr;
};
