/*
 * Writes account rows and the credit journal (movcuentas). Small helpers each run one statement:
 * setCredit, Update_Mov_Ti_Cuenta, Update_Mov_Copias_Cuenta and Update_Cuenta. The Cambiar_*,
 * Cobrar_*, Crear_Cuenta and Modificar_Cuenta methods combine these helpers inside a Transaction
 * that they commit only after every step has succeeded, returning early and uncommitted otherwise.
 * The Cobrar_* methods read the stored balance inside that same transaction before writing the new
 * one. Text is cut to its column width with cortar, dates are stored as day numbers and times as
 * seconds of the day, and fail joins a message with the database's last error.
 */
#include "Ucuentas.h"

#include "AnchoTexto.h"
#include "Clock.h"
#include "DayNumber.h"
#include "DuracionTexto.h"
#include "TiposCuenta.h"
#include "TextosConsola.h"
#include "Umdatos.h"
#include "VentaCredito.h"

#include <QVariantList>

#include <climits>

namespace {

int a_int(qint64 v)
{
    // Balances are computed in 64 bits but written to int columns, so out-of-range values are
    // clamped; for example, 3000000000 becomes INT_MAX.
    return int(qBound(qint64(INT_MIN), v, qint64(INT_MAX)));
}

QVariant dia(const QDate &date)
{
    // An invalid date becomes a null value rather than a day number.
    return date.isValid() ? QVariant(DayNumber::fromDate(date)) : QVariant();
}

// TIPOMOV is 0 for time rows and 1 for copies rows. The time-used query in TiempoPermitido sums
// SALDOTI_MOV_BONO of TIPOMOV 0 rows.
const QString kInsertMovimiento = QStringLiteral(
    "INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, HORA, CONCEPTO, SALDOTI_ANT_BONO, "
    "SALDOTI_MOV_BONO, SALDOTI_FIN_BONO, SALDOTI_MOV, CONTA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QString kCuentaPass = QStringLiteral("SELECT Login, Nomodpass, Tipo FROM cuentas WHERE Login = ?");
const QString kCambiarPass = QStringLiteral("UPDATE cuentas SET Pass = ?, Intropass = 0 WHERE Login = ?");

} // namespace

bool TCuentas::cargar_listas(QString *error)
{
    return m_listas.cargar(m_datos, error);
}

bool TCuentas::cambiar_pass_cuenta(const QString &login, const QString &nueva, QString &resultado,
                                   const QString &en_editor, QString *error)
{
    const QString pass = cortar(nueva, Ancho::Pass);
    // This is set before any check, so every early return reports a refusal.
    resultado = QStringLiteral("0");
    QString cuenta;
    bool nomodpass = false;
    QString tipo;
    int filas = 0;
    {
        Statement q = m_datos.db().query(kCuentaPass, {login});
        while (filas < 2 && q.next()) {
            if (filas++ > 0)
                continue;
            cuenta = q.text(0);
            nomodpass = q.boolValue(1);
            tipo = q.text(2);
        }
        if (!q.ok())
            return fail(texto_principal("NoLeeCuenta"), error);
    }
    // A refusal is not an error: the call succeeds with resultado "0".
    if (filas != 1 || nomodpass || tipo == TipoCuenta::Codigo)
        return true;
    // The comparison uses the login as stored, not as typed.
    if (!en_editor.isEmpty() && en_editor == cuenta)
        return true;
    if (!m_datos.db().exec(kCambiarPass, {pass, login}))
        return fail(texto_principal("NoGuardaPass"), error);
    resultado = QStringLiteral("1");
    return true;
}

bool TCuentas::fail(const QString &what, QString *error)
{
    if (error)
        *error = QStringLiteral("%1: %2").arg(what, m_datos.ultimoError());
    return false;
}

bool TCuentas::setCredit(const char *column, const QString &login, int value, QString *error)
{
    // Only the column name is put into the SQL text, and the values are bound; the callers in this
    // file pass fixed column names.
    const QString sql = QStringLiteral("UPDATE cuentas SET %1 = ?, Ultima = ? WHERE Login = ?")
                            .arg(QLatin1String(column));
    if (!m_datos.db().exec(sql, {value, DayNumber::fromDate(Clock::current().today()), login}))
        return fail(texto_principal("NoActualizaCredito").arg(login), error);
    return true;
}

bool TCuentas::Update_TiempoCuenta(const QString &login, int segundos, QString *error)
{
    return setCredit("BonoTiempo", login, segundos, error);
}

bool TCuentas::Update_CopiasCuenta(const QString &login, int copias, QString *error)
{
    return setCredit("BonoCopias", login, copias, error);
}

bool TCuentas::Update_Mov_Ti_Cuenta(const QString &login, const QString &concepto, int segundos,
                                    int saldo_anterior, int saldo_final, bool contabilizado,
                                    bool deduccion, QString *error)
{
    const QDateTime now = Clock::current().now();
    // A deduction's text gets a leading '-', so 90 seconds journal as "-" followed by
    // segundos_a_texto(90).
    const QString texto = deduccion ? QLatin1Char('-') + segundos_a_texto(segundos) : segundos_a_texto(segundos);
    // Only a deduction puts its seconds in SALDOTI_MOV_BONO. That is why a credit never counts as
    // time used in TiempoPermitido's sums.
    const QVariantList values{
        cortar(login, Ancho::Cuenta), 0, DayNumber::fromDate(now.date()),
        DayNumber::secondsOfDay(now.time()), cortar(concepto, Ancho::Concepto), saldo_anterior,
        deduccion ? segundos : 0, saldo_final, cortar(texto, Ancho::SaldoMov), contabilizado,
    };
    if (!m_datos.db().exec(kInsertMovimiento, values))
        return fail(texto_principal("NoAnotaTiempo").arg(login), error);
    return true;
}

bool TCuentas::Update_Mov_Copias_Cuenta(const QString &login, const QString &concepto,
                                        const QString &importe, int saldo_anterior,
                                        int saldo_final, bool contabilizado, QString *error)
{
    const QDateTime now = Clock::current().now();
    // A copies movement leaves SALDOTI_MOV_BONO empty.
    const QVariantList values{
        cortar(login, Ancho::Cuenta), 1, DayNumber::fromDate(now.date()),
        DayNumber::secondsOfDay(now.time()), cortar(concepto, Ancho::Concepto), saldo_anterior,
        QVariant(), saldo_final, cortar(importe, Ancho::SaldoMov), contabilizado,
    };
    if (!m_datos.db().exec(kInsertMovimiento, values))
        return fail(texto_principal("NoAnotaCopias").arg(login), error);
    return true;
}

bool TCuentas::Update_Cuenta(const TDatosCuenta &c, QString *error)
{
    // The statement is built in pieces because the credit columns join it only with con_creditos.
    // The placeholders and values must be appended in the same order.
    QString sql = QStringLiteral(
        "UPDATE cuentas SET Pass = ?, Dir = ?, Localidad = ?, CP = ?, Provincia = ?, DNI = ?, "
        "EMAIL = ?, Telf = ?, Foto = ?, Tarifa = ?, Tipo = ?, ID_LIMITE = ?");
    QVariantList values{
        cortar(c.pass, Ancho::Pass), cortar(c.dir, Ancho::Dir), cortar(c.localidad, Ancho::Localidad),
        cortar(c.cp, Ancho::CP), cortar(c.provincia, Ancho::Provincia), cortar(c.dni, Ancho::DNI),
        cortar(c.email, Ancho::EMAIL), cortar(c.telf, Ancho::Telf), cortar(c.foto, Ancho::Foto),
        cortar(c.tarifa, Ancho::Tarifa), cortar(c.tipo, Ancho::Tipo), c.id_limite,
    };
    if (c.con_creditos) {
        sql += QStringLiteral(", BonoCopias = ?, BonoTiempo = ?");
        // Both lists get the credit pair at the same point, between ID_LIMITE and Escritorio.
        values << c.bono_copias << c.bono_tiempo;
    }
    sql += QStringLiteral(
        ", Escritorio = ?, ID_ESQUEMA = ?, ID_LEVEL = ?, BonoCopias_act = ?, PausarCopias = ?, "
        "Edad = ?, Fecha_nac = ?, Ultima = ?, Alta = ?, Desactivada = ?, Nomodpass = ?, "
        "Intropass = ?, Bloquear = ?, Observaciones = ? WHERE Login = ?");
    values << c.escritorio << c.id_esquema << c.id_level << c.bono_copias_act << c.pausar_copias
           << c.edad << dia(c.fecha_nac) << dia(c.ultima) << dia(c.alta) << c.desactivada
           << c.nomodpass << c.intropass << c.bloquear << c.observaciones << c.login;
    if (!m_datos.db().exec(sql, values))
        return fail(texto_principal("NoGuardaCuenta").arg(c.login), error);
    return true;
}

bool TCuentas::Cambiar_TiempoCuenta(const QString &login, int nuevo_saldo, const QString &concepto,
                                    int segundos, int saldo_anterior, int saldo_final,
                                    bool deduccion, QString *error)
{
    Transaction unidad(m_datos.db());
    if (!unidad.ok())
        return fail(texto_principal("NoEmpiezaTiempo").arg(login), error);
    // The journal row goes first; if either write fails, the early return skips the commit.
    if (!Update_Mov_Ti_Cuenta(login, concepto, segundos, saldo_anterior, saldo_final, false,
                              deduccion, error)
        || !Update_TiempoCuenta(login, nuevo_saldo, error))
        return false;
    if (!unidad.commit())
        return fail(texto_principal("NoConfirmaTiempo").arg(login), error);
    return true;
}

bool TCuentas::Cambiar_CopiasCuenta(const QString &login, int nuevo_saldo, const QString &concepto,
                                    const QString &importe, int saldo_anterior, int saldo_final,
                                    QString *error)
{
    Transaction unidad(m_datos.db());
    if (!unidad.ok())
        return fail(texto_principal("NoEmpiezaCopias").arg(login), error);
    if (!Update_Mov_Copias_Cuenta(login, concepto, importe, saldo_anterior, saldo_final, false, error)
        || !Update_CopiasCuenta(login, nuevo_saldo, error))
        return false;
    if (!unidad.commit())
        return fail(texto_principal("NoConfirmaCopias").arg(login), error);
    return true;
}

bool TCuentas::leer_saldo(const char *column, const QString &login, std::optional<qint64> &saldo, QString *error)
{
    Statement q = m_datos.db().query(
        QStringLiteral("SELECT %1 FROM cuentas WHERE Login = ?").arg(QLatin1String(column)), {login});
    // Resetting first means a missing account leaves nullopt even when saldo held a value.
    saldo.reset();
    if (q.next())
        saldo = q.intValue(0);
    // When q.ok() is false, the expression evaluates fail, which fills error and returns false.
    return q.ok() || fail(texto_principal("NoLeeCuenta"), error);
}

bool TCuentas::Cobrar_TiempoCuenta(const QString &login, const QString &concepto, int segundos, int *saldo,
                                   QString *error)
{
    Transaction unidad(m_datos.db());
    std::optional<qint64> antes;
    if (!unidad.ok())
        return fail(texto_principal("NoEmpiezaTiempo").arg(login), error);
    if (!leer_saldo("BonoTiempo", login, antes, error))
        return false;
    // A stored 100 with a charge of 250 gives 0, while the journal still shows 250. A negative
    // charge takes nothing, and a missing account gives -1.
    const qint64 despues = antes ? qMax<qint64>(0, *antes - qMax(0, segundos)) : -1;
    const int ant = antes ? a_int(*antes) : -1;
    if (!Update_Mov_Ti_Cuenta(login, concepto, segundos, ant, a_int(despues), false, true, error)
        || (antes && !Update_TiempoCuenta(login, a_int(despues), error)))
        return false;
    if (!unidad.commit())
        return fail(texto_principal("NoConfirmaTiempo").arg(login), error);
    // saldo is set only after the commit has succeeded.
    if (saldo)
        *saldo = a_int(despues);
    return true;
}

bool TCuentas::Cobrar_CopiasCuenta(const QString &login, const QString &concepto, const QString &importe,
                                   qint64 copias, int *saldo, QString *error)
{
    Transaction unidad(m_datos.db());
    std::optional<qint64> antes;
    if (!unidad.ok())
        return fail(texto_principal("NoEmpiezaCopias").arg(login), error);
    if (!leer_saldo("BonoCopias", login, antes, error))
        return false;
    // This is the same floor as for time: a stored 5 copies with a charge of 8 gives 0.
    const qint64 despues = antes ? qMax<qint64>(0, *antes - qMax<qint64>(0, copias)) : -1;
    const int ant = antes ? a_int(*antes) : -1;
    if (!Update_Mov_Copias_Cuenta(login, concepto, importe, ant, a_int(despues), false, error)
        || (antes && !Update_CopiasCuenta(login, a_int(despues), error)))
        return false;
    if (!unidad.commit())
        return fail(texto_principal("NoConfirmaCopias").arg(login), error);
    if (saldo)
        *saldo = a_int(despues);
    return true;
}

bool TCuentas::Crear_Cuenta(const TDatosCuenta &cuenta, const LineasCuenta &lineas, QString *error)
{
    TDatosCuenta c = cuenta;
    // A new account always writes its credit columns.
    c.con_creditos = true;
    // The time lines are sales one after the other: the same cap, and no balance below 0.
    QList<PasoTiempo> pasos;
    qint64 saldo_tiempo = 0;
    // The cap is checked before the transaction starts, so a refused account writes nothing.
    if (lineas.con_tiempo && !pasos_tiempo(lineas.lineas_tiempo, VentaCredito::kTopeTiempo, &pasos, &saldo_tiempo)) {
        if (error)
            *error = texto_principal("TopeTiempo");
        return false;
    }
    c.bono_tiempo = lineas.con_tiempo ? int(saldo_tiempo) : 0;
    // The total of the copies lines is clamped into int range.
    c.bono_copias = lineas.con_copias ? int(qBound(qint64(INT_MIN), lineas.copias(), qint64(INT_MAX))) : 0;
    Transaction unidad(m_datos.db());
    if (!unidad.ok())
        return fail(texto_principal("NoGuardaCuenta").arg(c.login), error);
    // The row must exist before Update_Cuenta, which looks it up by Login and would otherwise
    // change nothing.
    if (!m_datos.db().exec(QStringLiteral("INSERT INTO cuentas (Login, Nombre) VALUES (?, ?)"),
                           {cortar(c.login, Ancho::Login), cortar(c.nombre, Ancho::Nombre)}))
        return fail(texto_principal("NoGuardaCuenta").arg(c.login), error);
    if (!Update_Cuenta(c, error))
        return false;
    for (const PasoTiempo &p : std::as_const(pasos)) {
        // Each step gives one journal row with its own before and after balances.
        if (!Update_Mov_Ti_Cuenta(c.login, p.linea->descripcion_bono, int(p.movido), int(p.antes), int(p.despues),
                                  false, p.deduccion, error))
            return false;
    }
    if (lineas.con_copias) {
        qint64 saldo = 0;
        for (const elementoc &l : lineas.lineas_copias) {
            // Lines with zero units get no journal row.
            if (l.unidades == 0)
                continue;
            const qint64 antes = saldo;
            saldo += l.copias_total;
            // A negative line journals " - n". The running balance can go below 0, and only the
            // final balance written to the journal is floored: +10 then -15 journals 10 to 0, and
            // the next line starts from -5.
            const QString importe = l.unidades > 0 ? QString::number(l.copias_total)
                                                    : QStringLiteral(" - ") + QString::number(qAbs(l.copias_total));
            if (!Update_Mov_Copias_Cuenta(c.login, l.descripcion_pack, importe, int(antes),
                                          int(saldo < 1 ? 0 : saldo), false, error))
                return false;
        }
    }
    if (!unidad.commit())
        return fail(texto_principal("NoGuardaCuenta").arg(c.login), error);
    return true;
}

bool TCuentas::Modificar_Cuenta(const QString &login_inicial, const TDatosCuenta &cuenta, QString *error)
{
    TDatosCuenta c = cuenta;
    // An edit never overwrites the balances.
    c.con_creditos = false;
    Transaction unidad(m_datos.db());
    // The rename comes first because Update_Cuenta's WHERE uses the new login.
    if (!unidad.ok()
        || !m_datos.db().exec(QStringLiteral("UPDATE cuentas SET Login = ?, Nombre = ? WHERE Login = ?"),
                              {cortar(c.login, Ancho::Login), cortar(c.nombre, Ancho::Nombre), login_inicial}))
        return fail(texto_principal("NoGuardaCuenta").arg(c.login), error);
    if (!Update_Cuenta(c, error))
        return false;
    if (!unidad.commit())
        return fail(texto_principal("NoGuardaCuenta").arg(c.login), error);
    return true;
}

bool TCuentas::existe_cuenta(const QString &login, bool &existe, QString *error)
{
    bool ok = false;
    // The login exists when the query returns a non-null value; ok is false when the query itself
    // fails.
    existe = !m_datos.db().scalar(QStringLiteral("SELECT Login FROM cuentas WHERE Login = ?"), {login}, &ok).isNull();
    if (!ok)
        return fail(texto_principal("NoLeeCuenta"), error);
    return true;
}
