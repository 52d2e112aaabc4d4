/*
 * Holds the reader and card catalogues and the card memory layout, with lookups and conversions
 * between card bytes and Windows-1252 text. Each lookup walks a table from a given last index down
 * to entry 1, so 0 is the "none found" result. The Dato constants give address, length and zone to
 * preparar_dato, which builds the item to read or write. extraer_texto turns a read item back into
 * text.
 */
#include "LectoresSC.h"

#include "Cp1252.h"

// Entry 0 stands for no reader. Entry 1 has no name, so buscar_lector matches it only for an empty
// nombre.
const std::array<TLectorSC, 7> Lectores = {{
    {QString(), 0, AccesoNinguno},
    {QString(), 1, AccesoPCSC},
    {QStringLiteral("C3PO LTC31"), 2, AccesoPCSC},
    {QStringLiteral("C3PO LTC32"), 3, AccesoPCSC},
    {QStringLiteral("C3PO LTC3x USB"), 4, AccesoC3LTC32},
    {QStringLiteral("SCM Microsystems Inc. SCR33x USB Smart Card Reader"), 5, AccesoMCSCM},
    {QStringLiteral("SCM Microsystems Inc. SCR338 KBD Smart Card Reader"), 6, AccesoMCSCM},
}};

// Entry 0 is never matched, because each lookup stops at index 1.
const std::array<TTarjetaSC, 2> Tarjetas = {{
    {},
    {QStringLiteral("C3P2K"), 1, QStringLiteral("3B 06 A2 13 10 91 90 00 "), 6,
     {0x00, 0xB0, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00},
     {0x00, 0x20, 0x00, 0x00, 0x03, 0x08, 0x00, 0x00},
     {0x00, 0xD6, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00}},
}};

const TDatoSC DatoMarca = {{}, 0, 0x0A, 4, 0};
const TDatoSC DatoMarcaEmision = {{}, 0, 0x1D, 1, 0};
// The user area runs from 0x20 to 0xFF (0x20 + 224 = 0x100). It covers the login (0x20 to 0x2E),
// the type (0x2F), the pass (0x30 to 0x3F) and the name (0x40 to 0xFF), so clearing it empties
// every personal field.
const TDatoSC DatoAreaUsuario = {{}, 0, 0x20, 224, 0};
const TDatoSC DatoLogin = {{}, 0, 0x20, 15, 0};
const TDatoSC DatoTipo = {{}, 0, 0x2F, 1, 0};
const TDatoSC DatoPass = {{}, 0, 0x30, 16, 0};
const TDatoSC DatoNombre = {{}, 0, 0x40, 192, 0};

const QByteArray MarcaProveedor = QByteArrayLiteral("MVOR08");
const QByteArray MarcaEmision = QByteArrayLiteral("M");

uint8_t buscar_lector(const QString &nombre, int ultimo)
{
    // An ultimo past the end is clamped to the last index, and an ultimo below 1 returns 0 at
    // once. Because the scan runs downward, the highest matching index wins when names repeat.
    for (int i = qMin(ultimo, int(Lectores.size()) - 1); i >= 1; --i)
        if (Lectores[size_t(i)].nombre == nombre)
            return Lectores[size_t(i)].id;
    return 0;
}

uint8_t buscar_tarjeta(const QString &texto, int ultimo)
{
    for (int i = qMin(ultimo, int(Tarjetas.size()) - 1); i >= 1; --i) {
        const TTarjetaSC &t = Tarjetas[size_t(i)];
        // The card matches either by name or by ATR text. The ATR comparison is exact, including
        // the trailing blank.
        if (t.nombre == texto || t.atr == texto)
            return t.id;
    }
    return 0;
}

uint8_t buscar_tarjeta_mcard(uint8_t tipo, int ultimo)
{
    for (int i = qMin(ultimo, int(Tarjetas.size()) - 1); i >= 1; --i)
        if (Tarjetas[size_t(i)].tipo_mcard == tipo)
            return Tarjetas[size_t(i)].id;
    return 0;
}

namespace {
// Gives the value of one hexadecimal digit in either case, and -1 for any other character.
int valor_hex(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}
} // namespace

bool hex_a_bytes(QByteArray &destino, int n, const QString &texto)
{
    if (n < 0)
        return true;
    // Grows destino to n + 1 bytes but never shrinks it, so bytes past n keep what they held.
    if (destino.size() < n + 1)
        destino.resize(n + 1, '\0');
    for (int i = 0; i <= n; ++i) {
        // Byte i is built from characters 2i and 2i+1, and a text that is too short counts as a
        // bad digit. For example, n = 1 with "3B06" gives 0x3B and 0x06.
        const int alto = 2 * i < texto.size() ? valor_hex(texto.at(2 * i)) : -1;
        const int bajo = 2 * i + 1 < texto.size() ? valor_hex(texto.at(2 * i + 1)) : -1;
        if (alto < 0 || bajo < 0)
            return false;
        destino[i] = char(alto * 16 + bajo);
    }
    return true;
}

bool texto_a_bytes(QByteArray &destino, int n, const QString &texto)
{
    // Cuts the text to n + 1 characters before encoding, because Windows-1252 gives one byte per
    // character. A shorter text is padded with zero bytes.
    const QByteArray bytes = Cp1252::fromUnicode(texto.left(n + 1));
    if (destino.size() < n + 1)
        destino.resize(n + 1, '\0');
    for (int i = 0; i <= n; ++i)
        destino[i] = i < bytes.size() ? bytes.at(i) : '\0';
    return true;
}

QString bytes_a_texto(const QByteArray &bytes, int n)
{
    QByteArray parte = bytes.left(n + 1);
    // Pads to n + 1 bytes with zeros when bytes is shorter. qMax keeps a negative n from asking
    // for a negative size.
    parte.resize(qMax(n + 1, 0), '\0');
    return Cp1252::toUnicode(parte);
}

void preparar_dato(TDatoSC &destino, const TDatoSC &constante, const QString &texto)
{
    destino.p1 = constante.p1;
    destino.direccion = constante.direccion;
    destino.longitud = constante.longitud;
    destino.zona = constante.zona;
    // Cuts to the field length before padding with zeros. With longitud 15, a 20-character login
    // keeps its first 15 bytes, and a 3-character login gets 12 zero bytes after it.
    QByteArray bytes = Cp1252::fromUnicode(texto).left(constante.longitud);
    bytes.resize(constante.longitud, '\0');
    destino.datos = bytes;
}

QString extraer_texto(TDatoSC &dato)
{
    qsizetype fin = dato.datos.size();
    // Only trailing zeros are dropped; zeros inside the data stay. An all-zero item becomes empty,
    // with longitud 0.
    while (fin > 0 && dato.datos.at(fin - 1) == '\0')
        --fin;
    dato.datos.truncate(fin);
    dato.longitud = uint8_t(fin);
    return Cp1252::toUnicode(dato.datos);
}

int intentos_restantes(uint8_t sw1, uint8_t sw2)
{
    // For 63 Cx the low nibble is the count, so 63 C2 gives 2.
    if (sw1 == 0x63 && (sw2 & 0xF0) == 0xC0)
        return sw2 & 0x0F;
    if (sw1 == 0x69 && sw2 == 0x83)
        return 0;
    return -1;
}
