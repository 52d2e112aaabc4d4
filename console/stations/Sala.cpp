/*
 * Keeps the room's logins in use and its station records together. Logins are held under their
 * case-folded form with one entry per use, so a login used twice is removed entry by entry.
 * incorporar wires a new record's publication signal to the room and registers it with the link.
 * The records' change signals are wired lazily: the first connection to puesto_cambiado sets
 * m_relevando and connects every listed record, and incorporar connects later records itself.
 * arrancar_puestos staggers the first sends over one ping interval.
 */
#include "Sala.h"

#include "Umdatos.h"
#include "UsosSala.h"

#include <QMetaMethod>

TSala::TSala(QObject *parent) : QObject(parent) {}

void TSala::agregar_cuenta_activa(const QString &login)
{
    // "Ana" and "ANA" share one key and are held as two entries, each as written.
    m_cuentas_activas[login.toCaseFolded()].append(login);
}

bool TSala::cuenta_activa(const QString &login) const
{
    return m_cuentas_activas.contains(login.toCaseFolded());
}

void TSala::quitar_cuenta_activa(const QString &login)
{
    const auto it = m_cuentas_activas.find(login.toCaseFolded());
    if (it == m_cuentas_activas.end())
        return;
    // Removes the oldest entry under the folded key, whatever its exact letter case.
    it->removeFirst();
    if (it->isEmpty())
        m_cuentas_activas.erase(it);
}

QStringList TSala::cuentas_activas() const
{
    QStringList todas;
    for (const QStringList &entradas : m_cuentas_activas)
        todas += entradas;
    return todas;
}

void TSala::vaciar_cuentas_activas()
{
    m_cuentas_activas.clear();
}

bool TSala::anunciar_venta(const Venta &venta, TDatos &datos, TCuentas &cuentas,
                           const std::function<bool()> &confirmar, QString *error)
{
    return UsosSala::aplicar_venta(*this, venta, datos, cuentas, confirmar, error);
}

int TSala::incorporar(TTareaCliente *puesto)
{
    connect(puesto, &TTareaCliente::publicacion_pedida, this, &TSala::publicacion_pedida);
    // The relay is connected before the record joins the list, so no change is missed once
    // listening has started.
    if (m_relevando)
        relevar_cambios(puesto);
    const int posicion = lista_puestos.agregar(puesto);
    puesto->enlazar(enlace);
    return posicion;
}

void TSala::relevar_cambios(TTareaCliente *puesto)
{
    // UniqueConnection stops a record from being connected twice if connectNotify and incorporar
    // both reach it.
    connect(puesto, &TTareaCliente::cambiado, this, &TSala::puesto_cambiado, Qt::UniqueConnection);
}

void TSala::connectNotify(const QMetaMethod &signal)
{
    // Acts only on the first connection to puesto_cambiado; later listeners and other signals need
    // nothing.
    if (m_relevando || signal != QMetaMethod::fromSignal(&TSala::puesto_cambiado))
        return;
    m_relevando = true;
    auto bloqueo = lista_puestos.bloquear();
    for (TTareaCliente *p : bloqueo)
        relevar_cambios(p);
}

void TSala::leer_intervalo_ping(TDatos &datos)
{
    const int segundos = datos.opcion(QStringLiteral("ping")).toInt();
    // A missing, non-numeric or non-positive option gives 0 or less, which becomes 1 s.
    intervalo_ping = qMax(1, segundos) * 1000;
}

void TSala::arrancar_puestos()
{
    auto bloqueo = lista_puestos.bloquear();
    const auto &puestos = bloqueo.puestos();
    const qsizetype n = puestos.size();
    for (qsizetype i = 0; i < n; ++i) {
        TTareaCliente *p = puestos.at(i);
        if (p->estado_puesto == DESACTIVADO)
            continue;
        // Spread so that many stations do not all send in the same millisecond.
        const qint64 desfase = qint64(intervalo_ping) * i / qMax<qsizetype>(n, 1);
        p->iniciar(qint32(intervalo_ping - desfase));
    }
}

void TSala::pausar(TTareaCliente &puesto)
{
    puesto.pausar();
}

void TSala::reanudar(TTareaCliente &puesto)
{
    puesto.reanudar();
}

void TSala::marcar_desconectado(TTareaCliente &puesto)
{
    // An unchanged state sends no signal and repaints nothing.
    if (puesto.desconectado)
        return;
    puesto.desconectado = true;
    puesto.avisar(TTareaCliente::Cambio::Fila);
    emit conexion_cambiada();
}

void TSala::marcar_conectado(TTareaCliente &puesto)
{
    if (!puesto.desconectado)
        return;
    puesto.desconectado = false;
    puesto.avisar(TTareaCliente::Cambio::Fila);
    emit conexion_cambiada();
}

