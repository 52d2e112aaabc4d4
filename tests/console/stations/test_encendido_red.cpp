/*
 * Checks three network helpers against exact bytes: the wake-on-LAN packet built from a MAC text,
 * the NetBIOS status query and the reading of its replies, and the lookup of a MAC in a neighbour
 * table. The replies come from Nbstat::respuesta and are altered byte by byte to reach each way a
 * reply can be rejected. No socket is opened; each helper is called directly on a byte array or
 * text.
 */
#include "EncendidoRed.h"
#include "RespondedorNbstat.h"

#include <gtest/gtest.h>

namespace {

// Builds the magic packet: six 0xFF bytes, then the MAC sixteen times, 6 + 16 × 6 = 102 bytes.
QByteArray esperado(const QByteArray &mac)
{
    QByteArray p(6, char(0xFF));
    for (int i = 0; i < 16; ++i)
        p += mac;
    return p;
}

const QByteArray kMac = QByteArray::fromHex("001a2b3c4d5e");

} // namespace

TEST(PaqueteWol, TextosDeMac)
{
    struct Caso {
        const char *mac;
        QByteArray bytes;   // empty: nothing to send
    } casos[] = {
        {"00:1A:2B:3C:4D:5E", esperado(kMac)},
        {"00-1a-2b-3c-4d-5e", esperado(kMac)},
        {"001A2B3C4D5E", esperado(kMac)},
        {"001A2B3C4D5E77", esperado(kMac)},   // the first 12 characters
        {"00-1A-2B-3C-4D-5", {}},             // 11 digits
        {"", {}},
        {"00-1A-zz-3C-4D-5E", esperado(QByteArray::fromHex("001a003c4d5e"))},   // bad pair is 0
    };
    // Only cases that expect bytes have their size checked; an empty result means nothing is sent.
    for (const Caso &c : casos) {
        const QByteArray p = paquete_wol(QString::fromLatin1(c.mac));
        EXPECT_EQ(p, c.bytes) << c.mac;
        if (!c.bytes.isEmpty()) {
            EXPECT_EQ(p.size(), 102) << c.mac;
        }
    }
}

TEST(Nbstat, Peticion)
{
    // The query opens with the given ID 0xBEEF and a count of one question, then a 34-byte encoded
    // name, then type 0x0021 and class 1: 12 + 34 + 4 = 50 bytes.
    const QByteArray p = peticion_nbstat(0xBEEF);
    ASSERT_EQ(p.size(), 50);
    EXPECT_EQ(p.left(12), QByteArray::fromHex("beef00000001000000000000"));
    EXPECT_EQ(p.mid(12, 34), QByteArray("\x20" "CK") + QByteArray(30, 'A') + QByteArray(1, '\0'));
    EXPECT_EQ(p.right(4), QByteArray::fromHex("00210001"));
}

TEST(Nbstat, Respuestas)
{
    const quint16 id = 0x1234;
    // The offsets below assume the answer's name starts at 12 and takes 34 bytes: 12+34+1 is the
    // type's low byte, 12+34+8 and +9 are rdlength, and the data starts at 12+34+10.
    const QByteArray buena = Nbstat::respuesta(id, kMac, 3);
    QByteArray tipoMalo = buena;
    tipoMalo[12 + 34 + 1] = 0x20;   // type NB, not NBSTAT
    QByteArray largoFuera = buena;
    largoFuera[12 + 34 + 8] = char(0x7F);   // rdlength beyond the datagram
    // The MAC must lie inside rdlength: one count byte, 3 names, and fewer than 6 bytes more.
    QByteArray corta = Nbstat::respuesta(id, kMac, 3).left(12 + 34 + 10 + 1 + 54 + 5);
    corta[12 + 34 + 8] = 0;
    corta[12 + 34 + 9] = char(1 + 54 + 5);
    QByteArray conPregunta = buena;   // a question section before the answer is skipped
    // The question count becomes 1 and a 38-byte question (34-byte name plus type and class) is
    // inserted at 12, moving the answer.
    conPregunta[5] = 1;
    conPregunta.insert(12, QByteArray("\x20" "CK") + QByteArray(30, 'A') + QByteArray(1, '\0')
                               + QByteArray::fromHex("00210001"));
    QByteArray comprimido = buena;   // the answer's name as a pointer
    // The 34-byte answer name is replaced by the 2-byte pointer 0xC00C to offset 12, so the fields
    // after it move 32 bytes earlier.
    comprimido.replace(12, 34, QByteArray::fromHex("c00c"));

    struct Caso {
        const char *nombre;
        QByteArray datos;
        QString mac;
    } casos[] = {
        {"buena", buena, QStringLiteral("00-1a-2b-3c-4d-5e")},
        {"sin nombres", Nbstat::respuesta(id, QByteArray::fromHex("A0B1C2D3E4F5"), 0),
         QStringLiteral("a0-b1-c2-d3-e4-f5")},
        {"con pregunta", conPregunta, QStringLiteral("00-1a-2b-3c-4d-5e")},
        {"nombre comprimido", comprimido, QStringLiteral("00-1a-2b-3c-4d-5e")},
        {"otro id", Nbstat::respuesta(id + 1, kMac), {}},
        {"ceros", Nbstat::respuesta(id, QByteArray(6, '\0')), {}},
        {"truncada", buena.left(buena.size() - 50), {}},
        {"solo cabecera", buena.left(12), {}},
        {"vacia", {}, {}},
        {"tipo", tipoMalo, {}},
        {"rdlength fuera", largoFuera, {}},
        {"mac fuera de rdlength", corta, {}},
    };
    // The MAC comes back as lower-case pairs joined by dashes, or empty when the reply is
    // rejected; a reply with another ID or an all-zero MAC also gives empty.
    for (const Caso &c : casos)
        EXPECT_EQ(leer_nbstat(c.datos, id), c.mac) << c.nombre;
}

TEST(TablaVecinos, Entradas)
{
    const QString tabla = QStringLiteral(
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "127.0.0.5        0x1         0x2         00:1a:2b:3c:4d:5e     *        lo\n"
        "127.0.0.6        0x1         0x0         00:00:00:00:00:00     *        lo\n"
        "127.0.0.7        0x1         0x0         aa:bb:cc:dd:ee:ff     *        lo\n"
        "127.0.0.8        0x1         0x6         AA:BB:CC:DD:EE:0F     *        lo\n"
        "127.0.0.55       0x1         0x2         11:22:33:44:55:66     *        lo\n");
    struct Caso {
        const char *ip;
        const char *mac;
    } casos[] = {
        {"127.0.0.5", "00-1a-2b-3c-4d-5e"},
        {"127.0.0.6", ""},            // incomplete
        {"127.0.0.7", ""},            // incomplete, even with an address
        {"127.0.0.8", "aa-bb-cc-dd-ee-0f"},
        {"127.0.0.55", "11-22-33-44-55-66"},
        {"127.0.0.9", ""},
        {"IP", ""},                   // the heading is not an entry
    };
    for (const Caso &c : casos)
        EXPECT_EQ(mac_de_tabla_vecinos(tabla, QString::fromLatin1(c.ip)), QString::fromLatin1(c.mac)) << c.ip;
}
