#pragma once

#include "CupoPuestos.h"
#include "Protocolo.h"

#include "URegistroActividad.h"

#include <QObject>

class TLoginPuesto;
class TSala;
class TSupervision;
class TTareaCliente;

// Applies what a station sent to its record: the payload is decoded (Protocolo::decodificar)
// and each value has one effect. Runs on the window thread inside the server's read handler,
// with the station list locked. Logins and password changes go to the login check, print jobs
// to whoever listens (the print monitor); a log line that cannot be written is reported
// through the room's error signal. A change of administrator mode is logged only when the
// mode changes, and at most kLineasAdmin times per station within kVentanaAdminMs: the
// changes beyond are counted, and their number is logged in one line once the station's
// window has room again.
class TManejadorPuesto : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLineasAdmin = 10;
    static constexpr qint64 kVentanaAdminMs = 60 * 1000;

    // supervision charges at once a use that ends under a deactivation or before
    // administrator mode, so that its login is free again.
    TManejadorPuesto(TSala &sala, TLoginPuesto &login, TSupervision &supervision,
                     QObject *parent = nullptr);

    // Dispatches puesto.carga_recibida; false when it matched no keyword and was dropped.
    // Virtual so that a load driver can time it.
    virtual bool procesar_respuesta(TTareaCliente &puesto);
    void aplicar(TTareaCliente &puesto, const Protocolo::Carga &carga);
    // The messages the window thread took in one turn are all applied (the server calls it):
    // what they left to write together is written now. Virtual so that a load driver can
    // time it.
    virtual void terminar_turno();
    // Logs the changes of administrator mode left unlogged at the stations whose window has
    // room again (called after each supervision tick).
    void registrar_excedidos();

signals:
    // A print job held at the station (IMPPAU) and the confirmation of a print action (IMPCON).
    void trabajo_recibido(TTareaCliente *puesto, const Protocolo::Imppau &trabajo);
    void trabajo_confirmado(TTareaCliente *puesto, const Protocolo::Impcon &confirmacion);
    void turno_terminado();

private:
    void terminar(TTareaCliente &puesto);
    void terminado_bajo_capas(TTareaCliente &puesto);
    void registrar_admin(const TTareaCliente &puesto, bool fin, quint8 modo);
    void escribir(const QList<RegistroActividad::Suceso> &lineas);

    TSala &m_sala;
    TLoginPuesto &m_login;
    TSupervision &m_supervision;
    TCupoPuestos m_lineas_admin{kLineasAdmin, kVentanaAdminMs};
};
