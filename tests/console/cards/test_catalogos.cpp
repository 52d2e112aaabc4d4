/*
 * Tests the card code's fixed catalogues and the helpers around them. It covers reader and card
 * lookup, the layout of fields in the card's user area, hex and Windows-1252 conversions, and how
 * fields are filled and read back. It also covers the mapping between pcsc-lite's listed reader
 * names and catalogue names, PC/SC error texts, the bound entry points, protocol and state masks,
 * APDU buffers and the card code setting. Most tests run a local table of cases through one
 * function and stream the case's input into each EXPECT, so a failure names its case.
 */
#include "LectoresSC.h"
#include "NombresLector.h"
#include "vaspcsc.h"
#include "IniFile.h"
#include "Paths.h"
#include "ProcesosTarjeta.h"
#include "ProgramFolderFixture.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {
// Expected buffers are written as hex text; QByteArray::fromHex skips characters that are not hex
// digits, so a blank inside a literal is ignored.
QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}
} // namespace

// One lookup case: the reader name, the highest catalogue index buscar_lector may search, and the
// index it must return, where 0 means no match.
struct CasoLector {
    const char *nombre;
    int ultimo;
    int id;
};

TEST(Catalogos, ReaderNamesAreComparedExactlyFromTheLastEntryDown)
{
    // The match is exact and case-sensitive, and pcsc-lite's listed form with a trailing number is
    // not accepted. The empty name is entry 1, and an entry above the limit is not found: the name
    // at index 4 with a limit of 3 gives 0.
    const CasoLector casos[] = {
        {"C3PO LTC31", 6, 2},
        {"C3PO LTC32", 6, 3},
        {"C3PO LTC3x USB", 6, 4},
        {"SCM Microsystems Inc. SCR33x USB Smart Card Reader", 6, 5},
        {"SCM Microsystems Inc. SCR338 KBD Smart Card Reader", 6, 6},
        {"c3po ltc31", 6, 0},        // case counts
        {"C3PO LTC31 0", 6, 0},      // the listed form is not the catalogue's
        {"Otro lector", 6, 0},
        {"", 6, 1},                  // the automatic entry has an empty name
        {"C3PO LTC3x USB", 3, 0},    // beyond the last entry asked for
    };
    for (const CasoLector &c : casos) {
        const uint8_t id = buscar_lector(QString::fromUtf8(c.nombre), c.ultimo);
        EXPECT_EQ(id, c.id) << c.nombre;
        // Each entry's id equals its index, so the returned value indexes Lectores directly, and
        // even 0 (no match) indexes a real entry.
        EXPECT_EQ(Lectores[id].id, id);
    }
    EXPECT_EQ(Lectores[0].acceso, AccesoNinguno);
    // The access field picks the driver path: the entry at index 4 goes through AccesoC3LTC32 and
    // the one at index 6 through AccesoMCSCM.
    EXPECT_EQ(Lectores[buscar_lector(QStringLiteral("C3PO LTC3x USB"), 6)].acceso, AccesoC3LTC32);
    EXPECT_EQ(Lectores[buscar_lector(QStringLiteral("SCM Microsystems Inc. SCR338 KBD Smart Card Reader"), 6)].acceso,
              AccesoMCSCM);
}

TEST(Catalogos, CardsAreFoundByNameOrByTheWholeAtrText)
{
    // A card matches by its short name or by its ATR exactly as bytes_a_hex writes it: uppercase
    // pairs, each followed by a blank, the last one included. Lowercase digits or a missing final
    // blank give 0, and the limit 1 passed below searches entry 1 only.
    const struct {
        const char *texto;
        int id;
    } casos[] = {
        {"C3P2K", 1},
        {"3B 06 A2 13 10 91 90 00 ", 1},
        {"3B 06 A2 13 10 91 90 00", 0},   // without its trailing blank
        {"3b 06 a2 13 10 91 90 00 ", 0},
        {"", 0},                          // entry 0 is never compared
    };
    for (const auto &c : casos)
        EXPECT_EQ(buscar_tarjeta(QString::fromUtf8(c.texto), 1), c.id) << c.texto;
    // buscar_tarjeta_mcard matches a numeric card type instead of text: type 6 is entry 1's, while
    // 0 and 5 match nothing up to index 1.
    EXPECT_EQ(buscar_tarjeta_mcard(6, 1), 1);
    EXPECT_EQ(buscar_tarjeta_mcard(0, 1), 0);
    EXPECT_EQ(buscar_tarjeta_mcard(5, 1), 0);
    // The templates as the card expects them.
    EXPECT_EQ(Tarjetas[1].cmd_leer, (TComandoSC{0x00, 0xB0, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00}));
    EXPECT_EQ(Tarjetas[1].cmd_verificar, (TComandoSC{0x00, 0x20, 0x00, 0x00, 0x03, 0x08, 0x00, 0x00}));
    EXPECT_EQ(Tarjetas[1].cmd_escribir, (TComandoSC{0x00, 0xD6, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00}));
}

TEST(Catalogos, TheLayoutCoversTheUserAreaWithoutOverlaps)
{
    // The fields lie back to back from the start of the user area, with login 15 bytes, type 1,
    // password 16 and name 192. So 0x20 + 15 + 1 + 16 + 192 ends at 0x100, the user area's end,
    // and changing one length means moving every field after it.
    const TDatoSC campos[] = {DatoLogin, DatoTipo, DatoPass, DatoNombre};
    int siguiente = DatoAreaUsuario.direccion;
    for (const TDatoSC &c : campos) {
        EXPECT_EQ(c.direccion, siguiente);
        siguiente = c.direccion + c.longitud;
    }
    EXPECT_EQ(siguiente, 0x100);
    EXPECT_EQ(DatoAreaUsuario.direccion + DatoAreaUsuario.longitud, 0x100);
    // The issue mark lies below 0x20, outside the user area, so writing an account never reaches
    // it.
    EXPECT_EQ(MarcaProveedor.size(), 6);
    EXPECT_EQ(MarcaEmision.size(), 1);
    EXPECT_LT(DatoMarcaEmision.direccion, 0x20);
}

TEST(Catalogos, HexTextBecomesBytesUntilTheFirstStrangeCharacter)
{
    // n is the index of the last byte, so n = 1 means two bytes. The destination is sized to n + 1
    // zero bytes and filled pair by pair, stopping with false at the first non-hex character, so
    // "0a1g" leaves 0a 00. A lone last digit also fails, and n = -1 yields an empty result and
    // true whatever the text.
    const struct {
        const char *texto;
        int n;
        bool ok;
        QByteArray bytes;   // what the destination holds afterwards
    } casos[] = {
        {"0a1B", 1, true, hex("0a1b")},
        {"0g1B", 1, false, hex("0000")},
        {"0a1g", 1, false, hex("0a00")},
        {"5e2c9a", 2, true, hex("5e2c9a")},
        {"5e2c9", 2, false, hex("5e2c00")},   // one digit short
        {"", -1, true, QByteArray()},
        {"zz", -1, true, QByteArray()},
    };
    for (const auto &c : casos) {
        QByteArray destino;
        EXPECT_EQ(hex_a_bytes(destino, c.n, QString::fromUtf8(c.texto)), c.ok) << c.texto;
        EXPECT_EQ(destino, c.bytes) << c.texto;
    }
}

TEST(Catalogos, TextAndBytesMoveOneCharacterAByteInWindows1252)
{
    QByteArray b;
    // The count is again the last index: 3 keeps four characters and drops the fifth, ñ becomes
    // the single byte 0xF1, and the call still reports success.
    EXPECT_TRUE(texto_a_bytes(b, 3, QStringLiteral("Muñoz")));
    EXPECT_EQ(b, QByteArray("Mu\xF1o"));
    // With 4 it reads five bytes, and with 1 it reads both bytes of "ab", so the count names the
    // last byte read.
    EXPECT_EQ(bytes_a_texto(QByteArray("Mu\xF1oz"), 4), QStringLiteral("Muñoz"));
    EXPECT_EQ(bytes_a_texto(QByteArray("ab"), 1), QStringLiteral("ab"));
}

TEST(Catalogos, PreparedFieldsAreCutOrFilledWithZeros)
{
    // preparar_dato copies address and length from the constant and replaces datos with exactly
    // longitud bytes, cutting the text or padding it with zeros. A nine-character name with one
    // Windows-1252 byte gets 183 zeros to reach 192, and the 20-letter login is cut to 15.
    const struct {
        TDatoSC constante;
        const char *texto;
        QByteArray datos;
    } casos[] = {
        {DatoLogin, "ana", QByteArray("ana") + QByteArray(12, '\0')},
        {DatoLogin, "abcdefghijklmnopqrst", QByteArray("abcdefghijklmno")},
        {DatoLogin, "", QByteArray(15, '\0')},
        {DatoTipo, "0", QByteArray("0")},
        {DatoNombre, "Ana Muñoz", QByteArray("Ana Mu\xF1oz") + QByteArray(183, '\0')},
        {DatoAreaUsuario, "", QByteArray(224, '\0')},
    };
    for (const auto &c : casos) {
        TDatoSC d;
        d.datos = "basura";
        preparar_dato(d, c.constante, QString::fromUtf8(c.texto));
        EXPECT_EQ(d.datos, c.datos) << c.texto;
        EXPECT_EQ(d.direccion, c.constante.direccion);
        EXPECT_EQ(d.longitud, c.constante.longitud);
    }
    // A null QString fills the field like an empty one: the 16-byte password comes out all zeros.
    TDatoSC nulo;
    preparar_dato(nulo, DatoPass, QString());
    EXPECT_EQ(nulo.datos, QByteArray(16, '\0'));
}

TEST(Catalogos, ExtractedTextsDropTrailingZerosAndKeepBlanks)
{
    // extraer_texto drops trailing zero bytes only, so trailing blanks and inner zeros stay. It
    // also shrinks d.datos and d.longitud to what it kept, so the field loses the constant's
    // length, and an all-zero field ends with length 0.
    const struct {
        QByteArray datos;
        QString texto;
        int longitud;
    } casos[] = {
        {QByteArray(15, '\0'), QString(), 0},
        {QByteArray("ana") + QByteArray(12, '\0'), QStringLiteral("ana"), 3},
        {QByteArray("ana   "), QStringLiteral("ana   "), 6},
        {QByteArray("a\0b", 3) + QByteArray(2, '\0'), QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b"), 3},
        {QByteArray("Mu\xF1oz"), QStringLiteral("Muñoz"), 5},
    };
    for (const auto &c : casos) {
        TDatoSC d = DatoLogin;
        d.datos = c.datos;
        EXPECT_EQ(extraer_texto(d), c.texto);
        EXPECT_EQ(d.longitud, c.longitud);
        EXPECT_EQ(d.datos.size(), c.longitud);
    }
}

TEST(NombresLector, ListedNamesLosePcscLitesAdditions)
{
    // nombre_catalogo strips the two trailing two-digit numbers of the listed form, along with any
    // bracketed interface or parenthesised serial before them. A name not ending in two such
    // numbers comes back unchanged, even if it ends in a number.
    const struct {
        const char *listado;
        const char *catalogo;
    } casos[] = {
        {"C3PO LTC31 00 00", "C3PO LTC31"},
        {"C3PO LTC31 00 01", "C3PO LTC31"},
        {"C3PO LTC31 01 00", "C3PO LTC31"},
        {"SCM Microsystems Inc. SCR33x USB Smart Card Reader [CCID Interface] (21120652303567) 00 00",
         "SCM Microsystems Inc. SCR33x USB Smart Card Reader"},
        {"C3PO LTC3x USB (12345) 00 00", "C3PO LTC3x USB"},
        {"C3PO LTC3x USB [Interface] 01 00", "C3PO LTC3x USB"},
        {"C3PO LTC31 0", "C3PO LTC31 0"},   // not pcsc-lite's form: as it stands
        {"", ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(NombresLector::nombre_catalogo(QString::fromUtf8(c.listado)), QString::fromUtf8(c.catalogo))
            << c.listado;
}

TEST(NombresLector, ACatalogueNameAndNumberSelectTheNthListedReaderOfThatName)
{
    // nombre_listado returns the numero-th listed reader, counting from 0, whose catalogue name
    // equals the given one exactly. When there is none it returns the name, a blank and the
    // number, so a third reader of a name listed twice comes back as that name plus " 2". A prefix
    // of a catalogue name matches nothing.
    const QStringList lista = {QStringLiteral("C3PO LTC31 00 00"), QStringLiteral("C3PO LTC31 00 01"),
                               QStringLiteral("C3PO LTC32 00 00"),
                               QStringLiteral("C3PO LTC3x USB (99) 01 00")};
    const struct {
        const char *nombre;
        int numero;
        const char *listado;
    } casos[] = {
        {"C3PO LTC31", 0, "C3PO LTC31 00 00"},
        {"C3PO LTC31", 1, "C3PO LTC31 00 01"},
        {"C3PO LTC32", 0, "C3PO LTC32 00 00"},
        {"C3PO LTC3x USB", 0, "C3PO LTC3x USB (99) 01 00"},
        {"C3PO LTC31", 2, "C3PO LTC31 2"},   // none: no listed reader answers to it
        {"C3PO LTC3", 0, "C3PO LTC3 0"},
    };
    for (const auto &c : casos) {
        const QString listado = NombresLector::nombre_listado(lista, QString::fromUtf8(c.nombre), c.numero);
        EXPECT_EQ(listado, QString::fromUtf8(c.listado)) << c.nombre << c.numero;
        // Only names actually in the list round-trip through nombre_catalogo; the fallback form is
        // not pcsc-lite's and would come back unchanged.
        if (lista.contains(listado)) {
            EXPECT_EQ(NombresLector::nombre_catalogo(listado), QString::fromUtf8(c.nombre));
        }
    }
}

TEST(ComponentesPCSC, ErrorTextsOfListedMissingAndUnknownCodes)
{
    // Known codes have fixed texts and 0 gives "no error". Any other code gives "Error 0x", eight
    // uppercase hex digits and a colon, followed by pcsc-lite's own text.
    const struct {
        quint32 codigo;
        const char *texto;
    } casos[] = {
        {0x0, "no error"},
        {0x80100005, "Registry startup information is missing or invalid"},
        {0x80100009, "The specified reader name is not recognized"},
        {0x8010001D, "The Smart card resource manager is not running"},
        {0x80100069, "The smart card has been removed, so that further communication is not possible"},
        {0x80101004, "Not connected to card"},
        {0x80101006, "Reader group name unknown"},
        {0x8010002E, "Error 0x8010002E:"},   // pcsc-lite's own code: its text follows
        {0x12345678, "Error 0x12345678:"},
    };
    for (const auto &c : casos) {
        const QString t = ErrorText(LONG(c.codigo));
        // For a prefix case, the 17 characters of "Error 0x", eight digits and the colon must be
        // followed directly by pcsc_stringify_error's text, with no newline at the end.
        if (QByteArray(c.texto).endsWith(':')) {
            EXPECT_TRUE(t.startsWith(QString::fromUtf8(c.texto))) << t.toStdString();
            EXPECT_EQ(t.mid(17), QString::fromLocal8Bit(pcsc_stringify_error(LONG(c.codigo))));
            EXPECT_FALSE(t.endsWith(QLatin1Char('\n')));
        } else {
            EXPECT_EQ(t, QString::fromUtf8(c.texto)) << c.codigo;
        }
    }
    // A missing entry point answers through its wrapper.
    const LONG r = llamar_pcsc(EnlacePCSC::actual().SCardState, SCARDHANDLE(0), LPDWORD(nullptr), LPDWORD(nullptr),
                               LPBYTE(nullptr), LPDWORD(nullptr));
    EXPECT_EQ(quint32(r), 0x80100005u);
    EXPECT_EQ(ErrorText(r), QStringLiteral("Registry startup information is missing or invalid"));
    // The message is the operation text, a blank and ErrorText of the code; with code -1 it is the
    // given text alone.
    EXPECT_EQ(ESCardError(r, QStringLiteral("Leer")).mensaje(),
              QStringLiteral("Leer Registry startup information is missing or invalid"));
    EXPECT_EQ(ESCardError(-1, QStringLiteral("Reader not selected!")).mensaje(), QStringLiteral("Reader not selected!"));
}

TEST(ComponentesPCSC, TheBindingHoldsWhatPcscLiteExportsAndNothingElse)
{
    // Entry points pcsc-lite exports must be resolved, and the ones it lacks must stay null so
    // that calls to them get llamar_pcsc's missing-entry answer.
    const EnlacePCSC &e = EnlacePCSC::actual();
    const void *presentes[] = {
        reinterpret_cast<const void *>(e.SCardFreeMemory), reinterpret_cast<const void *>(e.SCardTransmit),
        reinterpret_cast<const void *>(e.SCardEstablishContext), reinterpret_cast<const void *>(e.SCardReleaseContext),
        reinterpret_cast<const void *>(e.SCardCancel), reinterpret_cast<const void *>(e.SCardListReadersA),
        reinterpret_cast<const void *>(e.SCardListReaderGroupsA), reinterpret_cast<const void *>(e.SCardConnectA),
        reinterpret_cast<const void *>(e.SCardReconnect), reinterpret_cast<const void *>(e.SCardDisconnect),
        reinterpret_cast<const void *>(e.SCardBeginTransaction), reinterpret_cast<const void *>(e.SCardEndTransaction),
        reinterpret_cast<const void *>(e.SCardControl), reinterpret_cast<const void *>(e.SCardGetStatusChangeA),
        reinterpret_cast<const void *>(e.SCardGetAttrib), reinterpret_cast<const void *>(e.SCardSetAttrib)};
    for (const void *p : presentes)
        EXPECT_NE(p, nullptr);
    const void *ausentes[] = {
        reinterpret_cast<const void *>(e.SCardListCardsA), reinterpret_cast<const void *>(e.SCardIntroduceReaderA),
        reinterpret_cast<const void *>(e.SCardAddReaderToGroupA),
        reinterpret_cast<const void *>(e.SCardRemoveReaderFromGroupA),
        reinterpret_cast<const void *>(e.SCardForgetReaderA), reinterpret_cast<const void *>(e.SCardState),
        reinterpret_cast<const void *>(e.SCardIntroduceReaderGroupA),
        reinterpret_cast<const void *>(e.SCardForgetReaderGroupA),
        reinterpret_cast<const void *>(e.SCardIntroduceCardTypeA), reinterpret_cast<const void *>(e.SCardLocateCardsA)};
    for (const void *p : ausentes)
        EXPECT_EQ(p, nullptr);
}

TEST(ComponentesPCSC, ProtocolsStatesAndBuffers)
{
    // pcsc-lite's masks in place of Windows' default and raw.
    EXPECT_EQ(mascara_protocolo(prDefault), DWORD(SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1));
    EXPECT_EQ(mascara_protocolo(prRaw), DWORD(SCARD_PROTOCOL_RAW));
    // protocolo_activo maps one bit back (1 T0, 2 T1, 4 raw); a two-bit mask such as 3 names no
    // single protocol and gives prNone. Share modes map to pcsc-lite's SCARD_SHARE_EXCLUSIVE (1)
    // and SCARD_SHARE_SHARED (2).
    EXPECT_EQ(mascara_protocolo(prT0), DWORD(1));
    EXPECT_EQ(protocolo_activo(1), prT0);
    EXPECT_EQ(protocolo_activo(2), prT1);
    EXPECT_EQ(protocolo_activo(4), prRaw);
    EXPECT_EQ(protocolo_activo(3), prNone);
    EXPECT_EQ(modo_compartir_pcsc(smExclusive), DWORD(1));
    EXPECT_EQ(modo_compartir_pcsc(smShared), DWORD(2));

    // The event counter above the lower 16 bits is not a flag.
    const TReaderStates presente = TReaderStates::desde_pcsc(0x00010022);
    EXPECT_TRUE(presente.contains(rsCardPresent));
    EXPECT_EQ(presente.dominante(), rsCardPresent);
    EXPECT_EQ(TReaderStates::desde_pcsc(0x00030012).dominante(), rsEmpty);
    EXPECT_EQ(TReaderStates::desde_pcsc(0x01A2).dominante(), rsExclusive);
    EXPECT_EQ(TReaderStates::desde_pcsc(0x0122).dominante(), rsShared);
    EXPECT_EQ(TReaderStates().dominante(), rsUnaware);

    // This is the text form buscar_tarjeta compares ATRs against; no bytes give an empty string.
    EXPECT_EQ(bytes_a_hex(hex("3B06A213109190 00")), QStringLiteral("3B 06 A2 13 10 91 90 00 "));
    EXPECT_EQ(bytes_a_hex(QByteArray()), QString());

    // The last two bytes of an answer are SW1 and SW2 and the rest is data, so a two-byte answer
    // carries none. A shorter answer reads both status bytes as 0 rather than throwing.
    TAnswerAPDUBuffer soloSw;
    soloSw.assign(hex("9000"));
    EXPECT_EQ(soloSw.SW1() * 256 + soloSw.SW2(), 0x9000);
    EXPECT_EQ(soloSw.size() - 2, 0);
    TAnswerAPDUBuffer corta;
    corta.assign(hex("90"));
    EXPECT_EQ(corta.SW1(), 0);
    EXPECT_EQ(corta.SW2(), 0);

    // A command buffer starts as a four-byte header, and byte and setByte throw for any index
    // outside the current size, so a body byte needs setSize first.
    TCommandAPDUBuffer c;
    EXPECT_EQ(c.size(), 4);
    c.SetHeader(0x00, 0xB0, 0x00, 0x20);
    EXPECT_EQ(c.bytes(), hex("00B00020"));
    EXPECT_THROW(c.byte(4), ESCardError);
    EXPECT_THROW(c.setByte(-1, 0), ESCardError);
    c.setSize(5);
    c.setByte(4, 0x0F);
    EXPECT_EQ(c.bytes(), hex("00B000200F"));
}

TEST(Catalogos, TheCardCodeIsASettingWithTheProgramsDefault)
{
    // clave_tarjeta reads Clave in section Tarjeta of the setup ini and falls back to the default
    // when the value is empty. The section and key written in lowercase are still found.
    ProgramFolderFixture carpeta;
    EXPECT_EQ(clave_tarjeta(), QStringLiteral("5e2c9a"));
    IniFile setup(Paths::setupIni(), IniFile::Access::OwnerOnly);
    ASSERT_TRUE(setup.writeString(QStringLiteral("Tarjeta"), QStringLiteral("Clave"), QString()));
    EXPECT_EQ(clave_tarjeta(), QStringLiteral("5e2c9a"));
    ASSERT_TRUE(setup.writeString(QStringLiteral("tarjeta"), QStringLiteral("clave"), QStringLiteral("a1b2c3")));
    EXPECT_EQ(clave_tarjeta(), QStringLiteral("a1b2c3"));
}
