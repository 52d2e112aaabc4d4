#pragma once

#include <QList>
#include <QString>

class TDatos;

// What an account may use now: the bands of its access schedule that hold the current time,
// extended across the bands that follow and across midnight, and its daily, weekly and
// monthly limits less what the journal shows used. Shared by the login at a station and the
// time top-up.
class TTiempoPermitido
{
public:
    enum Resultado : int {
        Permitido = 2,
        Denegado = 4,
    };

    explicit TTiempoPermitido(TDatos &datos) : m_datos(datos) {}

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
    struct Franja {
        qint64 ini = 0;   // milliseconds of the day
        qint64 fin = 0;
    };
    bool franjas(qint64 esquema, int dia, QList<Franja> &lista, QString *error);
    // Milliseconds left from ahora_ms through the schedule's bands of weekday dia; 0 with
    // ninguna set when no band holds the time.
    bool resto_horario(qint64 esquema, int dia, qint64 ahora_ms, qint64 &resto_ms, bool &ninguna,
                       QString *error);
    bool usado(const QString &login, int desde, int hasta, qint64 &segundos, QString *error);
    bool fallo(const QString &que, const QString &detalle, QString *error);

    TDatos &m_datos;
};
