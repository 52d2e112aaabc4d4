/*
 * Works out how many seconds an account may use now. The CalculoTiempo functions hold the
 * arithmetic: resto_franjas finds the schedule band that holds the current millisecond and extends
 * it, and permitido narrows a starting value by the daily, weekly and monthly limits less the time
 * used, then by what the schedule leaves. TTiempoPermitido gathers the inputs and passes them
 * through those functions: the account's schedule and limit ids, the weekday's bands, the limits
 * and the used seconds. The limits come from the in-memory lists when the object has them,
 * otherwise from the limites table. The next weekday's bands are read only when the walk reaches
 * midnight, and any database error returns false with a message built by fallo.
 */
#include "TiempoPermitido.h"

#include "Clock.h"
#include "DayNumber.h"
#include "ListasCuentas.h"
#include "TextosConsola.h"
#include "Umdatos.h"

#include <QVariantList>

namespace {

const QString kCuenta = QStringLiteral("SELECT ID_ESQUEMA, ID_LIMITE FROM cuentas WHERE Login = ?");
// Only rows with acceso = 0 are read, ordered by their end, which is the order resto_franjas
// expects.
const QString kFranjas = QStringLiteral(
    "SELECT franja_ini, franja_fin FROM franjas WHERE dia = ? AND id_esq = ? AND acceso = 0 "
    "ORDER BY franja_fin, id_fran");
// The first seven columns are the weekday limits, so column index dia (Monday 0) picks today's;
// columns 7 to 9 are the weekly, monthly and daily-switch values.
const QString kLimite = QStringLiteral(
    "SELECT lim_dia_0, lim_dia_1, lim_dia_2, lim_dia_3, lim_dia_4, lim_dia_5, lim_dia_6, "
    "lim_sem, lim_men, act_lim_dia FROM limites WHERE ID = ?");
// Today, this week and this month in one walk over the account's time movements.
const QString kUsado = QStringLiteral(
    "SELECT Sum(CASE WHEN FECHA = ? THEN SALDOTI_MOV_BONO END), "
    "Sum(CASE WHEN FECHA >= ? THEN SALDOTI_MOV_BONO END), "
    "Sum(CASE WHEN FECHA >= ? THEN SALDOTI_MOV_BONO END) "
    "FROM movcuentas WHERE CUENTA = ? AND TIPOMOV = 0 AND FECHA BETWEEN ? AND ?");

// A remaining time that narrows a to r, unless a already is narrower.
void acotar(qint64 &a, qint64 r)
{
    // A value of 0 means nothing has narrowed a yet, so any r is taken. For example, a = 0 and r =
    // 600 give 600; a = 300 and r = 600 keep 300.
    if (a == 0 || a > r)
        a = r;
}

} // namespace

namespace CalculoTiempo {

int dia_semana(const QDate &fecha)
{
    // QDate numbers Monday 1 to Sunday 7, so subtracting 1 gives Monday 0 to Sunday 6.
    return fecha.dayOfWeek() - 1;
}

Ventanas ventanas(const QDate &hoy)
{
    const int n = DayNumber::fromDate(hoy);
    // For Wednesday the 10th with day number n, this gives lunes = n - 2 and primero = n - 9.
    return {n, n - dia_semana(hoy), n - (hoy.day() - 1)};
}

qint64 resto_franjas(const QList<Franja> &bandas, qint64 ahora,
                     const std::function<QList<Franja>()> &dia_siguiente)
{
    qint64 resto = 0;
    qsizetype actual = -1;
    // The loop stops at the first band that holds the time; with the bands ordered by end, that is
    // the holding band that ends earliest.
    for (qsizetype i = 0; i < bandas.size() && actual < 0; ++i) {
        const Franja &b = bandas.at(i);
        if (b.ini < b.fin) {
            // Both ends count, so at exactly b.fin the remainder is 0.
            if (b.ini <= ahora && ahora <= b.fin) {
                resto = b.fin - ahora;
                actual = i;
            }
        } else if (b.ini > b.fin) {   // across midnight
            if (ahora >= b.ini) {
                // For a band from 22:00 to 02:00 at 23:00, this is 86400000 - 82800000 + 7200000 =
                // 10800000 ms, which is three hours.
                resto = kDiaMs - ahora + b.fin;
                actual = i;
            } else if (ahora <= b.fin) {
                resto = b.fin - ahora;
                actual = i;
            }
        } else {   // the whole day
            resto = kDiaMs;
            actual = i;
        }
    }
    if (actual < 0)
        return -1;
    // A remainder of 0 or a full day is returned as it is, without chaining on.
    if (resto <= 0 || resto >= kDiaMs)
        return resto;

    // The bands that start where the current one ends carry the time on. Each other band is
    // visited at most once, so bands of no length cannot keep the walk going round.
    const qsizetype n = bandas.size();
    qint64 fin = bandas.at(actual).fin;
    for (qsizetype paso = 1; paso < n; ++paso) {
        // The index wraps modulo n, so bands placed before the current one can also carry on.
        const Franja &b = bandas.at((actual + paso) % n);
        if (b.ini != fin)
            break;
        // A band whose ini equals its fin matches neither branch, so it adds nothing and the walk
        // goes on with the same fin.
        if (b.fin > b.ini) {
            resto += b.fin - b.ini;
            fin = b.fin;
        } else if (b.fin < b.ini) {
            // A following band that crosses midnight adds the time up to midnight plus what the
            // next weekday's bands cover from midnight. The callback is called only here, and the
            // walk ends.
            resto += kDiaMs - b.ini + (dia_siguiente ? resto_medianoche(dia_siguiente()) : 0);
            break;
        }
    }
    return resto;
}

qint64 resto_medianoche(const QList<Franja> &bandas)
{
    for (const Franja &b : bandas) {
        // The first band that starts at midnight or crosses it gives its end. A band with ini
        // equal to fin gives a full day. With no such band, 0 is returned.
        if ((b.ini == 0 && b.fin > b.ini) || b.ini > b.fin)
            return b.fin;
        if (b.ini == b.fin)
            return kDiaMs;
    }
    return 0;
}

bool aplicar_limites(qint64 &a, const Limites &l, const Usado &u)
{
    qint64 x = a;
    // The daily remainder replaces the starting value, while the weekly and monthly remainders
    // only narrow it. For example, diario 7200 with hoy 1800 gives 5400, and a weekly remainder of
    // 3000 then gives 3000.
    if (l.diario_activo && l.diario > 0) {
        if (u.hoy >= l.diario)
            return false;
        x = l.diario - u.hoy;
    }
    if (l.semanal > 0) {
        if (u.semana >= l.semanal)
            return false;
        acotar(x, l.semanal - u.semana);
    }
    if (l.mensual > 0) {
        if (u.mes >= l.mensual)
            return false;
        acotar(x, l.mensual - u.mes);
    }
    a = x;
    return true;
}

bool permitido(qint64 &a, qint64 resto_ms, const Limites &limites, const Usado &usado)
{
    // -1 means no band holds the time, so the account is refused. 0 means there is no schedule, so
    // the schedule does not narrow anything.
    if (resto_ms < 0)
        return false;
    qint64 x = a;
    if (!aplicar_limites(x, limites, usado))
        return false;
    if (resto_ms > 0)
        acotar(x, resto_ms / 1000);
    a = x;
    return true;
}

} // namespace CalculoTiempo

using namespace CalculoTiempo;

bool TTiempoPermitido::fallo(const QString &que, const QString &detalle, QString *error)
{
    if (error)
        *error = QStringLiteral("%1: %2").arg(que, detalle);
    return false;
}

bool TTiempoPermitido::tiempo_permitido(const QString &login, qint32 &segundos, int &resultado,
                                        QString *error)
{
    const ReadTransaction lectura(m_datos.db());
    Statement q = m_datos.db().query(kCuenta, {login});
    qint64 esquema = 0, limite = 0;
    int filas = 0;
    // At most two rows are read, which is enough to tell a single match from several. A result of
    // none or several is allowed with segundos untouched.
    while (filas < 2 && q.next()) {
        if (filas++ == 0) {
            esquema = q.intValue(0);
            limite = q.intValue(1);
        }
    }
    if (!q.ok())
        return fallo(texto_principal("NoLeeCuenta"), m_datos.ultimoError(), error);
    q = Statement();
    if (filas != 1) {
        resultado = Permitido;
        return true;
    }
    return tiempo_permitido(login, esquema, limite, segundos, resultado, error);
}

bool TTiempoPermitido::tiempo_permitido(const QString &login, qint64 id_esquema, qint64 id_limite,
                                        qint32 &segundos, int &resultado, QString *error)
{
    const QDateTime ahora = Clock::current().now();
    const QDate hoy = ahora.date();
    const int d = dia_semana(hoy);

    qint64 resto_ms = 0;
    if (id_esquema > 0) {
        QList<Franja> bandas;
        if (!franjas(id_esquema, d, bandas, error))
            return false;
        bool fallida = false;
        // The callback cannot fail through resto_franjas, so a read error is kept in fallida and
        // checked afterwards. (d + 1) % 7 turns Sunday 6 into Monday 0.
        resto_ms = resto_franjas(bandas, ahora.time().msecsSinceStartOfDay(), [&] {
            QList<Franja> manana;
            if (!fallida && !franjas(id_esquema, (d + 1) % 7, manana, error))
                fallida = true;
            return manana;
        });
        if (fallida)
            return false;
        if (resto_ms < 0) {
            resultado = Denegado;
            return true;
        }
    }

    Limites l;
    Usado u;
    if (id_limite > 0) {
        if (!limites(id_limite, d, l, error))
            return false;
        // The usage query runs only when some limit applies; otherwise u stays all zero.
        if (l.alguno() && !usado(login, ventanas(hoy), u, error))
            return false;
    }
    qint64 a = segundos;
    if (!permitido(a, resto_ms, l, u)) {
        resultado = Denegado;
        return true;
    }
    // a is 64-bit and segundos is 32-bit, so the value is clamped to 0..INT32_MAX.
    segundos = qint32(qBound<qint64>(0, a, qint64(INT32_MAX)));
    resultado = Permitido;
    return true;
}

bool TTiempoPermitido::limites(qint64 id_limite, int dia, Limites &l, QString *error)
{
    // Resetting first means a limit id found in neither source leaves every limit 0, which is no
    // limit.
    l = Limites();
    if (m_listas) {
        for (const TLimites &t : m_listas->lista_limites()) {
            if (t.ID == id_limite) {
                // The stored limits are minutes, and multiplying by 60 gives the seconds that
                // Limites holds.
                l = {qint64(t.lim_dia[size_t(dia)]) * 60, qint64(t.lim_sem) * 60,
                     qint64(t.lim_men) * 60, t.act_lim_dia};
                break;
            }
        }
        // With the in-memory lists, nothing is read from the database, so this path cannot fail.
        return true;
    }
    Statement q = m_datos.db().query(kLimite, {id_limite});
    if (q.next())
        l = {q.intValue(dia) * 60, q.intValue(7) * 60, q.intValue(8) * 60, q.boolValue(9)};
    if (!q.ok())
        return fallo(texto_principal("NoLeeLimite"), m_datos.ultimoError(), error);
    return true;
}

bool TTiempoPermitido::franjas(qint64 esquema, int dia, QList<Franja> &lista, QString *error)
{
    lista.clear();
    Statement q = m_datos.db().query(kFranjas, {dia, esquema});
    while (q.next())
        lista.append({q.intValue(0) * 1000, q.intValue(1) * 1000});
    if (!q.ok())
        return fallo(texto_principal("NoLeeFranjas"), m_datos.ultimoError(), error);
    return true;
}

bool TTiempoPermitido::resto_franja_medianoche(qint64 esquema, int dia, qint64 &resto_ms,
                                               QString *error)
{
    QList<Franja> bandas;
    if (!franjas(esquema, dia, bandas, error))
        return false;
    resto_ms = resto_medianoche(bandas);
    return true;
}

bool TTiempoPermitido::usado(const QString &login, const Ventanas &v, Usado &u, QString *error)
{
    // The scan starts at the earlier of Monday and the first of the month. One pass then covers
    // both windows, for example when Monday falls in the previous month.
    Statement q = m_datos.db().query(kUsado, {v.hoy, v.lunes, v.primero, login,
                                              qMin(v.lunes, v.primero), v.hoy});
    if (q.next())
        u = {q.intValue(0), q.intValue(1), q.intValue(2)};
    if (!q.ok())
        return fallo(texto_principal("NoLeeTiempoUsado"), m_datos.ultimoError(), error);
    return true;
}
