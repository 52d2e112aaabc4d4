/*
 * Runs the personal-card read, check and write procedures through the C3LTC32 library and reports
 * each step as a line in TVentanaTarjeta. Each procedure starts with abrir, which resolves the
 * library functions again and opens the USB reader. It then works through leer and enviar, and
 * ends with cerrar, which powers the card off, closes the reader and drops the functions. leer
 * powers the card before every read. m_sin_energia records a power failure so that callers do not
 * report a second error for it. Writes follow a fixed order, so a card whose write was interrupted
 * reads as not valid.
 */
#include "ProcesosC3.h"

#include "Cp1252.h"
#include "LectoresSC.h"
#include "NamedLibrary.h"
#include "ProcesosTarjeta.h"

// Holds function pointers resolved by name from the library. A name that fails to resolve leaves
// its pointer null, and completa is true only when all seven resolved.
struct TProcesosC3::Funciones
{
    NamedLibrary biblioteca{QStringLiteral("libc3ltc32.so")};
    int32_t (*C3OPEN)(const char *) = nullptr;
    int32_t (*C3CARDINSERTED)(int32_t, int32_t) = nullptr;
    int32_t (*C3POWERON)(int32_t, int32_t, int32_t, int32_t *, uint8_t *, uint8_t *, uint8_t *) = nullptr;
    int32_t (*C3ISOOUT)(int32_t, int32_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t *, uint8_t *,
                        uint8_t *, int32_t) = nullptr;
    int32_t (*C3ISOIN)(int32_t, int32_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t *, uint8_t *,
                       uint8_t *, int32_t) = nullptr;
    int32_t (*C3POWEROFF)(int32_t, int32_t) = nullptr;
    int32_t (*C3CLOSE)(int32_t) = nullptr;

    Funciones()
    {
        resolver(C3OPEN, "C3OPEN");
        resolver(C3CARDINSERTED, "C3CARDINSERTED");
        resolver(C3POWERON, "C3POWERON");
        resolver(C3ISOOUT, "C3ISOOUT");
        resolver(C3ISOIN, "C3ISOIN");
        resolver(C3POWEROFF, "C3POWEROFF");
        resolver(C3CLOSE, "C3CLOSE");
    }
    bool completa() const
    {
        return C3OPEN && C3CARDINSERTED && C3POWERON && C3ISOOUT && C3ISOIN && C3POWEROFF && C3CLOSE;
    }

private:
    template <typename F>
    void resolver(F &f, const char *nombre)
    {
        // Casts the untyped symbol address to the declared pointer type, so each signature above
        // must match the library's export.
        f = reinterpret_cast<F>(biblioteca.resolve(nombre));
    }
};

namespace {
// This value is passed as the last argument of every C3ISOOUT and C3ISOIN call.
const int32_t Espera = 2000;
} // namespace

TProcesosC3::TProcesosC3(TVentanaTarjeta &ventana) : m_v(ventana) {}

TProcesosC3::~TProcesosC3() = default;

TProcesosC3::Inicio TProcesosC3::abrir()
{
    // A new Funciones is built on each call, so each procedure resolves the symbols afresh, and
    // cerrar releases them.
    m_f = std::make_unique<Funciones>();
    m_lector = 0;
    m_sin_energia = false;
    // When the library is incomplete, C3OPEN is never called and m_lector stays 0, so the check
    // below reports no reader.
    if (m_f->completa())
        m_lector = m_f->C3OPEN("USB");
    if (m_lector == 0) {
        m_v.anadir_linea({K("errorcom")});
        return Inicio::SinLector;
    }
    // A result of zero from C3CARDINSERTED means there is no card in the slot.
    if (m_f->C3CARDINSERTED(m_lector, 0) == 0) {
        m_v.anadir_linea({K("notarjeta")});
        return Inicio::SinTarjeta;
    }
    // A card that fails to power on still counts as found. consultar_tar_per then enables Accept
    // with an empty login.
    return encender() ? Inicio::Activa : Inicio::SinEnergia;
}

void TProcesosC3::cerrar()
{
    // The checks on m_f and on each pointer make cerrar safe to call after any result of abrir, or
    // twice.
    if (m_f && m_f->C3POWEROFF)
        m_f->C3POWEROFF(m_lector, 0);
    if (m_f && m_f->C3CLOSE)
        m_f->C3CLOSE(m_lector);
    m_f.reset();
}

bool TProcesosC3::encender()
{
    // A cancel counts as a power failure, so callers skip their own error line. No "noactivar"
    // line is added in this case.
    if (m_v.cancelado()) {
        m_sin_energia = true;
        return false;
    }
    uint8_t atr[256];
    uint8_t sw1 = 0, sw2 = 0;
    // A result of zero means the card powered on. The ATR and the status bytes are not examined.
    if (m_f->C3POWERON(m_lector, 0, 2, nullptr, atr, &sw1, &sw2) == 0)
        return true;
    m_v.anadir_linea({K("noactivar")});
    m_sin_energia = true;
    return false;
}

bool TProcesosC3::leer(uint8_t direccion, uint8_t longitud, QByteArray *bytes)
{
    // Pauses before each read, which powers the card again.
    m_v.esperar(200);
    if (!encender())
        return false;
    if (m_v.cancelado())
        return false;
    // The 224-byte buffer fits the largest field, the user area. The read fills its start and the
    // first longitud bytes are kept, so longitud must not exceed 224.
    QByteArray bufer(224, ' ');
    uint8_t sw1 = 0, sw2 = 0;
    if (m_f->C3ISOOUT(m_lector, 0, 0x00, 0xB0, 0x00, direccion, longitud, reinterpret_cast<uint8_t *>(bufer.data()),
                      &sw1, &sw2, Espera) != 0)
        return false;
    *bytes = bufer.left(longitud);
    return true;
}

bool TProcesosC3::enviar(uint8_t ins, uint8_t direccion, const QByteArray &datos, uint8_t *sw1, uint8_t *sw2)
{
    if (m_v.cancelado())
        return false;
    uint8_t s1 = 0, s2 = 0;
    // The length travels as one byte, so datos must be at most 255 bytes.
    const int32_t r = m_f->C3ISOIN(m_lector, 0, 0x00, ins, 0x00, direccion, uint8_t(datos.size()),
                                   reinterpret_cast<const uint8_t *>(datos.constData()), &s1, &s2, Espera);
    // The status bytes are returned even when the call failed. The code-refusal path uses them to
    // tell how many tries are left.
    if (sw1)
        *sw1 = s1;
    if (sw2)
        *sw2 = s2;
    return r == 0;
}

QString TProcesosC3::texto_campo(const QByteArray &bytes)
{
    // Takes the text up to the first zero byte, then trims blanks and control characters.
    const qsizetype cero = bytes.indexOf('\0');
    return recortar(Cp1252::toUnicode(cero < 0 ? bytes : bytes.left(cero)));
}

QString TProcesosC3::texto_marca(const QByteArray &bytes)
{
    qsizetype fin = 0;
    // Stops at the first blank or zero byte, so a mark padded with either one compares equal.
    while (fin < bytes.size() && bytes.at(fin) != ' ' && bytes.at(fin) != '\0')
        ++fin;
    return Cp1252::toUnicode(bytes.left(fin));
}

bool TProcesosC3::comprobar_marcas()
{
    QByteArray b;
    // Reads six bytes at 0x08, the whole supplier mark. Its last four bytes start at 0x0A, which
    // is where DatoMarca points.
    if (!leer(0x08, 6, &b)) {
        // After a power failure the "noactivar" line has already been shown, so no second error
        // line is added.
        if (!m_sin_energia)
            m_v.anadir_linea({T(QStringLiteral("Error 90: ")), K("errorcom")});
        return false;
    }
    if (texto_marca(b) != QString::fromLatin1(MarcaProveedor)) {
        m_v.anadir_linea({T(QStringLiteral("Error 91: ")), K("novalida")});
        return false;
    }
    if (!leer(0x1D, 1, &b)) {
        if (!m_sin_energia)
            m_v.anadir_linea({T(QStringLiteral("Error 100: ")), K("errorcom")});
        return false;
    }
    if (texto_marca(b) != QString::fromLatin1(MarcaEmision)) {
        m_v.anadir_linea({T(QStringLiteral("Error 101: ")), K("novalida")});
        return false;
    }
    return true;
}

void TProcesosC3::consultar_tar_per()
{
    const Inicio inicio = abrir();
    QString login;
    // The lambda is called at once, so every early return still reaches cerrar below.
    [&] {
        if (inicio != Inicio::Activa || !comprobar_marcas())
            return;
        QByteArray b;
        const auto noleer = [&] {
            if (!m_sin_energia)
                m_v.anadir_linea({T(QStringLiteral("Error 201 : ")), K("noleer")});
        };
        if (!leer(0x2F, 1, &b))
            return noleer();
        // A type byte of "1" marks a prepaid card, and its fields are not shown.
        if (texto_campo(b) == QLatin1String("1")) {
            m_v.anadir_linea({K("aviso"), K("tarcredito")});
            return;
        }
        if (texto_campo(b) != QLatin1String("0")) {
            // Never written, or its write did not end: what it holds is no account's.
            m_v.anadir_linea({K("novalida")});
            return;
        }
        if (!leer(0x20, 15, &b))
            return noleer();
        login = texto_campo(b);
        m_v.anadir_linea({T(QStringLiteral("Login : ")), T(login)});
        if (!leer(0x40, 192, &b))
            return noleer();
        m_v.anadir_linea({K("name"), T(texto_campo(b))});
    }();
    cerrar();
    // Accept is enabled whenever a reader and a card were found, even when reading stopped early.
    // In that case the login passed on is empty.
    if (inicio == Inicio::Activa || inicio == Inicio::SinEnergia) {
        m_v.poner_login_leido(login);
        m_v.habilitar_aceptar(true);
    }
}

void TProcesosC3::comprobar_tar_per()
{
    const Inicio inicio = abrir();
    const bool ok = [&] {
        if (inicio != Inicio::Activa || !comprobar_marcas())
            return false;
        QByteArray b;
        const auto noleer = [&] {
            if (!m_sin_energia)
                m_v.anadir_linea({T(QStringLiteral("Error 201 : ")), K("noleer")});
            return false;
        };
        if (!leer(0x2F, 1, &b))
            return noleer();
        // A prepaid card passes the check without its login being read, so it can be written as a
        // personal card.
        if (texto_campo(b) == QLatin1String("1")) {
            m_v.anadir_linea({K("aviso"), K("tarcredito")});
            return true;
        }
        if (!leer(0x20, 15, &b))
            return noleer();
        m_v.anadir_linea({K("login"), T(texto_campo(b))});
        // Shows the login now on the card next to the login that will be written.
        m_v.anadir_linea({K("new_login"), T(m_v.login_actual())});
        return true;
    }();
    cerrar();
    // Record is enabled only when the check passed, and "pulsar_1" prompts the operator.
    if (ok) {
        m_v.habilitar_grabar(true);
        m_v.anadir_linea({K("pulsar_1")});
    }
}

namespace {
// The field's text cut to its length and filled with blanks.
QByteArray con_blancos(const QString &texto, int longitud)
{
    // Unlike preparar_dato, this pads with blanks instead of zeros. texto_campo trims the blanks
    // away on read.
    QByteArray b = Cp1252::fromUnicode(texto).left(longitud);
    b.resize(longitud, ' ');
    return b;
}
} // namespace

void TProcesosC3::grabar_tar_per()
{
    m_v.limpiar_lineas();
    // Record stays disabled after this procedure, whatever the outcome, so a new check is needed
    // before the next write.
    m_v.habilitar_grabar(false);
    const Inicio inicio = abrir();
    bool ok = false;
    if (inicio == Inicio::Activa) {
        m_v.anadir_linea({K("iniciar")});
        m_v.anadir_linea({K("comprobar")});
        ok = [&] {
            if (!comprobar_marcas())
                return false;
            // The account is looked up before anything is written: without it the card stays as it was.
            const QString login = m_v.login_actual();
            // An empty login skips the lookup and counts as no account.
            const std::optional<TFilaCuenta> cuenta = login.isEmpty() ? std::nullopt : m_v.leer_cuenta(login);
            if (!cuenta) {
                m_v.anadir_linea({T(QStringLiteral("Error 404 : ")), K("errorgrab")});
                return false;
            }
            m_v.esperar(200);
            if (!encender())
                return false;
            // The code goes before every write: the reader powers an idle card off, and the card
            // then forgets it. Once refused it is not tried again.
            const QByteArray codigo = QByteArray::fromHex(clave_tarjeta().toLatin1()).left(3);
            bool rechazada = false;
            const auto presentar = [&] {
                uint8_t sw1 = 0, sw2 = 0;
                if (rechazada)
                    return false;
                if (enviar(0x20, 0x00, codigo, &sw1, &sw2))
                    return true;
                rechazada = true;
                m_v.anadir_linea({K("errorcom")});
                // A zero sw2 is taken as no status from the card, so no tries are announced.
                if (sw2 != 0)
                    anunciar_clave_rechazada(m_v, intentos_restantes(sw1, sw2));
                return false;
            };
            const auto escribir = [&](uint8_t direccion, const QByteArray &datos, const char *error) {
                if (!presentar())
                    return false;
                if (enviar(0xD6, direccion, datos))
                    return true;
                m_v.anadir_linea({T(QString::fromLatin1(error)), K("errorgrab")});
                return false;
            };
            // The code is presented once first, so a refused code stops everything before the user
            // area is cleared.
            if (!presentar())
                return false;
            // The cleared user area holds no account until the type goes in last, so that a card
            // taken out half-way reads as not valid.
            m_v.esperar(200);
            // Blanks the whole user area, including the type byte at 0x2F. texto_campo then gives
            // "" for the type, which is neither "0" nor "1", so the card reads as not valid until
            // the last write.
            if (!escribir(0x20, QByteArray(224, ' '), "Error 400 : "))
                return false;
            m_v.anadir_linea({K("grabando_per")});
            bool todo = true;
            const struct {
                uint8_t direccion;
                int longitud;
                QString texto;
                const char *error;
            } campos[] = {{0x20, 15, login, "Error 401 : "},
                          {0x30, 16, cuenta->Pass, "Error 402 : "},
                          {0x40, 192, cuenta->Nombre, "Error 403 : "}};
            for (const auto &c : campos) {
                m_v.esperar(200);
                if (!escribir(c.direccion, con_blancos(c.texto, c.longitud), c.error))
                    todo = false;
            }
            if (!todo)
                return false;
            m_v.esperar(200);
            // The type "0" goes last, as one blank-padded byte.
            return escribir(0x2F, con_blancos(QStringLiteral("0"), 1), "Error 400 : ");
        }();
    }
    cerrar();
    if (ok)
        m_v.anadir_linea({K("exito")});
}
