#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

class TDatos;
class TListasCuentas;

// The arithmetic of the time an account may use now, apart from the reads that feed it.
namespace CalculoTiempo {

constexpr qint64 kDiaMs = 86400000;

// A band of an access schedule, in milliseconds of the day: ini > fin crosses midnight,
// ini == fin covers the whole day.
struct Franja
{
    qint64 ini = 0;
    qint64 fin = 0;
    bool operator==(const Franja &) const = default;
};

// Milliseconds left from ahora_ms through the bands of one weekday (ordered by their end):
// the first band that holds the time, extended across the bands that start where it ends,
// and across midnight through dia_siguiente (the next weekday's bands, asked for only then).
// -1 when no band holds the time.
qint64 resto_franjas(const QList<Franja> &bandas, qint64 ahora_ms,
                     const std::function<QList<Franja>()> &dia_siguiente);
// How long the bands of a weekday cover the day from midnight on.
qint64 resto_medianoche(const QList<Franja> &bandas);

// An account's limits in seconds (0 = none); the daily one counts only when switched on.
struct Limites
{
    qint64 diario = 0;
    qint64 semanal = 0;
    qint64 mensual = 0;
    bool diario_activo = false;
    bool alguno() const { return (diario_activo && diario > 0) || semanal > 0 || mensual > 0; }
};

// Seconds the journal shows used today, this week (from Monday) and this month.
struct Usado
{
    qint64 hoy = 0;
    qint64 semana = 0;
    qint64 mes = 0;
};

// Day numbers of today, of this week's Monday and of the first of this month.
struct Ventanas
{
    int hoy = 0;
    int lunes = 0;
    int primero = 0;
};
Ventanas ventanas(const QDate &hoy);

// Monday 0 to Sunday 6.
int dia_semana(const QDate &fecha);

// Narrows a (0 = no limit) by what the limits leave; false when a limit is used up.
bool aplicar_limites(qint64 &a, const Limites &limites, const Usado &usado);

// The whole computation: a comes in as the starting value; resto_ms is what the schedule
// leaves (-1: no band holds the time; 0: no schedule). False when refused, a then unchanged.
bool permitido(qint64 &a, qint64 resto_ms, const Limites &limites, const Usado &usado);

} // namespace CalculoTiempo

// What an account may use now: the bands of its access schedule that hold the current time,
// extended across the bands that follow and across midnight, and its daily, weekly and
// monthly limits less what the journal shows used. Shared by the login at a station and the
// time top-up. The limits come from the in-memory list when one is given.
class TTiempoPermitido
{
public:
    enum Resultado : int {
        Permitido = 2,
        Denegado = 4,
    };

    explicit TTiempoPermitido(TDatos &datos, const TListasCuentas *listas = nullptr)
        : m_datos(datos), m_listas(listas) {}

    // segundos comes in as the starting value (0 = no limit); when allowed it goes out as the
    // seconds the account may use now (0 = no limit applies); when refused it stays as passed.
    // A login that names no account is allowed with segundos unchanged. False with error when
    // the database fails; resultado is then not set.
    bool tiempo_permitido(const QString &login, qint32 &segundos, int &resultado,
                          QString *error = nullptr);
    // The same for an account whose schedule and limit the caller has already read.
    bool tiempo_permitido(const QString &login, qint64 id_esquema, qint64 id_limite,
                          qint32 &segundos, int &resultado, QString *error = nullptr);

    // How long, in milliseconds, the allowed bands of weekday dia (Monday 0) of the schedule
    // cover the day from midnight on.
    bool resto_franja_medianoche(qint64 esquema, int dia, qint64 &resto_ms, QString *error = nullptr);

private:
    bool franjas(qint64 esquema, int dia, QList<CalculoTiempo::Franja> &lista, QString *error);
    bool limites(qint64 id_limite, int dia, CalculoTiempo::Limites &limites, QString *error);
    bool usado(const QString &login, const CalculoTiempo::Ventanas &v, CalculoTiempo::Usado &usado,
               QString *error);
    bool fallo(const QString &que, const QString &detalle, QString *error);

    TDatos &m_datos;
    const TListasCuentas *m_listas;
};
