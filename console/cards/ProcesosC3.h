#pragma once

#include "VentanaTarjeta.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class NamedLibrary;

// The personal-card procedures over the reader maker's library (libc3ltc32.so in the program
// folder), for readers whose catalogue entry has access path 2. Each opens the reader at its
// start and powers the card off and closes the reader on every path; a missing library or
// function counts as a reader that did not open. Once the operator cancels, nothing more is
// sent to the card.
class TProcesosC3
{
public:
    explicit TProcesosC3(TVentanaTarjeta &ventana);
    ~TProcesosC3();

    void consultar_tar_per();
    void comprobar_tar_per();
    void grabar_tar_per();

private:
    struct Funciones;
    enum class Inicio { SinLector, SinTarjeta, SinEnergia, Activa };

    Inicio abrir();
    void cerrar();
    bool encender();
    // Powers the card and reads longitud bytes at direccion; false when either failed (a power
    // failure has added "noactivar" and sets m_sin_energia).
    bool leer(uint8_t direccion, uint8_t longitud, QByteArray *bytes);
    // Sends a command that carries datos; false when it failed (or the operator cancelled, when
    // nothing is sent). sw1 and sw2 take the card's status bytes.
    bool enviar(uint8_t ins, uint8_t direccion, const QByteArray &datos, uint8_t *sw1 = nullptr,
                uint8_t *sw2 = nullptr);
    // The supplier's mark and the issue marker; false (with its line) when the card is not ours.
    bool comprobar_marcas();
    static QString texto_campo(const QByteArray &bytes);
    static QString texto_marca(const QByteArray &bytes);

    TVentanaTarjeta &m_v;
    std::unique_ptr<Funciones> m_f;
    int32_t m_lector = 0;
    bool m_sin_energia = false;
};
