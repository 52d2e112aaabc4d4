/*
 * Runs the personal-card procedures through a TSmartCard in slot 0. Also provides helpers shared
 * with the C3LTC32 path: the programming code from setup.ini, trimming, and the refused-code
 * message. Each card call is judged by m_t.estado.codigo, and the procedure's outcome is kept in
 * the shared tarjeta_valida flag. Once the operator cancels, reads and writes return false without
 * calling the card.
 */
#include "ProcesosTarjeta.h"

#include "IniFile.h"
#include "Paths.h"
#include "UPCSC.h"

std::atomic<bool> via_c3ltc32{false};
std::atomic<bool> tarjeta_valida{false};

QString clave_tarjeta()
{
    // setup.ini is opened with owner-only access. An empty key falls back to the default code.
    const QString clave =
        IniFile(Paths::setupIni(), IniFile::Access::OwnerOnly).readString(QStringLiteral("Tarjeta"), QStringLiteral("Clave"));
    return clave.isEmpty() ? QStringLiteral("5e2c9a") : clave;
}

QString recortar(const QString &texto)
{
    qsizetype i = 0, f = texto.size();
    // Characters at or below 0x20 (blank and control characters) are trimmed, so an all-blank text
    // gives an empty string.
    while (i < f && texto.at(i).unicode() <= 0x20)
        ++i;
    while (f > i && texto.at(f - 1).unicode() <= 0x20)
        --f;
    return texto.mid(i, f - i);
}

void anunciar_clave_rechazada(TVentanaTarjeta &ventana, int intentos)
{
    ventana.anadir_linea({K("errorcodigo")});
    // Zero tries means the card is locked. A negative count is unknown, so only the first line is
    // shown.
    if (intentos == 0)
        ventana.anadir_linea({K("bloqueada")});
    else if (intentos > 0)
        ventana.anadir_linea({K("intentos"), T(QString::number(intentos))});
}

bool TProcesosTarjeta::leer(const TDatoSC &constante, QString *texto)
{
    if (m_v.cancelado())
        return false;
    TDatoSC dato;
    // With an empty text, the item is a zero-filled buffer of the field's length to read into.
    preparar_dato(dato, constante, QString());
    m_t.leer_dato(0, dato);
    if (m_t.estado.codigo != TarjetaLeida)
        return false;
    *texto = extraer_texto(dato);
    return true;
}

bool TProcesosTarjeta::escribir(const TDatoSC &constante, const QString &texto)
{
    if (m_v.cancelado())
        return false;
    TDatoSC dato;
    preparar_dato(dato, constante, texto);
    m_t.escribir_dato(0, dato);
    // The code shown again before the write was refused (another card put in meanwhile).
    if (m_t.estado.codigo == ClaveIncorrecta)
        anunciar_clave_rechazada(m_v, m_t.intentos_clave);
    return m_t.estado.codigo == TarjetaEscrita;
}

bool TProcesosTarjeta::ValidarTarjeta()
{
    QString texto;
    if (!leer(DatoMarca, &texto))
        return false;
    // DatoMarca covers four bytes at 0x0A, so only the last four characters of the supplier mark
    // are compared.
    if (texto != QString::fromLatin1(MarcaProveedor.right(4))) {
        m_v.anadir_linea({T(QStringLiteral("Error 91: ")), K("novalida")});
        return false;
    }
    if (!leer(DatoMarcaEmision, &texto))
        return false;
    if (texto != QString::fromLatin1(MarcaEmision)) {
        m_v.anadir_linea({T(QStringLiteral("Error 101: ")), K("novalida")});
        return false;
    }
    return true;
}

TProcesosTarjeta::Tipo TProcesosTarjeta::leer_tipo()
{
    QString texto;
    if (!leer(DatoTipo, &texto))
        return Tipo::NoLeido;
    texto = recortar(texto);
    // After trimming, "1" means prepaid and "0" means personal. Anything else holds no account,
    // such as the empty text a cleared type gives.
    return texto == QLatin1String("1") ? Tipo::Prepago : texto == QLatin1String("0") ? Tipo::Personal : Tipo::SinCuenta;
}

bool TProcesosTarjeta::Tipo_tarjeta()
{
    return leer_tipo() == Tipo::Prepago;
}

bool TProcesosTarjeta::presentar()
{
    if (m_v.cancelado())
        return false;
    m_t.presentar_clave(0, clave_tarjeta());
    if (m_t.estado.codigo == ClaveCorrecta)
        return true;
    if (m_t.estado.codigo == ClaveIncorrecta)
        anunciar_clave_rechazada(m_v, m_t.intentos_clave);
    return false;
}

bool TProcesosTarjeta::detectar_y_validar()
{
    m_t.detectar_tarjeta(0);
    if (m_t.estado.codigo != TarjetaPresente) {
        m_v.anadir_linea({K("notarjeta")});
        return false;
    }
    tarjeta_valida = ValidarTarjeta();
    if (!tarjeta_valida) {
        m_v.anadir_linea({K("novalida")});
        return false;
    }
    return true;
}

void TProcesosTarjeta::Proceso_LeerTarjeta_per()
{
    uint8_t libre = 0;
    // Runs only when estado_tarjeta was 0, and sets it to 1 in one atomic step. Otherwise nothing
    // happens.
    if (!m_t.estado_tarjeta.compare_exchange_strong(libre, 1))
        return;
    if (!detectar_y_validar())
        return;
    switch (leer_tipo()) {
    case Tipo::Prepago:
        m_v.anadir_linea({K("aviso"), K("tarcredito")});
        return;
    case Tipo::SinCuenta:
        // Never written, or its write did not end: what it holds is no account's.
        tarjeta_valida = false;
        m_v.anadir_linea({K("novalida")});
        return;
    case Tipo::NoLeido:
        tarjeta_valida = false;
        m_v.anadir_linea({K("noleer")});
        return;
    case Tipo::Personal:
        break;
    }
    QString texto;
    if (leer(DatoLogin, &texto)) {
        const QString login = recortar(texto);
        m_v.anadir_linea({T(QStringLiteral("Login : ")), T(login)});
        m_v.poner_login_leido(login);
        m_v.habilitar_aceptar(true);
    } else {
        tarjeta_valida = false;
        m_v.anadir_linea({K("noleer")});
    }
    // The name is read whatever the login read gave.
    if (leer(DatoNombre, &texto)) {
        m_v.anadir_linea({K("name"), T(recortar(texto))});
    } else {
        tarjeta_valida = false;
        m_v.anadir_linea({K("noleer")});
        m_v.habilitar_aceptar(true);
    }
}

void TProcesosTarjeta::Proceso_ComprobarTarjeta_per()
{
    // Runs only while estado_tarjeta is 0. Unlike the read procedure, it does not set it.
    if (m_t.estado_tarjeta != 0)
        return;
    if (!detectar_y_validar())
        return;
    // For a prepaid card, Record is enabled at once without showing its login.
    if (Tipo_tarjeta()) {
        m_v.anadir_linea({K("aviso"), K("tarcredito")});
        m_v.habilitar_grabar(true);
        m_v.anadir_linea({K("pulsar")});
        return;
    }
    QString texto;
    if (leer(DatoLogin, &texto)) {
        m_v.anadir_linea({K("login"), T(recortar(texto))});
        m_v.anadir_linea({K("new_login"), T(m_v.login_actual())});
        m_v.habilitar_grabar(true);
        m_v.anadir_linea({K("pulsar_1")});
    } else {
        tarjeta_valida = false;
        m_v.anadir_linea({K("noleer")});
    }
}

void TProcesosTarjeta::Proceso_Grabar_per()
{
    m_v.limpiar_lineas();
    m_v.anadir_linea({K("iniciar")});
    // Validity is checked without detecting the card first. If it fails, the account lookup still
    // runs but every write is skipped.
    tarjeta_valida = ValidarTarjeta();
    m_v.habilitar_grabar(false);
    // The account is looked up before anything is written: without it the card stays as it was.
    const QString login = m_v.login_actual();
    const std::optional<TFilaCuenta> cuenta = login.isEmpty() ? std::nullopt : m_v.leer_cuenta(login);
    if (!cuenta) {
        tarjeta_valida = false;
        m_v.anadir_linea({K("errorgrab")});
        return;
    }
    // The code is presented here; each write then shows the card the accepted code again (an
    // idle card forgets it). A refused code is not tried again.
    if (tarjeta_valida && !presentar())
        tarjeta_valida = false;
    // Until its last write the card holds no account: a prepaid card has its user area cleared,
    // a personal card its type emptied, so that a card taken out half-way reads as not valid.
    if (tarjeta_valida) {
        // A prepaid card has its whole user area cleared, which also empties its type byte. A
        // personal card has only its type cleared, and its old fields stay until they are
        // overwritten.
        const bool prepago = Tipo_tarjeta();
        if (!(prepago ? escribir(DatoAreaUsuario, QString()) : escribir(DatoTipo, QString())))
            tarjeta_valida = false;
    }
    if (tarjeta_valida)
        m_v.anadir_linea({K("comprobar")});
    m_v.esperar(200);
    m_v.esperar(200);
    if (tarjeta_valida) {
        m_v.anadir_linea({K("grabando_per")});
        const std::pair<const TDatoSC *, QString> campos[] = {
            {&DatoLogin, login}, {&DatoPass, cuenta->Pass}, {&DatoNombre, cuenta->Nombre}};
        // Stops at the first field that fails, leaving the type empty.
        for (const auto &[campo, texto] : campos) {
            if (!tarjeta_valida)
                break;
            if (!escribir(*campo, texto))
                tarjeta_valida = false;
            m_v.esperar(200);
        }
        // The type last: only a card written whole says it holds this account.
        if (tarjeta_valida && !escribir(DatoTipo, QStringLiteral("0")))
            tarjeta_valida = false;
    }
    // One final line tells the outcome: success only if every step kept tarjeta_valida true.
    m_v.anadir_linea({K(tarjeta_valida ? "exito" : "errorgrab")});
}
