/*
 * Works out how long an account may use a station now. The first tiempo_permitido finds the
 * account's schedule and limit ids and passes them to the second. The second refuses outside every
 * band of today's schedule, then narrows the starting seconds by the daily, weekly and monthly
 * limits less the journal's sum for each span, and last by the time left in the bands. A failed
 * read returns false through fallo with the message text.
 */
#include "TiempoPermitido.h"

#include "Clock.h"
#include "DayNumber.h"
#include "LecturaUnica.h"
#include "TextosConsola.h"
#include "Umdatos.h"

#include <QVariantList>

namespace {

constexpr qint64 kDiaMs = 86400000;

const QString kCuenta = QStringLiteral("SELECT ID_ESQUEMA, ID_LIMITE FROM cuentas WHERE Login = ?");
// Only bands with acceso 0 are read, sorted by their end; resto_horario wraps round this order
// when it looks for a band that starts where another ends.
const QString kFranjas = QStringLiteral(
    "SELECT franja_ini, franja_fin FROM franjas WHERE dia = ? AND id_esq = ? AND acceso = 0 "
    "ORDER BY franja_fin, id_fran");
// Columns 0 to 6 are the weekday limits, indexed by dia_semana; 7 is weekly, 8 monthly, 9 whether
// the daily one applies; all are minutes.
const QString kLimite = QStringLiteral(
    "SELECT lim_dia_0, lim_dia_1, lim_dia_2, lim_dia_3, lim_dia_4, lim_dia_5, lim_dia_6, "
    "lim_sem, lim_men, act_lim_dia FROM limites WHERE ID = ?");
const QString kUsado = QStringLiteral(
    "SELECT Sum(SALDOTI_MOV_BONO) FROM movcuentas WHERE CUENTA = ? AND TIPOMOV = 0 "
    "AND FECHA BETWEEN ? AND ?");

// Monday 0 to Sunday 6.
int dia_semana(const QDate &fecha)
{
    return fecha.dayOfWeek() - 1;
}

// A remaining time that narrows a to r, unless a already is narrower.
void acotar(qint64 &a, qint64 r)
{
    // An a of 0 means no limit yet, so any r replaces it: a 0 and r 300 give 300, a 600 and r 300
    // give 300, a 200 and r 300 keep 200.
    if (a == 0 || a > r)
        a = r;
}

} // namespace

// Always false, so a caller can return its result directly.
bool TTiempoPermitido::fallo(const QString &que, const QString &detalle, QString *error)
{
    if (error)
        *error = QStringLiteral("%1: %2").arg(que, detalle);
    return false;
}

bool TTiempoPermitido::tiempo_permitido(const QString &login, qint32 &segundos, int &resultado,
                                        QString *error)
{
    // Lives until this function returns, so it also spans the reads of the overload called at the
    // end.
    const TLecturaUnica lectura(m_datos.db());
    Statement q = m_datos.db().query(kCuenta, {login});
    qint64 esquema = 0, limite = 0;
    int filas = 0;
    // Reading stops at a second row: the first gives the ids, and a second is enough to know the
    // login is not unique.
    while (filas < 2 && q.next()) {
        if (filas++ == 0) {
            esquema = q.intValue(0);
            limite = q.intValue(1);
        }
    }
    if (!q.ok())
        return fallo(texto_principal("NoLeeCuenta"), m_datos.ultimoError(), error);
    q = Statement();
    // No account, or more than one: allowed, with segundos left as passed.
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
    // Seconds, 0 meaning no limit. The daily limit sets it outright: 120 minutes is 7200 s, and
    // with 3000 used a becomes 4200 whatever was passed; the later checks only narrow it.
    qint64 a = segundos;

    qint64 bandas_ms = 0;
    if (id_esquema > 0) {
        bool ninguna = false;
        if (!resto_horario(id_esquema, d, ahora.time().msecsSinceStartOfDay(), bandas_ms, ninguna,
                           error))
            return false;
        if (ninguna) {
            resultado = Denegado;
            return true;
        }
    }

    if (id_limite > 0) {
        Statement q = m_datos.db().query(kLimite, {id_limite});
        qint64 diario = 0, semanal = 0, mensual = 0;
        bool activo = false;
        if (q.next()) {
            diario = q.intValue(d) * 60;
            semanal = q.intValue(7) * 60;
            mensual = q.intValue(8) * 60;
            activo = q.boolValue(9);
        }
        if (!q.ok())
            return fallo(texto_principal("NoLeeLimite"), m_datos.ultimoError(), error);
        q = Statement();

        const int n_hoy = DayNumber::fromDate(hoy);
        qint64 usados = 0;
        if (activo && diario > 0) {
            if (!usado(login, n_hoy, n_hoy, usados, error))
                return false;
            if (usados >= diario) {
                resultado = Denegado;
                return true;
            }
            a = diario - usados;
        }
        if (semanal > 0) {
            // The week starts on Monday: on a Wednesday d is 2, so the sum covers day numbers
            // n_hoy - 2 to n_hoy.
            if (!usado(login, n_hoy - d, n_hoy, usados, error))
                return false;
            if (usados >= semanal) {
                resultado = Denegado;
                return true;
            }
            acotar(a, semanal - usados);
        }
        if (mensual > 0) {
            // The month starts on its first day: on the 15th the sum covers n_hoy - 14 to n_hoy.
            if (!usado(login, n_hoy - (hoy.day() - 1), n_hoy, usados, error))
                return false;
            if (usados >= mensual) {
                resultado = Denegado;
                return true;
            }
            acotar(a, mensual - usados);
        }
    }

    // Band time is in milliseconds, truncated to whole seconds here.
    if (bandas_ms > 0)
        acotar(a, bandas_ms / 1000);
    segundos = qint32(qBound<qint64>(0, a, qint64(INT32_MAX)));
    resultado = Permitido;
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

bool TTiempoPermitido::resto_horario(qint64 esquema, int dia, qint64 ahora, qint64 &resto,
                                     bool &ninguna, QString *error)
{
    QList<Franja> bandas;
    if (!franjas(esquema, dia, bandas, error))
        return false;
    resto = 0;
    qsizetype actual = -1;
    for (qsizetype i = 0; i < bandas.size() && actual < 0; ++i) {
        const Franja &b = bandas.at(i);
        if (b.ini < b.fin) {
            if (b.ini <= ahora && ahora <= b.fin) {
                resto = b.fin - ahora;
                actual = i;
            }
        } else if (b.ini > b.fin) {   // across midnight
            if (ahora >= b.ini) {
                // Tonight's part plus tomorrow's: a band from 22:00 to 02:00 seen at 23:00 leaves
                // 86400000 - 82800000 + 7200000 ms, three hours.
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
    ninguna = actual < 0;
    // No band, a band ending right now, or a whole day: nothing is chained.
    if (ninguna || resto <= 0 || resto >= kDiaMs)
        return true;

    // The bands that start where the current one ends carry the time on. Each other band is
    // visited at most once, so bands of no length cannot keep the walk going round.
    const qsizetype n = bandas.size();
    qint64 fin = bandas.at(actual).fin;
    for (qsizetype paso = 1; paso < n; ++paso) {
        const Franja &b = bandas.at((actual + paso) % n);
        if (b.ini != fin)
            break;
        if (b.fin > b.ini) {
            resto += b.fin - b.ini;
            fin = b.fin;
        } else if (b.fin < b.ini) {
            qint64 manana = 0;
            // A following band that crosses midnight adds the rest of today from its start, plus
            // how far tomorrow's bands run from midnight; after Sunday (6) the modulo gives Monday
            // (0). The walk ends there.
            if (!resto_franja_medianoche(esquema, (dia + 1) % 7, manana, error))
                return false;
            resto += kDiaMs - b.ini + manana;
            break;
        }
    }
    return true;
}

bool TTiempoPermitido::resto_franja_medianoche(qint64 esquema, int dia, qint64 &resto_ms,
                                               QString *error)
{
    QList<Franja> bandas;
    if (!franjas(esquema, dia, bandas, error))
        return false;
    resto_ms = 0;
    for (const Franja &b : std::as_const(bandas)) {
        // The first band in end order that starts at midnight with some length, or crosses
        // midnight, gives its end; a whole-day band gives the full day; none leaves 0.
        if ((b.ini == 0 && b.fin > b.ini) || b.ini > b.fin) {
            resto_ms = b.fin;
            return true;
        }
        if (b.ini == b.fin) {
            resto_ms = kDiaMs;
            return true;
        }
    }
    return true;
}

bool TTiempoPermitido::usado(const QString &login, int desde, int hasta, qint64 &segundos,
                             QString *error)
{
    bool ok = false;
    // BETWEEN bounds the sum by both day numbers inclusively.
    segundos = m_datos.db().scalar(kUsado, {login, desde, hasta}, &ok).toLongLong();
    if (!ok)
        return fallo(texto_principal("NoLeeTiempoUsado"), m_datos.ultimoError(), error);
    return true;
}
