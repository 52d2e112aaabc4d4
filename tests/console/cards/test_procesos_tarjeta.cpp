/*
 * Runs the card processes of reading, checking and writing the current account against an emulated
 * card, once per driver path: TVASPCSC over PC/SC, TMCSCM, and TProcesosC3. TarjetaEnLector
 * supplies the emulated card as tarjeta, with insertar, sacar and the program folder.
 * VentanaPrueba records the lines a process shows, whether Aceptar and Grabar end enabled, and the
 * login read. SetUp copies test builds of both driver libraries into the program folder so a case
 * can remove one or make a single call fail through its hook. Tests check both the window and
 * which APDUs the card received and accepted, counted by instruction byte.
 */
#include "TarjetaEnLector.h"
#include "VentanaPrueba.h"

#include "ProcesosC3.h"
#include "ProcesosTarjeta.h"
#include "TMCSCM.h"
#include "UPCSC.h"

#include <QFile>
#include <QLibrary>

#include <functional>

namespace {
// Card images from tarjeta_personal: a personal card, a prepaid one with type '1' and empty
// fields, and two personal cards that pass other marks in place of the defaults.
const QByteArray Ana = EmuladorTarjeta::tarjeta_personal("ana", "secreto", "Ana Mu\xF1oz");
const QByteArray Prepago = EmuladorTarjeta::tarjeta_personal("", "", "", '1');
const QByteArray OtraEmision = EmuladorTarjeta::tarjeta_personal("ana", "secreto", "Ana", '0', "MVOR08", 'X');
const QByteArray OtraMarca = EmuladorTarjeta::tarjeta_personal("ana", "secreto", "Ana", '0', "ZZZZ99", 'M');

const QString LectorPcsc = QStringLiteral("C3PO LTC31");
const QString LectorC3 = QStringLiteral("C3PO LTC3x USB");
const QString LectorMcscm = QStringLiteral("SCM Microsystems Inc. SCR33x USB Smart Card Reader");

enum class Via { Pcsc, C3, Mcscm };

// The user area a write of "ana" leaves: zero-filled fields, or blank-filled on the C3 path.
QByteArray area_escrita(char relleno)
{
    QByteArray area;
    // Each field is cut or padded to its length in the card layout, 15, 1, 16 and 192 bytes, 224
    // in all, the user area from 0x20 up to 0x100.
    const auto campo = [&](const char *t, int n) {
        QByteArray b(t);
        b.resize(n, relleno);
        area += b;
    };
    campo("ana", 15);
    campo("0", 1);
    campo("secreto", 16);
    campo("Ana Mu\xF1oz", 192);
    return area;
}
} // namespace

// The reader name given to TarjetaEnLector follows the Via parameter. Tests assign a fresh
// VentanaPrueba to v before each run so lines and flags from an earlier run do not carry over.
class ProcesosTarjeta : public TarjetaEnLector, public ::testing::WithParamInterface<Via>
{
protected:
    ProcesosTarjeta() : TarjetaEnLector(nombre(GetParam())) {}

    static QString nombre(Via v) { return v == Via::Pcsc ? LectorPcsc : v == Via::C3 ? LectorC3 : LectorMcscm; }

    void SetUp() override
    {
        registro_activo = true;
        TarjetaEnLector::SetUp();
        // Nothing is copied when the base set-up skipped or failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        instalar(QStringLiteral("libc3ltc32.so"));
        instalar(QStringLiteral("libmcscm.so"));
    }
    // The test build of a stand-in library (with its fault hook) in the program folder.
    void instalar(const QString &nombre)
    {
        // QFile::copy does not overwrite an existing file, so installing again only restores a
        // library that quitar removed.
        QFile::copy(QStringLiteral(MV_PLUGINS_TEST_DIR "/") + nombre, carpeta.path() + QLatin1Char('/') + nombre);
    }
    void quitar(const QString &nombre) { QFile::remove(carpeta.path() + QLatin1Char('/') + nombre); }

    // The next call of funcion in the program folder's stand-in returns resultado.
    void fallo_siguiente(const char *hook, const QString &lib, const char *funcion, int resultado)
    {
        QLibrary l(carpeta.path() + QLatin1Char('/') + lib);
        auto f = reinterpret_cast<void (*)(const char *, int32_t)>(l.resolve(hook));
        // A fatal assertion in a void helper only returns from the helper; the test goes on, so
        // the caller runs without the failure armed.
        ASSERT_NE(f, nullptr);
        f(funcion, resultado);
    }

    enum class Proceso { Leer, Comprobar, Grabar };
    void ejecutar(Proceso p)
    {
        // The C3 path drives TProcesosC3 on the window alone, with no TSmartCard. The other paths
        // open reader 0 on a TSmartCard, run the process through TProcesosTarjeta and destroy the
        // card afterwards.
        if (GetParam() == Via::C3) {
            TProcesosC3 c3(v);
            p == Proceso::Leer ? c3.consultar_tar_per() : p == Proceso::Comprobar ? c3.comprobar_tar_per() : c3.grabar_tar_per();
            return;
        }
        std::unique_ptr<TSmartCard> t;
        if (GetParam() == Via::Pcsc)
            t = std::make_unique<TVASPCSC>();
        else
            t = std::make_unique<TMCSCM>();
        t->seleccionar_lector(0, 1, 0);
        t->configurar_lector(0, 1);
        TProcesosTarjeta procesos(v, *t);
        p == Proceso::Leer        ? procesos.Proceso_LeerTarjeta_per()
        : p == Proceso::Comprobar ? procesos.Proceso_ComprobarTarjeta_per()
                                  : procesos.Proceso_Grabar_per();
        t->destruir_tarjeta();
    }

    VentanaPrueba v;
};

TEST_P(ProcesosTarjeta, ReadingACard)
{
    // On the C3 path Aceptar stays enabled for prepaid and foreign cards, and only the error line
    // appears where the other paths add "<novalida>". Blanks and a tab around the login and name
    // are trimmed before they are shown.
    const bool c3 = GetParam() == Via::C3;
    const struct {
        const char *nombre;
        QByteArray memoria;
        QStringList lineas;
        bool aceptar;
        QString login;
    } casos[] = {
        {"personal card", Ana, {QStringLiteral("Login : ana"), QStringLiteral("<name>Ana Muñoz")}, true,
         QStringLiteral("ana")},
        {"prepaid card", Prepago, {QStringLiteral("<aviso><tarcredito>")}, c3, QString()},
        {"other issue marker", OtraEmision,
         c3 ? QStringList{QStringLiteral("Error 101: <novalida>")}
            : QStringList{QStringLiteral("Error 101: <novalida>"), QStringLiteral("<novalida>")},
         c3, QString()},
        {"other supplier's mark", OtraMarca,
         c3 ? QStringList{QStringLiteral("Error 91: <novalida>")}
            : QStringList{QStringLiteral("Error 91: <novalida>"), QStringLiteral("<novalida>")},
         c3, QString()},
        {"login with blanks around it",
         EmuladorTarjeta::tarjeta_personal("  ana \t", "secreto", " Ana "),
         {QStringLiteral("Login : ana"), QStringLiteral("<name>Ana")}, true, QStringLiteral("ana")},
        {"no card", QByteArray(), {QStringLiteral("<notarjeta>")}, false, QString()},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        v = VentanaPrueba();
        if (c.memoria.isEmpty())
            sacar();
        else
            insertar(c.memoria);
        ejecutar(Proceso::Leer);
        EXPECT_EQ(v.lineas, c.lineas);
        EXPECT_EQ(v.aceptar, c.aceptar);
        EXPECT_EQ(v.login_leido, c.login);
        // Reading never verifies the code (0x20) nor writes (0xD6).
        EXPECT_EQ(tarjeta.contar(0xD6), 0);
        EXPECT_EQ(tarjeta.contar(0x20), 0);
    }
}

TEST_P(ProcesosTarjeta, CheckingBeforeAWrite)
{
    // A personal card shows its old login and the new one before asking to confirm. A prepaid card
    // warns first and then asks with a prompt that differs on the C3 path, and another issue mark
    // leaves Grabar disabled.
    insertar(EmuladorTarjeta::tarjeta_personal("luis", "x", "Luis"));
    ejecutar(Proceso::Comprobar);
    EXPECT_EQ(v.lineas, (QStringList{QStringLiteral("<login>luis"), QStringLiteral("<new_login>ana"),
                                     QStringLiteral("<pulsar_1>")}));
    EXPECT_TRUE(v.grabar);

    v = VentanaPrueba();
    insertar(Prepago);
    ejecutar(Proceso::Comprobar);
    EXPECT_EQ(v.lineas.value(0), QStringLiteral("<aviso><tarcredito>"));
    EXPECT_EQ(v.lineas.last(), GetParam() == Via::C3 ? QStringLiteral("<pulsar_1>") : QStringLiteral("<pulsar>"));
    EXPECT_TRUE(v.grabar);

    v = VentanaPrueba();
    insertar(OtraEmision);
    ejecutar(Proceso::Comprobar);
    EXPECT_FALSE(v.grabar);
}

TEST_P(ProcesosTarjeta, WritingAnAccountOntoAPrepaidCard)
{
    const bool c3 = GetParam() == Via::C3;
    insertar(Prepago);
    ejecutar(Proceso::Grabar);
    EXPECT_EQ(v.lineas.last(), QStringLiteral("<exito>")) << v.lineas.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(v.grabar);
    const QByteArray m = tarjeta.memoria();
    // Only the user area from 0x20 changes, becoming zero-filled fields or, on the C3 path,
    // blank-filled ones; the marks below it stay as they were.
    EXPECT_EQ(m.mid(0x20), area_escrita(c3 ? ' ' : '\0'));
    EXPECT_EQ(m.left(0x20), Prepago.left(0x20));
    // The code goes once to begin with, then again right before every write.
    const QList<QByteArray> r = tarjeta.registro();
    // Every verify carries Lc 3 and the configured code, and each write must come directly after a
    // verify, so five writes plus the opening verify give six verifies.
    int escrituras = 0;
    for (qsizetype i = 0; i < r.size(); ++i) {
        const uint8_t ins = uint8_t(r.at(i).at(1));
        if (ins == 0x20) {
            EXPECT_EQ(r.at(i), QByteArray::fromHex("00200000035E2C9A"));
        } else if (ins == 0xD6) {
            EXPECT_EQ(uint8_t(r.value(i - 1).at(1)), 0x20) << "write " << escrituras;
            ++escrituras;
        }
    }
    EXPECT_EQ(tarjeta.contar(0x20), 1 + escrituras);
    EXPECT_EQ(escrituras, 5);
    EXPECT_EQ(tarjeta.escrituras_aceptadas().size(), escrituras);
    // The card says it is a personal card only with its last write.
    ASSERT_FALSE(tarjeta.escrituras_aceptadas().isEmpty());
    // Bytes 2 to 5 of the APDU are P1, P2, Lc and the first data byte. The last write puts the
    // one-byte type '0' (0x30) at 0x2F, which is 0x20 + 15, the type field's address.
    EXPECT_EQ(tarjeta.escrituras_aceptadas().last().mid(2, 4), QByteArray::fromHex("002F0130"));
}

TEST_P(ProcesosTarjeta, ReplacingTheAccountOfAPersonalCard)
{
    // Writing over a personal card keeps the same pattern of a verify before each write, and
    // reading the card back shows the new account.
    const bool c3 = GetParam() == Via::C3;
    const QByteArray luis = EmuladorTarjeta::tarjeta_personal("luis", "x", "Luis");
    insertar(luis);
    ejecutar(Proceso::Grabar);
    EXPECT_EQ(v.lineas.last(), QStringLiteral("<exito>")) << v.lineas.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(tarjeta.memoria().mid(0x20), area_escrita(c3 ? ' ' : '\0'));
    EXPECT_EQ(tarjeta.contar(0x20), 1 + tarjeta.contar(0xD6));
    EXPECT_EQ(tarjeta.escrituras_aceptadas().size(), tarjeta.contar(0xD6));
    v = VentanaPrueba();
    insertar(tarjeta.memoria());
    ejecutar(Proceso::Leer);
    EXPECT_EQ(v.lineas, (QStringList{QStringLiteral("Login : ana"), QStringLiteral("<name>Ana Muñoz")}));
}

TEST_P(ProcesosTarjeta, WritesThatMustNotHappen)
{
    // No write may reach the card in these cases. codigos counts the verifies sent, and each
    // refused verify costs the card one try, so the try count must fall by exactly that number.
    // Without an account, or on a card of another issue, the process stops before showing the
    // code.
    const bool c3 = GetParam() == Via::C3;
    const struct {
        const char *nombre;
        std::function<void()> preparar;
        QString ultima;
        int codigos;   // programming codes the card is shown
    } casos[] = {
        {"refused code", [this] { tarjeta.setClave(QByteArray::fromHex("010203")); },
         c3 ? QStringLiteral("<intentos>2") : QStringLiteral("<errorgrab>"), 1},
        {"account deleted before Grabar", [this] { v.cuentas.clear(); },
         c3 ? QStringLiteral("Error 404 : <errorgrab>") : QStringLiteral("<errorgrab>"), 0},
        {"no current account", [this] { v.actual.clear(); },
         c3 ? QStringLiteral("Error 404 : <errorgrab>") : QStringLiteral("<errorgrab>"), 0},
        {"card of another issue", [this] { tarjeta.setMemoria(OtraEmision); },
         c3 ? QStringLiteral("Error 101: <novalida>") : QStringLiteral("<errorgrab>"), 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        v = VentanaPrueba();
        // Each case starts from a prepaid card holding the right code and taken out, so preparar
        // can change the code, the window or the memory before the card goes back in.
        tarjeta.setClave(QByteArray::fromHex("5e2c9a"));
        sacar();
        tarjeta.setMemoria(Prepago);
        c.preparar();
        insertar(tarjeta.memoria());
        const int intentos = tarjeta.intentos();
        const QByteArray antes = tarjeta.memoria();
        ejecutar(Proceso::Grabar);
        EXPECT_EQ(v.lineas.last(), c.ultima) << v.lineas.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(tarjeta.escrituras_aceptadas().size(), 0);
        EXPECT_EQ(tarjeta.contar(0xD6), 0);
        EXPECT_EQ(tarjeta.contar(0x20), c.codigos);
        EXPECT_EQ(tarjeta.intentos(), intentos - c.codigos);
        EXPECT_EQ(tarjeta.memoria(), antes);
    }
}

TEST_P(ProcesosTarjeta, ARefusedCodeIsToldWithTheTriesTheCardHasLeft)
{
    const bool c3 = GetParam() == Via::C3;
    const QStringList fallo = c3 ? QStringList{QStringLiteral("<errorcom>"), QStringLiteral("<errorcodigo>")}
                                 : QStringList{QStringLiteral("<errorcodigo>")};
    const QString fin = c3 ? QString() : QStringLiteral("<errorgrab>");
    const struct {
        const char *nombre;
        QString intentos;   // the line that tells them
        int quedan;
    } pulsaciones[] = {
        {"first Grabar", QStringLiteral("<intentos>2"), 2},
        {"second Grabar", QStringLiteral("<intentos>1"), 1},
        {"third Grabar", QStringLiteral("<bloqueada>"), 0},
        {"a locked card", QStringLiteral("<bloqueada>"), 0},
    };
    insertar(Ana);
    tarjeta.setClave(QByteArray::fromHex("010203"));
    for (const auto &p : pulsaciones) {
        SCOPED_TRACE(p.nombre);
        v = VentanaPrueba();
        // Clearing the log makes contar count this Grabar alone.
        tarjeta.limpiar_registro();
        ejecutar(Proceso::Grabar);
        QStringList esperadas = fallo;
        esperadas << p.intentos;
        if (!fin.isEmpty())
            esperadas << fin;
        // Only the trailing lines are compared, since the progress lines before them differ by
        // path.
        EXPECT_EQ(v.lineas.mid(v.lineas.size() - esperadas.size()), esperadas)
            << v.lineas.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(tarjeta.contar(0x20), 1);
        EXPECT_EQ(tarjeta.contar(0xD6), 0);
        EXPECT_EQ(tarjeta.intentos(), p.quedan);
    }
    EXPECT_EQ(tarjeta.memoria(), Ana);
}

TEST_P(ProcesosTarjeta, ACardPulledOutMidWriteReadsAsNotValid)
{
    const bool c3 = GetParam() == Via::C3;
    const QByteArray luis = EmuladorTarjeta::tarjeta_personal("luis", "x", "Luis");
    const QStringList novalida{QStringLiteral("<novalida>")};
    // Pulled out at the n-th write of five (6: left in to the end).
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const bool entera = n == 6;
        v = VentanaPrueba();
        insertar(luis);
        tarjeta.setRetirarEn(0xD6, entera ? 0 : n);
        ejecutar(Proceso::Grabar);
        // Reset so the read that follows runs with the card left in.
        tarjeta.setRetirarEn(0);
        EXPECT_EQ(tarjeta.contar(0xD6), entera ? 5 : n);
        EXPECT_EQ(tarjeta.contar(0x20), 1 + tarjeta.contar(0xD6));
        v = VentanaPrueba();
        insertar(tarjeta.memoria());
        ejecutar(Proceso::Leer);
        if (n == 1) {
            // Nothing reached the card: it is the old one, whole.
            EXPECT_EQ(tarjeta.memoria(), luis);
            EXPECT_EQ(v.lineas, (QStringList{QStringLiteral("Login : luis"), QStringLiteral("<name>Luis")}));
        } else if (entera) {
            EXPECT_EQ(v.lineas, (QStringList{QStringLiteral("Login : ana"), QStringLiteral("<name>Ana Muñoz")}));
            EXPECT_EQ(v.login_leido, QStringLiteral("ana"));
        } else {
            EXPECT_EQ(v.lineas, novalida);
            EXPECT_EQ(v.login_leido, QString());
            // The C3LTC32 read enables Aceptar whenever a card was in; an empty login finds nothing.
            EXPECT_EQ(v.aceptar, c3);
        }
    }
}

// The reader powers off a card that gets no command for 800 ms, and the card forgets the code; a
// loaded machine stretches the waits of a write past that. Every write goes with the code shown
// again, so the card is written whole. A code the card refuses then is never shown again, and
// the card is left holding no account rather than half of one.
TEST_P(ProcesosTarjeta, AWriteOutlastingTheCodeShowsItAgain)
{
    const bool c3 = GetParam() == Via::C3;
    const QByteArray luis = EmuladorTarjeta::tarjeta_personal("luis", "x", "Luis");
    // al_esperar runs at each wait the process makes and moves the card clock 900 ms, past the 800
    // ms after which the card forgets the code. All five writes still land because each has its
    // own verify.
    tarjeta.setCaducidadClave(800);
    v.al_esperar = [this](int) { tarjeta.avanzar(900); };
    insertar(luis);
    ejecutar(Proceso::Grabar);
    EXPECT_EQ(v.lineas.last(), QStringLiteral("<exito>")) << v.lineas.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(tarjeta.memoria().mid(0x20), area_escrita(c3 ? ' ' : '\0'));
    EXPECT_EQ(tarjeta.contar(0xD6), 5);
    EXPECT_EQ(tarjeta.escrituras_aceptadas().size(), 5);

    // Another card, with another code, is in the reader after the second write.
    v = VentanaPrueba();
    // Once two writes have been accepted the card's code changes, so the next verify is refused.
    // The log must end on that verify, the try count falls by one, and the card, left with two of
    // five writes, reads as not valid.
    v.al_esperar = [this](int) {
        tarjeta.avanzar(900);
        if (tarjeta.escrituras_aceptadas().size() == 2)
            tarjeta.setClave(QByteArray::fromHex("010203"));
    };
    insertar(luis);
    tarjeta.setClave(QByteArray::fromHex("5e2c9a"));
    const int intentos = tarjeta.intentos();
    ejecutar(Proceso::Grabar);
    const QString fin = c3 ? QStringLiteral("<intentos>2") : QStringLiteral("<errorgrab>");
    EXPECT_EQ(v.lineas.last(), fin) << v.lineas.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(v.lineas.contains(QStringLiteral("<errorcodigo>"))) << v.lineas.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(tarjeta.intentos(), intentos - 1);
    const QList<QByteArray> r = tarjeta.registro();
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(uint8_t(r.last().at(1)), 0x20) << "nothing after the refused code";
    EXPECT_EQ(tarjeta.escrituras_aceptadas().size(), 2);
    v = VentanaPrueba();
    insertar(tarjeta.memoria());
    ejecutar(Proceso::Leer);
    EXPECT_EQ(v.lineas, QStringList{QStringLiteral("<novalida>")});
}

// Each instance is named PCSC, C3LTC32 or MCSCM, so a failing test reads as
// Vias/ProcesosTarjeta.<test>/<that name>.
INSTANTIATE_TEST_SUITE_P(Vias, ProcesosTarjeta, ::testing::Values(Via::Pcsc, Via::C3, Via::Mcscm),
                         [](const ::testing::TestParamInfo<Via> &i) {
                             return i.param == Via::Pcsc ? "PCSC" : i.param == Via::C3 ? "C3LTC32" : "MCSCM";
                         });

TEST_P(ProcesosTarjeta, LibraryFailuresTheCardCannotCause)
{
    const Via via = GetParam();
    struct Caso {
        Via via;
        const char *nombre;
        std::function<void()> preparar;
        Proceso proceso;
        QStringList lineas;
    };
    // c3 and mc build the arming action without running it, so the failure is armed inside the
    // loop after the case's reset and reinstall, and hits the process's next call of that
    // function.
    const auto c3 = [this](const char *f, int r) {
        return [this, f, r] { fallo_siguiente("C3_FALLO_SIGUIENTE", QStringLiteral("libc3ltc32.so"), f, r); };
    };
    const auto mc = [this](const char *f, int r) {
        return [this, f, r] { fallo_siguiente("MCARD_FALLO_SIGUIENTE", QStringLiteral("libmcscm.so"), f, r); };
    };
    const Caso casos[] = {
        {Via::C3, "library removed", [this] { quitar(QStringLiteral("libc3ltc32.so")); }, Proceso::Leer,
         {QStringLiteral("<errorcom>")}},
        {Via::C3, "reader not opened", c3("C3OPEN", 0), Proceso::Leer, {QStringLiteral("<errorcom>")}},
        {Via::C3, "no card reported", c3("C3CARDINSERTED", 0), Proceso::Leer, {QStringLiteral("<notarjeta>")}},
        {Via::C3, "power-on refused", c3("C3POWERON", 5), Proceso::Leer, {QStringLiteral("<noactivar>")}},
        {Via::C3, "mark not read", c3("C3ISOOUT", 5), Proceso::Leer, {QStringLiteral("Error 90: <errorcom>")}},
        {Via::C3, "code not sent", c3("C3ISOIN", 5), Proceso::Grabar,
         {QStringLiteral("<iniciar>"), QStringLiteral("<comprobar>"), QStringLiteral("<errorcom>")}},
        {Via::Mcscm, "library removed", [this] { quitar(QStringLiteral("libmcscm.so")); }, Proceso::Leer,
         {QStringLiteral("<notarjeta>")}},
        {Via::Mcscm, "reader not initialised", mc("MCardInitialize", 3), Proceso::Leer, {QStringLiteral("<notarjeta>")}},
        {Via::Mcscm, "card type not read", mc("MCardGetAttrib", 3), Proceso::Leer, {QStringLiteral("<notarjeta>")}},
        {Via::Mcscm, "another card type", [this] { sacar(); tarjeta.setAtr(QByteArray::fromHex("3B0211223344")); insertar(Ana); },
         Proceso::Leer, {QStringLiteral("<notarjeta>")}},
        {Via::Mcscm, "mark refused", mc("MCardReadMemory", 3), Proceso::Leer, {QStringLiteral("<novalida>")}},
        {Via::Pcsc, "another card type", [this] { sacar(); tarjeta.setAtr(QByteArray::fromHex("3B0211223344")); insertar(Ana); },
         Proceso::Leer, {QStringLiteral("<notarjeta>")}},
        {Via::Pcsc, "mark refused", [this] { tarjeta.setLecturaRechazada(true); }, Proceso::Leer,
         {QStringLiteral("<novalida>")}},
        {Via::Pcsc, "name cut short", [this] { tarjeta.setRespuestaCorta(100); }, Proceso::Leer,
         {QStringLiteral("Login : ana"), QStringLiteral("<noleer>")}},
    };
    // Each case belongs to one path and the other paths skip it; vistos makes sure every path ran
    // at least one case.
    int vistos = 0;
    for (const Caso &c : casos) {
        if (c.via != via)
            continue;
        ++vistos;
        SCOPED_TRACE(c.nombre);
        v = VentanaPrueba();
        // Undoes what an earlier case may have changed: the ATR, a refused read, a cut answer (-1
        // meaning none), the card and a removed library.
        tarjeta.setAtr(EmuladorTarjeta::atr_personal());
        tarjeta.setLecturaRechazada(false);
        tarjeta.setRespuestaCorta(-1);
        insertar(Ana);
        instalar(QStringLiteral("libc3ltc32.so"));
        instalar(QStringLiteral("libmcscm.so"));
        c.preparar();
        ejecutar(c.proceso);
        EXPECT_EQ(v.lineas, c.lineas);
        EXPECT_EQ(tarjeta.escrituras_aceptadas().size(), 0);
    }
    EXPECT_GT(vistos, 0);
}

TEST(ProcesosC3, FieldsAreCutOrFilledWithBlanks)
{
    // recortar drops blanks, tabs, CR and LF at both ends and keeps inner blanks; a null string
    // comes back empty.
    EXPECT_EQ(recortar(QStringLiteral(" \t ana\r\n ")), QStringLiteral("ana"));
    EXPECT_EQ(recortar(QStringLiteral("a b")), QStringLiteral("a b"));
    EXPECT_EQ(recortar(QString()), QString());
}

TEST(BibliotecasTarjeta, OnlyTheTestBuildsHaveTheFaultHook)
{
    // The program's builds load without the fault hook, while the test builds export it; the
    // process tests above need the test builds.
    const struct {
        const char *biblioteca;
        const char *gancho;
    } casos[] = {{"libc3ltc32.so", "C3_FALLO_SIGUIENTE"}, {"libmcscm.so", "MCARD_FALLO_SIGUIENTE"}};
    for (const auto &c : casos) {
        QLibrary programa(QStringLiteral(MV_PROGRAM_DIR "/") + QLatin1String(c.biblioteca));
        ASSERT_TRUE(programa.load()) << programa.errorString().toStdString();
        EXPECT_EQ(programa.resolve(c.gancho), nullptr) << c.biblioteca;
        QLibrary prueba(QStringLiteral(MV_PLUGINS_TEST_DIR "/") + QLatin1String(c.biblioteca));
        ASSERT_TRUE(prueba.load()) << prueba.errorString().toStdString();
        EXPECT_NE(prueba.resolve(c.gancho), nullptr) << c.biblioteca;
    }
}
