/*
 * Runs the card access layer `TVASPCSC` against a private pcscd with vpcd and the card emulator,
 * both set up by `TarjetaEnLector`. Each test opens a reader with `abrir`, runs operations on it,
 * and checks the status code and text left in `estado`, together with the APDUs the emulated card
 * recorded. A table of cases resets the emulator, applies the case's faults, inserts the card or
 * leaves it out, and runs one operation per case. Other tests cover a stopped daemon, the error
 * log's line format and file mode, and how the insertion timer behaves while a card operation
 * holds the lock.
 */
#include "TarjetaEnLector.h"

#include "UPCSC.h"
#include "vaspcsc.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include <functional>
#include <future>
#include <thread>

namespace {
// Instruction bytes counted in the emulator's APDU log, as in ISO 7816-4: VERIFY presents the
// code, READ is read binary and WRITE is update binary.
const uint8_t VERIFY = 0x20, READ = 0xB0, WRITE = 0xD6;

// Each call builds a fresh `TVASPCSC`, so no accepted code or try count carries over between
// cases; reader number 1 on slot 0 ends up on the detected reader 2, as the first test shows.
std::unique_ptr<TVASPCSC> abrir()
{
    auto t = std::make_unique<TVASPCSC>();
    t->seleccionar_lector(0, 1, 0);
    t->configurar_lector(0, 1);
    t->olvidar_insercion();
    t->olvidar_retirada();
    return t;
}

// Builds the `TDatoSC` for one field constant through `preparar_dato`; `texto` is the content to
// write and stays empty for a read.
TDatoSC campo(const TDatoSC &constante, const QString &texto = {})
{
    TDatoSC d;
    preparar_dato(d, constante, texto);
    return d;
}
} // namespace

class AccesoTarjeta : public TarjetaEnLector
{
protected:
    // Set by a case's `preparar` to keep the card out of the reader for that case.
    bool sin_tarjeta = false;

    void SetUp() override
    {
        // Set before the base `SetUp` starts pcscd, so the errors of every test reach the card
        // log.
        registro_activo = true;
        TarjetaEnLector::SetUp();
    }
};

TEST_F(AccesoTarjeta, TheProbeAndTheAutomaticSelectionFindTheReader)
{
    // vpcd shows two slots under the requested name, with the suffixes "00 00" and "00 01".
    EXPECT_EQ(pcscd.lectores(), (QStringList{QStringLiteral("C3PO LTC31 00 00"), QStringLiteral("C3PO LTC31 00 01")}));
    EXPECT_EQ(detectar_lector(), 2);
    auto t = abrir();
    EXPECT_EQ(t->estado.codigo, LectorConfigurado);
    EXPECT_EQ(t->ranuras[0].id_lector, 2);
    EXPECT_EQ(t->componente()->ReaderName(), QStringLiteral("C3PO LTC31 00 00"));
    // The component raises for a name the resource manager does not list.
    try {
        // The name lacks the slot suffix, so it is not listed; 0x80100009 is the PC/SC
        // unknown-reader code.
        t->componente()->SelectReader(QStringLiteral("C3PO LTC31 0"));
        ADD_FAILURE() << "an unlisted reader was selected";
    } catch (const ESCardError &e) {
        EXPECT_EQ(quint32(e.ErrorCode()), 0x80100009u);
    }
}

TEST_F(AccesoTarjeta, StatusesOfEachOperation)
{
    // One row of the table: a name for the trace, the faults, the operation returning the status
    // it leaves, the expected status and an optional check of `dato` or of the card.
    struct Caso {
        const char *nombre;
        std::function<void()> preparar;                  // card and faults before the operation
        std::function<int(TVASPCSC &, TDatoSC &)> operar;  // the status it leaves
        int esperado;
        std::function<void(const TDatoSC &)> comprobar;  // what the card saw or gave
    };
    // Builds a check that the card never received an APDU with instruction `ins`, meaning the
    // layer refused before talking to the card.
    const auto sin = [this](uint8_t ins) {
        return [this, ins](const TDatoSC &) { EXPECT_EQ(tarjeta.contar(ins), 0) << "INS " << int(ins); };
    };
    const auto nada = [] {};
    const Caso casos[] = {
        {"same reader twice", nada,
         [](TVASPCSC &t, TDatoSC &) { t.seleccionar_lector(0, 2, 0); return int(t.estado.codigo); }, LectorYaSeleccionado,
         {}},
        {"second slot by number", nada,
         [](TVASPCSC &t, TDatoSC &) {
             // Reader 2 with slot 1 selects the second name listed.
             t.seleccionar_lector(0, 2, 1);
             EXPECT_EQ(t.componente()->ReaderName(), QStringLiteral("C3PO LTC31 00 01"));
             return int(t.estado.codigo);
         },
         LectorSeleccionado, {}},
        {"reader not in the catalogue", nada,
         [](TVASPCSC &t, TDatoSC &) { t.seleccionar_lector(0, 3, 0); return int(t.estado.codigo); }, LectorNoEncontrado,
         {}},
        {"card present", nada,
         [](TVASPCSC &t, TDatoSC &) { t.detectar_tarjeta(0); return int(t.estado.codigo); }, TarjetaPresente, {}},
        {"whole read", nada,
         [](TVASPCSC &t, TDatoSC &d) { d = campo(DatoLogin); t.leer_dato(0, d); return int(t.estado.codigo); },
         TarjetaLeida, [](const TDatoSC &d) { EXPECT_EQ(d.datos, QByteArray("ana") + QByteArray(12, '\0')); }},
        {"10 of 15 bytes", [this] { tarjeta.setRespuestaCorta(10); },
         [](TVASPCSC &t, TDatoSC &d) { d = campo(DatoLogin); t.leer_dato(0, d); return int(t.estado.codigo); },
         DatoTruncado, [](const TDatoSC &d) { EXPECT_EQ(d.datos, QByteArray("ana") + QByteArray(12, '\0')); }},
        {"refused read", [this] { tarjeta.setLecturaRechazada(true); },
         [](TVASPCSC &t, TDatoSC &d) { d = campo(DatoLogin); t.leer_dato(0, d); return int(t.estado.codigo); },
         TarjetaNoLeida, {}},
        {"field that does not fit the template", nada,
         [](TVASPCSC &t, TDatoSC &d) {
             // Dropping one byte leaves `d` at 14 bytes against the login's 15, so the read is
             // refused as invalid before any READ is sent.
             d = campo(DatoLogin);
             d.datos.chop(1);
             t.leer_dato(0, d);
             return int(t.estado.codigo);
         },
         DatoInvalido, sin(READ)},
        {"unknown ATR", [this] { tarjeta.setAtr(QByteArray::fromHex("3B0211223344")); },
         [](TVASPCSC &t, TDatoSC &) { t.detectar_tarjeta(0); return int(t.estado.codigo); }, TarjetaNoIdentificada, {}},
        {"read on an unknown ATR", [this] { tarjeta.setAtr(QByteArray::fromHex("3B0211223344")); },
         [](TVASPCSC &t, TDatoSC &d) { d = campo(DatoLogin); t.leer_dato(0, d); return int(t.estado.codigo); },
         TarjetaNoIdentificada, sin(READ)},
        {"right code", nada,
         [](TVASPCSC &t, TDatoSC &) { t.presentar_clave(0, QStringLiteral("5e2c9a")); return int(t.estado.codigo); },
         ClaveCorrecta, [this](const TDatoSC &) { EXPECT_EQ(tarjeta.registro().value(0), QByteArray::fromHex("00200000035E2C9A")); }},
        {"code one digit short", nada,
         [](TVASPCSC &t, TDatoSC &) { t.presentar_clave(0, QStringLiteral("5e2c9")); return int(t.estado.codigo); },
         ClaveIncorrecta, sin(VERIFY)},
        {"code with a non-digit", nada,
         [](TVASPCSC &t, TDatoSC &) { t.presentar_clave(0, QStringLiteral("5e2c9g")); return int(t.estado.codigo); },
         ClaveIncorrecta, sin(VERIFY)},
        {"wrong code", nada,
         [](TVASPCSC &t, TDatoSC &) { t.presentar_clave(0, QStringLiteral("5e2c9b")); return int(t.estado.codigo); },
         ClaveIncorrecta, [this](const TDatoSC &) { EXPECT_EQ(tarjeta.intentos(), 2); }},
        {"wrong code: the tries the card has left", nada,
         [](TVASPCSC &t, TDatoSC &) {
             // Each wrong code lowers the tries the card reports: 3, then 2, 1 and 0.
             t.presentar_clave(0, QStringLiteral("5e2c9b"));
             EXPECT_EQ(t.intentos_clave, 2);
             t.presentar_clave(0, QStringLiteral("5e2c9b"));
             EXPECT_EQ(t.intentos_clave, 1);
             t.presentar_clave(0, QStringLiteral("5e2c9b"));
             EXPECT_EQ(t.intentos_clave, 0);
             // Locked: even the right code is refused now.
             t.presentar_clave(0, QStringLiteral("5e2c9a"));
             // All four VERIFY APDUs reach the card, but a locked card refuses even the right
             // code.
             EXPECT_EQ(t.intentos_clave, 0);
             return int(t.estado.codigo);
         },
         ClaveIncorrecta, [this](const TDatoSC &) { EXPECT_EQ(tarjeta.contar(VERIFY), 4); }},
        {"right code after a wrong one", nada,
         [](TVASPCSC &t, TDatoSC &) {
             t.presentar_clave(0, QStringLiteral("5e2c9b"));
             t.presentar_clave(0, QStringLiteral("5e2c9a"));
             // Once a code is accepted, `intentos_clave` reads -1 and not a count.
             EXPECT_EQ(t.intentos_clave, -1);
             return int(t.estado.codigo);
         },
         ClaveCorrecta, {}},
        {"write after the right code", nada,
         [](TVASPCSC &t, TDatoSC &) {
             t.presentar_clave(0, QStringLiteral("5e2c9a"));
             t.escribir_dato(0, campo(DatoLogin, QStringLiteral("luis")));
             return int(t.estado.codigo);
         },
         TarjetaEscrita,
         [this](const TDatoSC &) {
             // The login field's 15 bytes, read at 0x20, hold "luis" padded with 11 zeros.
             EXPECT_EQ(tarjeta.memoria().mid(0x20, 15), QByteArray("luis") + QByteArray(11, '\0'));
             // The accepted code goes again right before the write.
             const QList<QByteArray> r = tarjeta.registro();
             // Presenting the code sends one VERIFY, the write repeats it, then comes the WRITE;
             // in 00 20 00 00 03 5E2C9A, 03 is the length and the six hex digits of the code make
             // the last three bytes.
             ASSERT_EQ(r.size(), 3);
             EXPECT_EQ(r.at(0), QByteArray::fromHex("00200000035E2C9A"));
             EXPECT_EQ(r.at(1), QByteArray::fromHex("00200000035E2C9A"));
             // The second byte of an APDU is its instruction.
             EXPECT_EQ(uint8_t(r.at(2).at(1)), WRITE);
             EXPECT_EQ(tarjeta.escrituras_aceptadas().size(), 1);
         }},
        {"write after the card forgot the code", [this] { tarjeta.setCaducidadClave(800); },
         [this](TVASPCSC &t, TDatoSC &) {
             // The card forgets a verification after 800 ms and each step waits 1000 ms, so both
             // writes are accepted only because the code is shown again right before each one.
             t.presentar_clave(0, QStringLiteral("5e2c9a"));
             tarjeta.avanzar(1000);
             t.escribir_dato(0, campo(DatoLogin, QStringLiteral("luis")));
             tarjeta.avanzar(1000);
             t.escribir_dato(0, campo(DatoPass, QStringLiteral("clave")));
             return int(t.estado.codigo);
         },
         TarjetaEscrita, [this](const TDatoSC &) { EXPECT_EQ(tarjeta.escrituras_aceptadas().size(), 2); }},
        {"code refused when shown again", nada,
         [this](TVASPCSC &t, TDatoSC &) {
             t.presentar_clave(0, QStringLiteral("5e2c9a"));
             // The card's code changes after it accepted the old one, so showing it again before
             // the first write fails and the tries drop from 3 to 2.
             tarjeta.setClave(QByteArray::fromHex("010203"));
             t.escribir_dato(0, campo(DatoLogin, QStringLiteral("luis")));
             EXPECT_EQ(t.intentos_clave, 2);
             t.escribir_dato(0, campo(DatoPass, QStringLiteral("clave")));
             return int(t.estado.codigo);
         },
         ClaveIncorrecta, [this](const TDatoSC &) {
             // Once refused, the code is not shown again and nothing is written.
             EXPECT_EQ(tarjeta.contar(VERIFY), 2);
             EXPECT_EQ(tarjeta.contar(WRITE), 0);
             EXPECT_EQ(tarjeta.intentos(), 2);
         }},
        {"several writes, the code again before each", nada,
         [](TVASPCSC &t, TDatoSC &) {
             // One presentation plus one more before each of the two writes makes 3 VERIFY APDUs.
             t.presentar_clave(0, QStringLiteral("5e2c9a"));
             t.escribir_dato(0, campo(DatoLogin, QStringLiteral("luis")));
             t.escribir_dato(0, campo(DatoPass, QStringLiteral("clave")));
             return int(t.estado.codigo);
         },
         TarjetaEscrita,
         [this](const TDatoSC &) {
             EXPECT_EQ(tarjeta.contar(VERIFY), 3);
             EXPECT_EQ(tarjeta.escrituras_aceptadas().size(), 2);
         }},
        {"write after a refused code", nada,
         [](TVASPCSC &t, TDatoSC &) {
             // The wrong code is not sent again before the write, so the card sees one VERIFY and
             // no WRITE.
             t.presentar_clave(0, QStringLiteral("5e2c9b"));
             t.escribir_dato(0, campo(DatoLogin, QStringLiteral("luis")));
             return int(t.estado.codigo);
         },
         ClaveIncorrecta, [this](const TDatoSC &) {
             // Nothing more reaches the card after the refusal: no write, no second code.
             EXPECT_EQ(tarjeta.contar(WRITE), 0);
             EXPECT_EQ(tarjeta.contar(VERIFY), 1);
             EXPECT_EQ(tarjeta.intentos(), 2);
         }},
        {"write with no code presented", nada,
         [](TVASPCSC &t, TDatoSC &) { t.escribir_dato(0, campo(DatoLogin, QStringLiteral("luis"))); return int(t.estado.codigo); },
         ClaveIncorrecta, [this](const TDatoSC &) {
             // With no code ever presented, the write is refused inside the layer and nothing
             // reaches the card.
             EXPECT_EQ(tarjeta.contar(WRITE), 0);
             EXPECT_EQ(tarjeta.contar(VERIFY), 0);
         }},
        {"write the card refuses", nada,
         [](TVASPCSC &t, TDatoSC &) {
             t.presentar_clave(0, QStringLiteral("5e2c9a"));
             // The code is right, but the card refuses this field's write and byte 0x1D keeps the
             // value the personal card had.
             t.escribir_dato(0, campo(DatoMarcaEmision, QStringLiteral("X")));
             return int(t.estado.codigo);
         },
         TarjetaNoEscrita, [this](const TDatoSC &) { EXPECT_EQ(tarjeta.memoria().at(0x1D), 'M'); }},
        {"card taken out after the selection", nada,
         [this](TVASPCSC &t, TDatoSC &d) {
             // The card leaves after `abrir` selected the reader and before the read.
             sacar();
             d = campo(DatoLogin);
             t.leer_dato(0, d);
             return int(t.estado.codigo);
         },
         TarjetaNoPresente, {}},
        {"no card", [this] { sin_tarjeta = true; },
         [](TVASPCSC &t, TDatoSC &) { t.detectar_tarjeta(0); return int(t.estado.codigo); }, TarjetaNoPresente, {}},
        {"no card to read", [this] { sin_tarjeta = true; },
         [](TVASPCSC &t, TDatoSC &d) { d = campo(DatoLogin); t.leer_dato(0, d); return int(t.estado.codigo); },
         TarjetaNoPresente, {}},
    };
    // Every case starts with the card out and the emulator reset: personal ATR, full responses
    // (-1), reads accepted, no timed removal, 3 tries, code 5e2c9a and no code expiry. `preparar`
    // runs after the reset so its faults override these defaults, and before insertion so a
    // changed ATR is the one the card presents.
    for (const Caso &c : casos) {
        // Failures inside the loop carry the case's name.
        SCOPED_TRACE(c.nombre);
        sacar();
        tarjeta.setAtr(EmuladorTarjeta::atr_personal());
        tarjeta.setRespuestaCorta(-1);
        tarjeta.setLecturaRechazada(false);
        tarjeta.setRetirarEn(0);
        tarjeta.setIntentos(3);
        tarjeta.setClave(QByteArray::fromHex("5e2c9a"));
        tarjeta.setCaducidadClave(0);
        sin_tarjeta = false;
        c.preparar();
        if (!sin_tarjeta)
            insertar();
        // The reader is opened only after the card is in, so the selection sees the card as it is
        // for this case.
        auto t = abrir();
        TDatoSC dato;
        EXPECT_EQ(c.operar(*t, dato), c.esperado);
        // The status text must be the `MensajesPCSC` entry indexed by the expected code.
        EXPECT_EQ(t->estado.texto, MensajesPCSC[size_t(c.esperado)].texto);
        if (c.comprobar)
            c.comprobar(dato);
    }
}

TEST_F(AccesoTarjeta, NoDaemonLeavesTheReaderNotFound)
{
    // With the daemon stopped, detection finds no reader, opening leaves `LectorNoEncontrado`, and
    // a later read keeps that status.
    pcscd.parar();
    EXPECT_EQ(detectar_lector(), 0);
    auto t = abrir();
    EXPECT_EQ(t->estado.codigo, LectorNoEncontrado);
    TDatoSC d = campo(DatoLogin);
    t->leer_dato(0, d);
    EXPECT_EQ(t->estado.codigo, LectorNoEncontrado);
    // Without a daemon the manager has no context: listing is 0x8010001D's ground.
    EnlacePCSC &e = EnlacePCSC::actual();
    SCARDCONTEXT c = 0;
    // The PC/SC call itself returns 0x8010001D, the PC/SC code for a service that is not
    // available.
    EXPECT_EQ(quint32(llamar_pcsc(e.SCardEstablishContext, DWORD(SCARD_SCOPE_SYSTEM), LPCVOID(nullptr), LPCVOID(nullptr), &c)),
              0x8010001Du);
}

TEST_F(AccesoTarjeta, ErrorsAreLoggedOneLineEachNumberedWithoutGaps)
{
    // A log of an earlier run, readable by everyone: emptied and made the owner's only.
    const QString ruta = carpeta.path() + QStringLiteral("/pcsc.log");
    {
        // An old log with one line and mode 0644; after the run the file must be mode 0600 and its
        // lines numbered from 0 without gaps.
        QFile viejo(ruta);
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
        viejo.write("Lectura Tarjeta 0: old line\r\n");
        ASSERT_TRUE(viejo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ReadOther));
    }
    insertar();
    {
        // The card is removed after the reader is opened, so the read logs a connection error.
        auto t = abrir();
        sacar();
        TDatoSC d = campo(DatoLogin);
        t->leer_dato(0, d);
        EXPECT_EQ(t->estado.codigo, TarjetaNoPresente);
    }
    // Opening with pcscd stopped logs the automatic reader selection failing, the second error of
    // this test.
    pcscd.parar();
    {
        auto t = abrir();
        EXPECT_EQ(t->estado.codigo, LectorNoEncontrado);
    }
    // The log path is fixed by the first test in the process that opened it; if that test used
    // another folder, this file is not the one written here.
    if (!ruta_registro_pcsc().startsWith(carpeta.path()))
        GTEST_SKIP() << "the run's card log was opened by an earlier test of this process";
    QFile log(ruta_registro_pcsc());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << ruta_registro_pcsc().toStdString();
    EXPECT_EQ(QFileInfo(log).fileName(), QStringLiteral("pcsc.log"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ruta).constData(), &st), 0);
    // Only the owner may read and write; on failure the bits are printed in octal.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << std::oct << (st.st_mode & 0777);
    const QStringList lineas = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lineas.size(), 2);
    // Each line is "operation number: message", and the number must equal the line's index.
    static const QRegularExpression forma(QStringLiteral("^(.+) (\\d+): (.+)$"));
    for (int i = 0; i < lineas.size(); ++i) {
        const QRegularExpressionMatch m = forma.match(lineas.at(i));
        ASSERT_TRUE(m.hasMatch()) << lineas.at(i).toStdString();
        EXPECT_EQ(m.captured(2).toInt(), i);
    }
    // The run's log: the two errors of this test are its last lines.
    EXPECT_TRUE(lineas.at(lineas.size() - 2).startsWith(QStringLiteral("Conexión Tarjeta "))) << lineas.first().toStdString();
    EXPECT_TRUE(lineas.last().startsWith(QStringLiteral("Selección Lector AUTO "))) << lineas.last().toStdString();
    // No card or account contents, only the operation and the error.
    EXPECT_FALSE(lineas.join(QLatin1Char('\n')).contains(QStringLiteral("ana")));
}

TEST_F(AccesoTarjeta, TheTimerFollowsTheCardAndSkipsATickWhileAnOperationRuns)
{
    // `QSignalSpy::wait` needs an event loop, so the test builds its own application object.
    int argc = 1;
    char nombre[] = "test";
    char *argv[] = {nombre, nullptr};
    QCoreApplication app(argc, argv);
    auto t = abrir();
    // Starting with the state the test later reads as "out" (2), so watching begins by waiting for
    // an insertion.
    t->estado_tarjeta = 2;
    t->vigilar_insercion();
    TAPDUDemoCard *c = t->componente();
    QSignalSpy dentro(c, &TAPDUDemoCard::OnCardSwallowed);
    QSignalSpy fuera(c, &TAPDUDemoCard::OnCardAbsent);

    // A card operation holds the lock: the ticks that come meanwhile do nothing.
    std::promise<void> tomado, soltar;
    // The thread holds the card lock until `soltar` is set, standing in for a running card
    // operation.
    std::thread operacion([&] {
        QMutexLocker l(&t->cerrojo());
        tomado.set_value();
        soltar.get_future().wait();
    });
    tomado.get_future().wait();
    insertar();
    // For 2.5 s the timer's ticks find the lock taken and do nothing, so the card goes unseen.
    EXPECT_FALSE(dentro.wait(2500));
    EXPECT_FALSE(c->CardPresent());
    soltar.set_value();
    operacion.join();

    // The next tick sees the card: the inserted handler runs and the card is reset (connected).
    ASSERT_TRUE(dentro.wait(2500));
    EXPECT_TRUE(c->CardPresent());
    EXPECT_TRUE(c->Connected());
    // After insertion the state becomes 1, the insertion handler is cleared and the removal
    // handler armed.
    EXPECT_EQ(t->estado_tarjeta, 1);
    EXPECT_FALSE(t->al_insertar);
    EXPECT_TRUE(t->al_retirar);

    sacar();
    // Removal sets the state back to 2, disconnects, and arms the insertion handler again.
    ASSERT_TRUE(fuera.wait(2500));
    EXPECT_FALSE(c->CardPresent());
    EXPECT_FALSE(c->Connected());
    EXPECT_EQ(t->estado_tarjeta, 2);
    EXPECT_TRUE(t->al_insertar);
}
