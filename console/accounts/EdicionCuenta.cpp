/*
 * Holds the account editor's logic with no window: default values for a new account, taken from
 * the stored options and the voucher, pack, schedule and limit tables; loading a stored account
 * row into TDatosCuenta; the ordered checks before saving; and passing the save to TCuentas. nueva
 * has a side effect: when generated logins are on, it raises the stored counter before it returns.
 * The static helpers derive stored values from edited ones: the type code, blank padding, age, and
 * the balance of pending time lines.
 */
#include "EdicionCuenta.h"
#include "Latin1.h"

#include "CodigoAleatorio.h"
#include "Credenciales.h"
#include "DayNumber.h"
#include "Umdatos.h"

#include <limits>

namespace {

// A null column gives an invalid QDate; any other value is a day number turned into a date.
QDate fecha(const QVariant &v)
{
    return v.isNull() ? QDate() : DayNumber::toDate(int(v.toLongLong()));
}

} // namespace

CuentaNueva TEdicionCuenta::nueva()
{
    CuentaNueva n;
    // A stored level outside 0..4 is clamped, so 7 becomes 4 and -2 becomes 0.
    n.id_level = qBound(0, m_datos.opcion(L("ini_level")).toInt(), 4);
    if (m_datos.opcion(L("op2_1")).toInt() != 0) {
        // The counter is stored before the login is built, so every call uses a new number even if
        // the account is never saved.
        const qint64 contador = m_datos.opcion(L("contador")).toLongLong() + 1;
        m_datos.poner_opcion(L("contador"), contador);
        // The login keeps the counter's first 10 characters, as saving does.
        n.login = QString::number(contador).left(10) + codigo_aleatorio(m_datos.opcion(L("cmb_1_val")).toInt());
    }
    const int op2_2 = m_datos.opcion(L("op2_2")).toInt();
    if (op2_2 == 1) {
        n.modo_pass = 1;
        // Takes four characters from index 3 of an eight-character random code.
        n.pass = codigo_aleatorio(8).mid(3, 4);
    } else if (op2_2 == 2) {
        n.modo_pass = 2;
        n.pass = m_datos.opcion(L("pass_ini")).toString().trimmed();
    }
    n.nomodpass = m_datos.opcion(L("op2_6")).toInt() != 0;
    {
        Statement q = m_datos.db().query(L("SELECT CODIGO, DESCRIPCION, PRECIO, tiempo_bono FROM bonos "
                                           "WHERE CODIGO = ? COLLATE BINARY"),
                                         {m_datos.opcion(L("ini_time")).toString()});
        if (q.next()) {
            const int minutos = int(q.intValue(3));
            // The stored price is divided by 10000, so 12500 becomes 1.25; the quantity is always
            // 1.
            n.linea_tiempo = elementot{q.text(0), q.text(1), 1, double(q.intValue(2)) / 10000.0, minutos};
        }
    }
    {
        Statement q = m_datos.db().query(L("SELECT CODIGO, DESCRIPCION, NUM_COPIAS FROM copias "
                                           "WHERE CODIGO = ? COLLATE BINARY"),
                                         {m_datos.opcion(L("ini_copias")).toString()});
        if (q.next())
            n.linea_copias = elementoc{q.text(0), q.text(1), 1, int(q.intValue(2))};
    }
    n.credito_tiempo = m_datos.opcion(L("ini_time_act")).toInt() != 0;
    n.credito_copias = m_datos.opcion(L("ini_copias_act")).toInt() != 0;
    n.pausar_copias = m_datos.opcion(L("ini_pausar_imp")).toInt() != 0;
    // The choices go to the row found by name, by its identifier.
    n.id_esquema = m_datos.db()
                       .scalar(L("SELECT ID_ESQ FROM esquemas WHERE NOM = ?"),
                               {m_datos.opcion(L("ini_esquema")).toString().trimmed()})
                       .toLongLong();
    n.id_limite = m_datos.db()
                      .scalar(L("SELECT ID FROM limites WHERE des = ?"),
                              {m_datos.opcion(L("ini_control")).toString().trimmed()})
                      .toLongLong();
    return n;
}

bool TEdicionCuenta::leer(const QString &login, TDatosCuenta &c)
{
    // Reads every column by name, so the order of columns in the table does not matter.
    Statement q = m_datos.db().query(L("SELECT * FROM cuentas WHERE Login = ?"), {login});
    if (!q.next())
        return false;
    c.login = q.value(L("Login")).toString();
    c.pass = q.value(L("Pass")).toString();
    c.nombre = q.value(L("Nombre")).toString();
    c.dir = q.value(L("Dir")).toString();
    c.localidad = q.value(L("Localidad")).toString();
    c.cp = q.value(L("CP")).toString();
    c.provincia = q.value(L("Provincia")).toString();
    c.telf = q.value(L("Telf")).toString();
    c.dni = q.value(L("DNI")).toString();
    c.email = q.value(L("EMAIL")).toString();
    c.foto = q.value(L("Foto")).toString();
    c.tarifa = q.value(L("Tarifa")).toString();
    c.tipo = q.value(L("Tipo")).toString();
    // Keys are narrowed to int here, while CuentaNueva keeps them as qint64.
    c.id_limite = int(q.value(L("ID_LIMITE")).toLongLong());
    c.id_esquema = int(q.value(L("ID_ESQUEMA")).toLongLong());
    c.id_level = q.value(L("ID_LEVEL")).toInt();
    c.bono_tiempo = qint32(q.value(L("BonoTiempo")).toLongLong());
    c.bono_copias = int(q.value(L("BonoCopias")).toLongLong());
    c.escritorio = q.value(L("Escritorio")).toInt();
    c.fecha_nac = fecha(q.value(L("Fecha_nac")));
    c.ultima = fecha(q.value(L("Ultima")));
    c.alta = fecha(q.value(L("Alta")));
    c.edad = q.value(L("Edad")).toInt();
    c.bono_copias_act = q.value(L("BonoCopias_act")).toInt() != 0;
    c.pausar_copias = q.value(L("PausarCopias")).toInt() != 0;
    c.desactivada = q.value(L("Desactivada")).toInt() != 0;
    c.nomodpass = q.value(L("Nomodpass")).toInt() != 0;
    c.intropass = q.value(L("Intropass")).toInt() != 0;
    c.bloquear = q.value(L("Bloquear")).toInt() != 0;
    c.observaciones = q.value(L("Observaciones")).toString();
    return true;
}

TRechazo TEdicionCuenta::comprobar(const QString &login, const QString &pass1, const QString &pass2,
                                   bool es_modificacion, const QString &login_inicial,
                                   const std::function<bool(const QString &)> &cuenta_activa)
{
    const QString kLogin = L("EDITCUENTA");
    const QString kPass = L("EditPass1");
    // Checks run in a fixed order, and only the first refusal is returned; the password is checked
    // only once the login passes.
    if (login.isEmpty())
        return {L("MensajeCuenta"), kLogin, {}};
    // Only what a station can send back logs in: nothing is written otherwise.
    if (!credencial_valida(login))
        return {L("LoginNoValido"), kLogin, {}};
    // Saving an account under its own login skips the in-use and already-exists checks, which
    // would otherwise find the account itself.
    const bool mismo = es_modificacion && login == login_inicial;
    if (!mismo) {
        // An account in use keeps its login: its use charges it by that name.
        if (es_modificacion && cuenta_activa && cuenta_activa(login_inicial))
            return {L("cuentaenuso"), kLogin, {}, true};
        bool existe = false;
        QString error;
        // The existence check uses the upper-case login; a lookup error is returned as its text
        // with no field named.
        if (!m_cuentas.existe_cuenta(login.toUpper(), existe, &error))
            return {{}, {}, error};
        if (existe)
            return {L("cuentaexiste"), kLogin, {}, true};
    }
    // The two entries are compared before checking the characters, so a mismatch is reported
    // first.
    if (pass1 != pass2)
        return {L("RepetirPass"), kPass, {}};
    if (!credencial_valida(pass1))
        return {L("PassNoValida"), kPass, {}};
    return {};
}

bool TEdicionCuenta::guardar(bool es_nueva, const QString &login_inicial, const TDatosCuenta &cuenta,
                             const LineasCuenta &lineas, QString *error)
{
    // When modifying, the pending lines are not passed on; only a new account receives them.
    return es_nueva ? m_cuentas.Crear_Cuenta(cuenta, lineas, error)
                    : m_cuentas.Modificar_Cuenta(login_inicial, cuenta, error);
}

QString TEdicionCuenta::tipo(bool credito_tiempo, qint64 id_limite, qint64 id_esquema)
{
    // For example, no time credit, limit 0 and schedule 3 gives "1"; a time credit gives "2"
    // whatever the keys are.
    const bool horario = id_limite > 0 || id_esquema > 0;
    return credito_tiempo ? L("2") : horario ? L("1") : L("0");
}

QString TEdicionCuenta::o_blancos(const QString &texto, int blancos)
{
    // For example, "   " with blancos 5 is stored as five blanks; non-blank text is kept as it is,
    // untrimmed.
    return texto.trimmed().isEmpty() ? QString(blancos, QLatin1Char(' ')) : texto;
}

std::optional<int> TEdicionCuenta::edad(const QDate &nac, const QDate &hoy)
{
    // A birth in this year or later gives no age.
    if (!nac.isValid() || nac.year() >= hoy.year())
        return std::nullopt;
    int edad = hoy.year() - nac.year();
    // Takes off one year before the birthday: born 2000-05-10, on 2024-05-09 the age is 23, and
    // from 2024-05-10 it is 24.
    if (hoy.month() < nac.month() || (hoy.month() == nac.month() && hoy.day() < nac.day()))
        --edad;
    return edad;
}

qint32 TEdicionCuenta::saldo_pendiente(const QList<elementot> &lineas)
{
    qint64 saldo = 0;
    // pasos_tiempo gets the largest qint64 as its limit, so no sale stops early; the sum is then
    // capped to fit qint32.
    pasos_tiempo(lineas, std::numeric_limits<qint64>::max(), nullptr, &saldo);
    return qint32(qMin(saldo, qint64(INT32_MAX)));
}
