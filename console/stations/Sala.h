#pragma once

#include "ListaPuestos.h"
#include "Uclient.h"
#include "UsosCuenta.h"

#include <QHash>
#include <QObject>
#include <QStringList>

class TDatos;
class TEnlacePuestos;

// The room as the console holds it: the station list and the logins in use. It relays what
// its records announce, so that one connection serves every station, and applies what the
// accounts announce to their uses.
class TSala : public QObject, public TUsosCuenta
{
    Q_OBJECT
public:
    explicit TSala(QObject *parent = nullptr);

    TListaPuestos lista_puestos;
    // Stations are addressed by host name (opciones.Host).
    bool modo_host = false;
    // Set by the save at close.
    bool cerrando = false;
    // Login name of the operator logged in to the console.
    QString operador;
    // The station link; records incorporated are registered with it.
    TEnlacePuestos *enlace = nullptr;

    // The logins in use, letter case ignored; a login in use twice is held twice.
    void agregar_cuenta_activa(const QString &login);
    bool cuenta_activa(const QString &login) const override;
    // Removes the first entry equal to login, letter case ignored.
    void quitar_cuenta_activa(const QString &login);
    // Every entry as it was added, in no set order.
    QStringList cuentas_activas() const;
    void vaciar_cuentas_activas();

    // A sale's effect on the account's running use (UsosSala::aplicar_venta).
    bool anunciar_venta(const Venta &venta, TDatos &datos, TCuentas &cuentas,
                        const std::function<bool()> &confirmar, QString *error) override;

    // Appends a record to the list and relays its signals; returns its 1-based position.
    int incorporar(TTareaCliente *puesto);

    // intervalo_ping := opciones.ping x 1000.
    static void leer_intervalo_ping(TDatos &datos);
    // Starts the sends of every station not deactivated, first waits spread over one period.
    void arrancar_puestos();
    // Pauses and resumes one station's sends (deactivation, swaps).
    static void pausar(TTareaCliente &puesto);
    static void reanudar(TTareaCliente &puesto);

    // Marks a station offline after a failed send (repainting its row once).
    void marcar_desconectado(TTareaCliente &puesto);
    void marcar_conectado(TTareaCliente &puesto);

signals:
    // A record changed (TTareaCliente::cambiado of any station).
    void puesto_cambiado(TTareaCliente *puesto, TTareaCliente::Cambio cambio);
    // A record has texts to hand over to the link.
    void publicacion_pedida(TTareaCliente *puesto);
    // A station went offline or came back (the room's counts change).
    void conexion_cambiada();
    // Something could not be written (the log); shown to the operator.
    void error(const QString &texto);

protected:
    // The records' changes are relayed only once something listens to puesto_cambiado: a
    // room without a grid pays nothing for them at each tick.
    void connectNotify(const QMetaMethod &signal) override;

private:
    void relevar_cambios(TTareaCliente *puesto);
    bool m_relevando = false;
    // Case-folded login -> the entries under it, oldest first.
    QHash<QString, QStringList> m_cuentas_activas;
};
