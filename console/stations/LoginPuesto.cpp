/*
 * Checks a station's login against the accounts table and applies the password changes that
 * stations send, working on the station's record and queuing the order that answers it.
 * validar_login first screens the station's state, the login brake and logins already under check;
 * comprobar then reads the account and sets resultado_login step by step, anotar_freno feeds that
 * outcome to the brake, and responder turns the code into an order. aplicar_setpass depends on
 * login_cambio_pass, which comprobar sets with code 21 and validar_login clears at each new login.
 */
#include "LoginPuesto.h"

#include "AnchoTexto.h"
#include "Clock.h"
#include "ControlChars.h"
#include "DayNumber.h"
#include "Sala.h"
#include "TextosConsola.h"
#include "TiposCuenta.h"
#include "URegistroActividad.h"
#include "Ucuentas.h"
#include "Uclient.h"
#include "Umdatos.h"

#include <QVariantList>

namespace {

// The columns are read by position (0 to 13) in comprobar, so a column added or moved here must be
// matched there; the login is always bound, never spliced in.
const QString kCuenta = QStringLiteral(
    "SELECT Login, Pass, Desactivada, Tipo, Alta, Ultima, Intropass, BonoTiempo, ID_LEVEL, "
    "BonoCopias_act, BonoCopias, PausarCopias, ID_ESQUEMA, ID_LIMITE FROM cuentas WHERE Login = ?");
// Only the first row counts: cad_cue picks the date that expires (0 the creation date Alta, 1 the
// last use Ultima), and dias_cad_cue is how many days back from today the limit lies.
const QString kCaducidad = QStringLiteral("SELECT cad_cue, dias_cad_cue FROM opciones LIMIT 1");

// One row of kCuenta; numbers stay 64-bit here and are narrowed with a_int32 only when copied to
// the station.
struct Cuenta {
    QString login;
    QString pass;
    bool desactivada = false;
    QString tipo;
    qint64 alta = 0;
    qint64 ultima = 0;
    bool intropass = false;
    qint64 bono_tiempo = 0;
    qint64 nivel = 0;
    bool copias_act = false;
    qint64 bono_copias = 0;
    bool pausar_copias = false;
    qint64 id_esquema = 0;
    qint64 id_limite = 0;
};

// Blanks and control characters off both ends.
QString sin_blancos(const QString &texto)
{
    // Every character up to 0x20 (space and the C0 controls) counts as blank: " ab\t" gives "ab",
    // and a text of blanks only gives an empty string.
    qsizetype ini = 0, fin = texto.size();
    while (ini < fin && texto.at(ini).unicode() <= 0x20)
        ++ini;
    while (fin > ini && texto.at(fin - 1).unicode() <= 0x20)
        --fin;
    return texto.mid(ini, fin - ini);
}

// Only the letters a to z become capitals; every other character stays as it is.
QString mayusculas_az(QString texto)
{
    // Unlike QString::toUpper, accented letters are left alone, so the password check ignores case
    // for a to z only: "Abc1" matches "aBC1", but "ñ" does not match "Ñ".
    for (QChar &c : texto) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return texto;
}

qint32 a_int32(qint64 valor)
{
    // Clamps instead of wrapping: 5000000000 becomes 2147483647.
    return qint32(qBound<qint64>(INT32_MIN, valor, qint64(INT32_MAX)));
}

// Always returns false so that a caller can report and give up in one return; the text is "que:
// detalle".
bool fallo(const QString &que, const QString &detalle, QString *error)
{
    if (error)
        *error = QStringLiteral("%1: %2").arg(que, detalle);
    return false;
}

} // namespace

TLoginPuesto::TLoginPuesto(TSala &sala, TDatos &datos, TCuentas &cuentas, QObject *parent)
    : QObject(parent), m_sala(sala), m_datos(datos), m_cuentas(cuentas)
{
}

bool TLoginPuesto::tiempo_permitido(const QString &login, qint32 &segundos, int &resultado,
                                    QString *error)
{
    return m_cuentas.tiempo_permitido(login, segundos, resultado, error);
}

void TLoginPuesto::validar_login(TTareaCliente &p, const QString &login, const QString &pass)
{
    // A new login withdraws the leave to set a password that an earlier code 21 gave.
    p.login_cambio_pass.clear();
    // A free-use station takes no login at all: it gets code 2 before anything is read.
    if (p.estado_puesto == USOLIBRE) {
        p.resultado_login = LOGIN_NO_EXISTE;
        responder(p);
        return;
    }
    // Only a free station whose last use has been charged takes a login.
    if (p.estado_puesto != LIBRE || p.estado_guardado != LIBRE) {
        p.resultado_login = LOGIN_EN_USO;
        responder(p);
        return;
    }
    // A station or an account refused too often is answered as a wrong password, unchecked.
    const QString cuenta = sin_blancos(cortar(login, Ancho::Login));
    const qint64 ahora = Clock::current().monotonicMs();
    if (m_freno.frenado(p.num_puesto, cuenta, ahora)) {
        p.resultado_login = LOGIN_PASS_ERRONEA;
        responder(p);
        return;
    }
    // Compared as received, untrimmed: a second login with the same text while the first is still
    // being checked gets a bare NOCLI and no check.
    if (m_logins_en_validacion.contains(login)) {
        p.poner_orden(ORDEN_NOCLI);
        return;
    }
    // Listed for the whole check and removed after it, whether the check succeeded or hit a
    // database error.
    m_logins_en_validacion.append(login);
    QString texto;
    // On a database error the brake is not touched and the station gets no answer.
    if (comprobar(p, login, pass, &texto)) {
        anotar_freno(p, cuenta, ahora);
        responder(p);
    } else {
        emit error(texto);
    }
    m_logins_en_validacion.removeOne(login);
}

void TLoginPuesto::anotar_freno(const TTareaCliente &p, const QString &cuenta, qint64 ahora)
{
    // b holds the milliseconds that the station and the account are now held back; zero or less
    // means no block.
    TFrenoLogin::Bloqueos b;
    switch (p.resultado_login) {
    case LOGIN_ACEPTADO:
        m_freno.aceptado(p.num_puesto, cuenta, ahora);
        return;
    case LOGIN_PASS_ERRONEA:
        b = m_freno.rechazado(p.num_puesto, cuenta, ahora);
        break;
    // An unknown login counts against the station only, with no account, so invented names build
    // no block per name.
    case LOGIN_NO_EXISTE:
        b = m_freno.rechazado(p.num_puesto, {}, ahora);
        break;
    default:   // the password was right
        return;
    }
    QList<RegistroActividad::Suceso> lineas;
    // One pass for the station's block (empty account) and one for the account's.
    for (const auto &[quien, ms] : {std::pair{QString(), b.puesto}, std::pair{cuenta, b.cuenta}}) {
        if (ms <= 0)
            continue;
        // Rounds up: 1500 ms gives 2 s, 1000 ms gives 1 s.
        const qint64 segundos = (ms + 999) / 1000;
        lineas << RegistroActividad::Suceso{p.num_puesto, quien, RegistroActividad::LoginsFrenados, 0, segundos};
        emit login_frenado(p.num_puesto, quien, qint32(segundos));
    }
    QString texto;
    // Nothing is written when neither block was set.
    if (!lineas.isEmpty() && !RegistroActividad::registrar_eventos(lineas, m_sala.operador, &texto))
        emit error(texto);
}

void TLoginPuesto::responder(TTareaCliente &p)
{
    // Code 0 opens the use (PREPAGO for a countdown account type, else OCUPADO) and marks the
    // account active; code 21 goes out with CLI; any other code is stored as the rejection and
    // sent with NOCLI.
    switch (p.resultado_login) {
    case LOGIN_ACEPTADO:
        p.abrir_uso(TipoCuenta::cuenta_atras(p.tipo_cuenta) ? PREPAGO : OCUPADO);
        p.poner_orden(ORDEN_PING);
        m_sala.agregar_cuenta_activa(p.cuenta_sesion);
        break;
    case LOGIN_CAMBIAR_PASS:
        p.codigo_cli = LOGIN_CAMBIAR_PASS;
        p.poner_orden(ORDEN_CLI);
        break;
    default:
        p.codigo_rechazo = p.resultado_login;
        p.poner_orden(ORDEN_NOCLI);
        break;
    }
}

bool TLoginPuesto::comprobar(TTareaCliente &p, const QString &login_recibido,
                             const QString &pass_recibida, QString *error)
{
    const QString login = sin_blancos(cortar(login_recibido, Ancho::Login));
    const QString pass = sin_blancos(cortar(pass_recibida, Ancho::Pass));
    // The default outcome, so that a login with no row returns with code 2.
    p.resultado_login = LOGIN_NO_EXISTE;
    const ReadTransaction lectura(m_datos.db());

    Cuenta c;
    int filas = 0;
    {
        Statement q = m_datos.db().query(kCuenta, {login});
        // At most two rows are read: the first fills c, the second is only counted.
        while (filas < 2 && q.next()) {
            if (filas++ > 0)
                continue;
            c.login = q.text(0);
            c.pass = q.text(1);
            c.desactivada = q.boolValue(2);
            c.tipo = q.text(3);
            c.alta = q.intValue(4);
            c.ultima = q.intValue(5);
            c.intropass = q.boolValue(6);
            c.bono_tiempo = q.intValue(7);
            c.nivel = q.intValue(8);
            c.copias_act = q.boolValue(9);
            c.bono_copias = q.intValue(10);
            c.pausar_copias = q.boolValue(11);
            c.id_esquema = q.intValue(12);
            c.id_limite = q.intValue(13);
        }
        if (!q.ok())
            return fallo(texto_principal("NoLeeCuenta"), m_datos.ultimoError(), error);
    }
    // No row, or two or more rows for the same login, both stay as code 2.
    if (filas != 1)
        return true;

    // Only the right password earns code 21: a wrong one is always code 1.
    if (mayusculas_az(c.pass) != mayusculas_az(pass)) {
        p.resultado_login = LOGIN_PASS_ERRONEA;
        return true;
    }
    if (c.desactivada) {
        p.resultado_login = LOGIN_DESACTIVADA;
        return true;
    }
    // Accounts of type Codigo never expire.
    if (c.tipo != TipoCuenta::Codigo) {
        Statement q = m_datos.db().query(kCaducidad);
        const bool fila = q.next();
        if (!q.ok())
            return fallo(texto_principal("NoLeeOpciones"), m_datos.ultimoError(), error);
        const qint64 cad_cue = fila ? q.intValue(0) : 0;
        // Today as day 1000 and dias_cad_cue 30 give limite 970: with cad_cue 0 an account created
        // on day 960 has expired. With no options row, limite is today and cad_cue 0, so any
        // account created before today expires.
        const qint64 limite = DayNumber::fromDate(Clock::current().today()) - (fila ? q.intValue(1) : 0);
        // A cad_cue other than 0 or 1 never expires an account.
        if ((cad_cue == 0 && c.alta < limite) || (cad_cue == 1 && c.ultima < limite)) {
            p.resultado_login = LOGIN_CADUCADA;
            return true;
        }
    }
    if (c.intropass) {
        // The login as stored, not as typed, is kept for the forced change in aplicar_setpass.
        p.login_cambio_pass = c.login;
        p.resultado_login = LOGIN_CAMBIAR_PASS;
        return true;
    }

    qint32 permitidos = 0;
    int resultado = TTiempoPermitido::Denegado;
    // On a database error here the station gets no answer; resultado starts as Denegado.
    if (!m_cuentas.tiempo().tiempo_permitido(login, c.id_esquema, c.id_limite, permitidos, resultado, error))
        return false;
    // A Bono account with no time left is refused even when its scheme allows it.
    if (resultado != TTiempoPermitido::Permitido || (c.tipo == TipoCuenta::Bono && c.bono_tiempo <= 0)) {
        p.resultado_login = LOGIN_SIN_TIEMPO;
        return true;
    }

    p.login_en_curso = login;
    p.ya_en_uso = m_sala.cuenta_activa(p.login_en_curso);
    // The account already open on another station: login_en_curso is cleared so it does not count
    // as in progress.
    if (p.ya_en_uso) {
        p.login_en_curso.clear();
        p.resultado_login = LOGIN_EN_USO;
        return true;
    }

    // Bono 3600 s with permitidos 1800 gives 1800; with permitidos 0 the balance stands. Limitada
    // always takes permitidos, and with 0 it is refused below; other types keep the balance.
    qint64 concedidos = c.bono_tiempo;
    if (c.tipo == TipoCuenta::Bono && permitidos > 0 && permitidos < concedidos)
        concedidos = permitidos;
    else if (c.tipo == TipoCuenta::Limitada)
        concedidos = permitidos;
    if (c.tipo == TipoCuenta::Limitada && concedidos == 0) {
        p.resultado_login = LOGIN_SIN_TIEMPO;
        return true;
    }

    p.cuenta_sesion = login;
    p.pass_sesion = pass;
    p.nivel_sesion = a_int32(c.nivel);
    p.credito_segundos = a_int32(c.bono_tiempo);
    p.tipo_cuenta = c.tipo;
    p.segundos_concedidos = a_int32(concedidos);
    p.cambio_obligado = false;
    // With copies off, the credit is -1 and jobs are always held for the monitor.
    p.credito_copias = c.copias_act ? a_int32(c.bono_copias) : -1;
    p.pausar_trabajos = c.copias_act ? c.pausar_copias : true;
    p.resultado_login = LOGIN_ACEPTADO;
    return true;
}

void TLoginPuesto::aplicar_setpass(TTareaCliente &p, const QString &nueva, const QString &flag)
{
    p.pass_nueva = nueva;
    // Only the exact text "1" marks the forced change.
    p.cambio_obligado = flag == QLatin1String("1");
    // With no login to change (empty), nothing is written and the answer stays "0".
    const QString login = p.cambio_obligado ? p.login_cambio_pass : p.cuenta_sesion;
    // The leave that code 21 gave serves one change only.
    if (p.cambio_obligado)
        p.login_cambio_pass.clear();

    QString resultado = QStringLiteral("0");
    QString texto;
    // A password is printed on receipts and written to cards: a control character in it
    // would reach the printer as a command.
    const bool admisible = !ControlChars::contains(nueva);
    // A change that reaches the database costs a write: beyond a few a minute from one station
    // it is refused, and nothing is written.
    const bool escribir = admisible && !login.isEmpty()
                          && m_cambios_pass.admitir(p.num_puesto, Clock::current().monotonicMs());
    // On a database error the station gets no answer and the forced mark is dropped.
    if (escribir && !cambiar_pass_cuenta(login, nueva, resultado, &texto)) {
        p.cambio_obligado = false;
        emit error(texto);
        return;
    }
    // A forced change that was written answers "11" instead of "1".
    if (resultado == QLatin1String("1") && p.cambio_obligado)
        resultado = QStringLiteral("11");
    p.cambio_obligado = false;
    // The PING carries the password as it is stored.
    if (resultado != QLatin1String("0")) {
        p.pass_sesion = cortar(nueva, Ancho::Pass);
        p.avisar(TTareaCliente::Cambio::Fila);
    }
    p.resultado_setpass = resultado;
    p.poner_orden(ORDEN_SETPASS);
}

bool TLoginPuesto::cambiar_pass_cuenta(const QString &login, const QString &nueva,
                                       QString &resultado, QString *error)
{
    // Asked by a station, on the window thread: another program's lock fails it at once.
    const NoBusyWait sinEspera(m_datos.db());
    // With no editor callback set, an empty login is passed, so no account counts as shown in the
    // editor.
    return m_cuentas.cambiar_pass_cuenta(login, nueva, resultado,
                                         cuenta_en_editor ? cuenta_en_editor() : QString(), error);
}
