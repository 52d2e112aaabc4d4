#pragma once

#include "ListaPuestos.h"
#include "Protocolo.h"

#include <QObject>
#include <QStringList>

#include <functional>

class TDatos;
class TTareaCliente;

// The room as the console holds it: the station list, the logins in use and what the
// station messages need from the rest of the console.
class TSala : public QObject, public Protocolo::Manejador
{
    Q_OBJECT
public:
    explicit TSala(QObject *parent = nullptr);

    TListaPuestos lista_puestos;
    QStringList cuentas_activas;
    // Stations are addressed by host name (opciones.Host).
    bool modo_host = false;
    // Set by the save at close.
    bool cerrando = false;
    // Login name of the operator logged in to the console.
    QString operador;

    void agregar_cuenta_activa(const QString &login);
    bool cuenta_activa(const QString &login) const;
    // Removes the first entry equal to login, letter case ignored.
    void quitar_cuenta_activa(const QString &login);

    // intervalo_ping := opciones.ping x 1000.
    static void leer_intervalo_ping(TDatos &datos);
    // Starts the worker of every station not deactivated, first waits spread over one period.
    void arrancar_puestos();
    // Pauses, resumes and ends one worker (deactivation, swaps, deletion).
    static void pausar(TTareaCliente &puesto);
    static void reanudar(TTareaCliente &puesto);

    // Marks a station offline after a failed send (repainting its row once).
    void marcar_desconectado(TTareaCliente &puesto);
    void marcar_conectado(TTareaCliente &puesto);

    // Administrator mode at a station: log event 4 (start) or 5 (end).
    void registrar_admin(TTareaCliente &puesto) override;

    // The end of a use not yet accounted, accounted now (set by the supervision).
    std::function<void(TTareaCliente &)> terminar_uso_pendiente;
    void terminar_uso(TTareaCliente &puesto) override;

    // The handlers of logins and password changes at the stations, when the console has them.
    Protocolo::Manejador *manejador_login = nullptr;
    void validar_login(TTareaCliente &puesto, const QString &login, const QString &pass) override;
    void aplicar_setpass(TTareaCliente &puesto, const QString &nueva, const QString &flag) override;

signals:
    void repintar_puesto(TTareaCliente *puesto);
    // A worker's text is ready to be sent.
    void enviar_texto(TTareaCliente *puesto);
    // Something could not be written (the log); shown to the operator.
    void error(const QString &texto);
};
