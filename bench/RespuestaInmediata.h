#pragma once

class TSala;
class TServidorPuestos;
class TTareaCliente;

// For a station that logs in again and again, its worker paused: sends the answer to the
// message just handled at once and frees the station again, its login out of the logins in
// use, so that the next login meets a free station.
void responderYLiberar(TServidorPuestos &servidor, TSala &sala, TTareaCliente &puesto);
