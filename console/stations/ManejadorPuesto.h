#pragma once

#include "Protocolo.h"

class TLoginPuesto;
class TSala;
class TTareaCliente;

// Applies what a station sent to its record: the payload is decoded (Protocolo::decodificar)
// and each value has one effect. Runs on the window thread inside the server's read handler,
// with the station list locked. Logins and password changes go to the login check; a log line
// that cannot be written is reported through the room's error signal.
class TManejadorPuesto
{
public:
    TManejadorPuesto(TSala &sala, TLoginPuesto &login);

    // Dispatches puesto.carga_recibida; false when it matched no keyword and was dropped.
    bool procesar_respuesta(TTareaCliente &puesto);
    void aplicar(TTareaCliente &puesto, const Protocolo::Carga &carga);

private:
    void terminar(TTareaCliente &puesto);
    void registrar_admin(TTareaCliente &puesto, bool fin);

    TSala &m_sala;
    TLoginPuesto &m_login;
};
