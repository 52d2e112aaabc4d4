#pragma once

#include "CupoPuestos.h"

#include <QHash>
#include <QList>
#include <QString>

// Refused logins counted per station and per account, over two horizons. After kIntentos
// refusals within kVentanaMs, further logins from that station (or for that account) are
// refused without being checked, for a delay that doubles at each new block up to
// kRetardoMaxMs. After kIntentosHora refusals within kHoraMs they are refused so until the
// oldest of them is kHoraMs old: a guesser that paces itself under the first horizon still
// gets no more than kIntentosHora guesses an hour at an account, or from a station. An accepted
// login clears its own account's count only: a station that logs in to an account of its own
// between guesses at others keeps its count. A station also logs in at most kAceptados times
// within kVentanaMs (each login starts a use that is charged and journalled); beyond, it is
// refused unchecked as above until the window has room. Times are the clock's monotonic
// milliseconds.
class TFrenoLogin
{
public:
    static constexpr int kIntentos = 5;
    static constexpr qint64 kVentanaMs = 60 * 1000;
    static constexpr qint64 kRetardoInicialMs = 10 * 1000;
    static constexpr qint64 kRetardoMaxMs = 5 * 60 * 1000;
    static constexpr int kIntentosHora = 20;
    static constexpr qint64 kHoraMs = 60 * 60 * 1000;
    static constexpr int kAceptados = 5;
    // A station or account without a refusal for this long starts again from nothing.
    static constexpr qint64 kOlvidoMs = kHoraMs;

    // cuenta: the login as the check reads it (letter case is ignored); empty for none.
    bool frenado(qint32 puesto, const QString &cuenta, qint64 ahora) const;
    // The blocks a refusal starts, in milliseconds (0: none).
    struct Bloqueos {
        qint64 puesto = 0;
        qint64 cuenta = 0;
    };
    // A refused login (cuenta empty when the refusal names no account).
    Bloqueos rechazado(qint32 puesto, const QString &cuenta, qint64 ahora);
    void aceptado(qint32 puesto, const QString &cuenta, qint64 ahora);

    // Stations and accounts whose refusals are counted now.
    int contados() const { return int(m_puestos.size() + m_cuentas.size()); }

private:
    struct Contador {
        QList<qint64> rechazos;   // the last ones, within the first horizon
        QList<qint64> hora;       // the last ones, within the second horizon
        qint64 hasta = 0;         // refused unchecked until then
        qint64 retardo = 0;       // the delay of the last block of the first horizon
        qint64 ultimo = 0;        // the last refusal
    };
    static bool bloqueado(const Contador *c, qint64 ahora) { return c && ahora < c->hasta; }
    static qint64 contar(Contador &c, qint64 ahora);
    void olvidar(qint64 ahora);

    QHash<qint32, Contador> m_puestos;
    QHash<QString, Contador> m_cuentas;
    TCupoPuestos m_aceptados{kAceptados, kVentanaMs};
    qint64 m_ultimoOlvido = 0;
};
