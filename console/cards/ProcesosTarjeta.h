#pragma once

#include "LectoresSC.h"
#include "VentanaTarjeta.h"

#include <QByteArray>
#include <QString>

#include <atomic>

class TSmartCard;

// Shared by the dialog and the procedures: the attached reader is driven over C3LTC32, and the
// outcome of the current procedure (the card is valid and every card step was accepted).
extern std::atomic<bool> via_c3ltc32;
extern std::atomic<bool> tarjeta_valida;

// The card's programming code: setup.ini, section "Tarjeta", key "Clave" (six hexadecimal
// digits), "5e2c9a" when missing or empty.
QString clave_tarjeta();

// A card text shown or compared: blanks and control characters trimmed at both ends.
QString recortar(const QString &texto);

// The card refused the programming code: tells so, with the tries it says it has left (see
// intentos_restantes).
void anunciar_clave_rechazada(TVentanaTarjeta &ventana, int intentos);

// The personal-card procedures over a card object (slot 0).
class TProcesosTarjeta
{
public:
    TProcesosTarjeta(TVentanaTarjeta &ventana, TSmartCard &tarjeta) : m_v(ventana), m_t(tarjeta) {}

    void Proceso_LeerTarjeta_per();
    void Proceso_ComprobarTarjeta_per();
    void Proceso_Grabar_per();
    bool ValidarTarjeta();
    bool Tipo_tarjeta();

private:
    // The type byte: "0" a personal card that holds an account, "1" a prepaid credit card; any
    // other value (a card whose write did not end, or never written) holds no account.
    enum class Tipo { NoLeido, Personal, Prepago, SinCuenta };
    Tipo leer_tipo();
    // Reads the field; true when the read was whole, with its text (zeros dropped).
    bool leer(const TDatoSC &constante, QString *texto);
    // Writes the field prepared from texto; false when the card did not take it (a refusal of
    // the code is told with the tries left).
    bool escribir(const TDatoSC &constante, const QString &texto);
    // Presents the programming code, once; a refusal is told with the tries left.
    bool presentar();
    // Detects the card in the slot and checks that it is one of ours (tarjeta_valida); tells
    // which of the two failed.
    bool detectar_y_validar();

    TVentanaTarjeta &m_v;
    TSmartCard &m_t;
};
