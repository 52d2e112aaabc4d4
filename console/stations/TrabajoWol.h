#pragma once

#include "EncendidoRed.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;
class TDatos;

// One station of a wake-on-LAN or discovery run, read on the window thread before it starts.
struct PuestoWol {
    qint32 npuesto = 0;
    // Wake: the IP address, empty in host-name mode (the packet is broadcast). Discovery: the
    // name to ask (ip, or host in host-name mode).
    QString direccion;
    QString mac;
};

// The worker of the wake-on-LAN dialog: it only sends, asks and waits. Each result comes back
// to the owner's thread by queued signal; a run is stopped before its next station.
class TTrabajoWol : public QObject
{
    Q_OBJECT
public:
    enum class Modo { Despertar, Descubrir };

    explicit TTrabajoWol(QObject *parent = nullptr);
    ~TTrabajoWol() override;   // stops and waits

    // Stops a run going on, then starts one from the first station.
    void comenzar(Modo modo, const QList<PuestoWol> &puestos, const ConsultaMac &consulta = {});
    // Stops before the next station and waits until the worker has ended.
    void detener();
    bool en_marcha() const;

    // Wake run: the rows of table puestos, all, of one group (grupo > 0), or the one numbered
    // npuesto (grupo < 0); in table order.
    static QList<PuestoWol> filas_despertar(TDatos &datos, qint64 grupo, qint32 npuesto);
    // Discovery: these station numbers in this order, each with the name to ask; numbers
    // without a row are skipped.
    static QList<PuestoWol> filas_descubrir(TDatos &datos, const QList<qint32> &numeros);
    // A discovered MAC stored in the row; false (the row kept) for an empty or zero one.
    static bool guardar_mac(TDatos &datos, qint32 npuesto, const QString &mac);

signals:
    // Wake: mac is what was sent (enviado false: no MAC, "wolfail"). Discovery: the MAC
    // found, empty for a failure.
    void resultado(int indice, qint32 npuesto, const QString &mac, bool enviado);
    // The run went through every station (not when it was stopped).
    void terminado();

private:
    std::unique_ptr<QThread> m_hilo;
    std::shared_ptr<std::atomic_bool> m_parar;
    int m_run = 0;
};
