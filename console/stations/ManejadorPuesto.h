#pragma once

#include "Protocolo.h"

#include <QObject>

class TLoginPuesto;
class TSala;
class TSupervision;
class TTareaCliente;

// Applies what a station sent to its record: the payload is decoded (Protocolo::decodificar)
// and each value has one effect. Runs on the window thread inside the server's read handler,
// with the station list locked. Logins and password changes go to the login check, print jobs
// to whoever listens (the print monitor); a log line that cannot be written is reported
// through the room's error signal.
class TManejadorPuesto : public QObject
{
    Q_OBJECT
public:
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

signals:
    // A print job held at the station (IMPPAU) and the confirmation of a print action (IMPCON).
    void trabajo_recibido(TTareaCliente *puesto, const Protocolo::Imppau &trabajo);
    void trabajo_confirmado(TTareaCliente *puesto, const Protocolo::Impcon &confirmacion);
    void turno_terminado();

private:
    void terminar(TTareaCliente &puesto);
    void terminado_bajo_capas(TTareaCliente &puesto);
    void registrar_admin(TTareaCliente &puesto, bool fin);

    TSala &m_sala;
    TLoginPuesto &m_login;
    TSupervision &m_supervision;
};
