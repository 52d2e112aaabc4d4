#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// The constant knowledge of the card subsystem: the readers the console knows and how each is
// driven, the one card type it accepts with its command templates, and where each item of a
// personal card lies in the card's memory. Card texts are Windows-1252, one byte a character.

struct TLectorSC
{
    QString nombre;     // as the resource manager lists it, without its suffix
    uint8_t id = 0;     // the entry's index
    uint8_t acceso = 0; // 0 none, 1 PC/SC, 2 C3LTC32, 3 MCSCM
};

// An 8-byte command template: CLA, INS, P1, P2, length, flags, memory zone, second flags.
using TComandoSC = std::array<uint8_t, 8>;

struct TTarjetaSC
{
    QString nombre;
    uint8_t id = 0;
    QString atr;            // "3B 06 ... 00 " with its trailing blank
    uint8_t tipo_mcard = 0;
    TComandoSC cmd_leer{};
    TComandoSC cmd_verificar{};
    TComandoSC cmd_escribir{};
};

// Flags of template byte 5, and of byte 7.
enum : uint8_t {
    FlagP1 = 0x01,
    FlagP2 = 0x02,
    FlagLongitud = 0x04,
    FlagDatos = 0x08,
    FlagZona = 0x01,
};

// One item of card memory.
struct TDatoSC
{
    QByteArray datos;
    uint8_t p1 = 0;
    uint8_t direccion = 0;
    uint8_t longitud = 0;
    uint8_t zona = 0;
};

enum : uint8_t { AccesoNinguno = 0, AccesoPCSC = 1, AccesoC3LTC32 = 2, AccesoMCSCM = 3 };

extern const std::array<TLectorSC, 7> Lectores;
extern const std::array<TTarjetaSC, 2> Tarjetas;

extern const TDatoSC DatoMarca;
extern const TDatoSC DatoMarcaEmision;
extern const TDatoSC DatoAreaUsuario;
extern const TDatoSC DatoLogin;
extern const TDatoSC DatoTipo;
extern const TDatoSC DatoPass;
extern const TDatoSC DatoNombre;

// The supplier's six-character mark (its last four at 0x0A) and the issue marker at 0x1D.
extern const QByteArray MarcaProveedor;
extern const QByteArray MarcaEmision;

// Id of the entry whose name equals nombre, walking from ultimo down to 1; 0 when none.
uint8_t buscar_lector(const QString &nombre, int ultimo);
// Id of the card entry whose name or ATR text equals texto, from ultimo down to 1; 0 when none.
uint8_t buscar_tarjeta(const QString &texto, int ultimo);
uint8_t buscar_tarjeta_mcard(uint8_t tipo, int ultimo);

// n + 1 bytes from hexadecimal text; false at the first character that is not a digit (the
// bytes converted so far stay). n < 0: true at once.
bool hex_a_bytes(QByteArray &destino, int n, const QString &texto);
// n + 1 characters of texto as bytes.
bool texto_a_bytes(QByteArray &destino, int n, const QString &texto);
// n + 1 bytes as a text of n + 1 characters.
QString bytes_a_texto(const QByteArray &bytes, int n);

// The constant's address, length and zone, and datos from texto cut to the length or filled
// with zero bytes.
void preparar_dato(TDatoSC &destino, const TDatoSC &constante, const QString &texto);
// Drops the trailing zero bytes of datos (longitud follows) and returns the rest as text.
QString extraer_texto(TDatoSC &dato);

// The tries a card says it has left in its answer to a refused code: 63 Cx gives x, 69 83 (the
// code is locked) 0; -1 when the answer does not say.
int intentos_restantes(uint8_t sw1, uint8_t sw2);
