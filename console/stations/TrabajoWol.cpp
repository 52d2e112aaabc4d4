/*
 * Runs a wake-on-LAN or MAC-discovery pass over a list of stations on a thread of its own, one
 * station after another, and hands each result to the object's thread by a queued call. The static
 * helpers read the station rows from table puestos before a run and store a MAC that was found. A
 * new run, and the destructor, first stop the run going on and wait for it.
 */
#include "TrabajoWol.h"

#include "Database.h"
#include "Umdatos.h"

#include <QPointer>
#include <QThread>

TTrabajoWol::TTrabajoWol(QObject *parent) : QObject(parent) {}

TTrabajoWol::~TTrabajoWol()
{
    detener();
}

bool TTrabajoWol::en_marcha() const
{
    return m_hilo && m_hilo->isRunning();
}

void TTrabajoWol::detener()
{
    if (!m_hilo)
        return;
    // The flag is shared with the thread, which checks it before each station; wait returns once
    // the station being handled is done.
    m_parar->store(true);
    m_hilo->wait();
    m_hilo.reset();
}

void TTrabajoWol::comenzar(Modo modo, const QList<PuestoWol> &puestos, const ConsultaMac &consulta)
{
    detener();
    auto parar = std::make_shared<std::atomic_bool>(false);
    m_parar = parar;
    // A result is delivered only while the object exists, this run is still the latest and it was
    // not stopped, so nothing queued by an earlier run reaches the owner.
    const int run = ++m_run;
    QPointer<TTrabajoWol> yo(this);
    // Results of a run that was stopped are not delivered.
    auto entregar = [this, yo, run, parar](auto &&f) {
        QMetaObject::invokeMethod(
            this,
            [yo, run, parar, f] {
                if (yo && yo->m_run == run && !parar->load())
                    f();
            },
            Qt::QueuedConnection);
    };
    // The by-copy capture copies puestos, modo and consulta, so the thread works on its own
    // copies.
    m_hilo.reset(QThread::create([=, this] {
        for (int i = 0; i < puestos.size() && !parar->load(); ++i) {
            const PuestoWol p = puestos.at(i);
            QString mac;
            bool enviado = false;
            if (modo == Modo::Despertar) {
                // Without a MAC nothing is sent, but the result still comes, with enviado false.
                enviado = !p.mac.isEmpty();
                if (enviado)
                    enviar_wol(p.mac, p.direccion);
                mac = p.mac;
            } else if (!p.direccion.isEmpty()) {
                mac = obtener_mac(p.direccion, consulta);
            }
            entregar([this, i, p, mac, enviado] { emit resultado(i, p.npuesto, mac, enviado); });
        }
        if (!parar->load())
            entregar([this] { emit terminado(); });
    }));
    // Named, so that a look at the process's threads tells it apart.
    m_hilo->setObjectName(QStringLiteral("wol"));
    m_hilo->start();
}

QList<PuestoWol> TTrabajoWol::filas_despertar(TDatos &datos, qint64 grupo, qint32 npuesto)
{
    const bool host = datos.opcion(QStringLiteral("Host")).toInt() != 0;
    QString sql = QStringLiteral("SELECT npuesto, ip, mac FROM puestos");
    QVariantList v;
    if (grupo < 0) {
        sql += QStringLiteral(" WHERE npuesto = ?");
        v << npuesto;
    } else if (grupo > 0) {
        sql += QStringLiteral(" WHERE grupo = ?");
        v << grupo;
    }
    QList<PuestoWol> filas;
    Statement s = datos.db().query(sql + QStringLiteral(" ORDER BY rowid"), v);
    while (s.next())
        filas.append({qint32(s.intValue(0)), host ? QString() : s.text(1), s.text(2)});
    return filas;
}

QList<PuestoWol> TTrabajoWol::filas_descubrir(TDatos &datos, const QList<qint32> &numeros)
{
    const bool host = datos.opcion(QStringLiteral("Host")).toInt() != 0;
    QList<PuestoWol> filas;
    for (qint32 n : numeros) {
        Statement s = datos.db().query(QStringLiteral("SELECT ip, host, mac FROM puestos WHERE npuesto = ?"), {n});
        if (s.next())
            filas.append({n, s.text(host ? 1 : 0).trimmed(), s.text(2)});
    }
    return filas;
}

bool TTrabajoWol::guardar_mac(TDatos &datos, qint32 npuesto, const QString &mac)
{
    if (mac.isEmpty() || mac == QLatin1String("00-00-00-00-00-00"))
        return false;
    return datos.db().exec(QStringLiteral("UPDATE puestos SET mac = ? WHERE npuesto = ?"), {mac, npuesto});
}
