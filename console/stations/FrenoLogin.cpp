/*
 * frenado is asked before a login is checked, and rechazado or aceptado then records the outcome.
 * A refusal feeds both the station's and the account's Contador through contar. Acceptances fill
 * m_aceptados, which frenado also consults. Accounts are keyed case-folded, so "User" and "USER"
 * share a counter.
 */
#include "FrenoLogin.h"

namespace {

QString clave(const QString &cuenta)
{
    return cuenta.toCaseFolded();
}

void caducar(QList<qint64> &momentos, qint64 ahora, qint64 ventana)
{
    while (!momentos.isEmpty() && ahora - momentos.constFirst() >= ventana)
        momentos.removeFirst();
}

} // namespace

bool TFrenoLogin::frenado(qint32 puesto, const QString &cuenta, qint64 ahora) const
{
    const auto p = m_puestos.constFind(puesto);
    if (p != m_puestos.cend() && bloqueado(&*p, ahora))
        return true;
    if (!m_aceptados.cabe(puesto, ahora))
        return true;
    if (cuenta.isEmpty())
        return false;
    const auto c = m_cuentas.constFind(clave(cuenta));
    return c != m_cuentas.cend() && bloqueado(&*c, ahora);
}

// The fifth refusal within a minute clears the short list and blocks for 10 s, and later blocks
// last 20, 40, 80 and 160 s, then at most 300 s. The hour list is not cleared, so at 20 entries
// the block lasts until its oldest entry is an hour old.
qint64 TFrenoLogin::contar(Contador &c, qint64 ahora)
{
    c.ultimo = ahora;
    caducar(c.rechazos, ahora, kVentanaMs);
    caducar(c.hora, ahora, kHoraMs);
    c.rechazos.append(ahora);
    c.hora.append(ahora);
    qint64 hasta = 0;
    if (c.rechazos.size() >= kIntentos) {
        c.rechazos.clear();
        c.retardo = c.retardo == 0 ? kRetardoInicialMs : qMin(2 * c.retardo, kRetardoMaxMs);
        hasta = ahora + c.retardo;
    }
    // The window is full: the next refusal counts once its oldest has left it.
    if (c.hora.size() >= kIntentosHora)
        hasta = qMax(hasta, c.hora.constFirst() + kHoraMs);
    if (hasta <= ahora)
        return 0;
    c.hasta = hasta;
    return hasta - ahora;
}

TFrenoLogin::Bloqueos TFrenoLogin::rechazado(qint32 puesto, const QString &cuenta, qint64 ahora)
{
    olvidar(ahora);
    Bloqueos b;
    b.puesto = contar(m_puestos[puesto], ahora);
    if (!cuenta.isEmpty())
        b.cuenta = contar(m_cuentas[clave(cuenta)], ahora);
    return b;
}

void TFrenoLogin::aceptado(qint32 puesto, const QString &cuenta, qint64 ahora)
{
    m_aceptados.admitir(puesto, ahora);
    if (!cuenta.isEmpty())
        m_cuentas.remove(clave(cuenta));
}

// Drops counters with no refusal for kOlvidoMs whose block has ended, so contados shrinks again.
void TFrenoLogin::olvidar(qint64 ahora)
{
    // At most once a minute: the walk costs nothing a guessing station could multiply.
    if (ahora - m_ultimoOlvido < kVentanaMs)
        return;
    m_ultimoOlvido = ahora;
    const auto viejo = [ahora](const Contador &c) { return ahora - c.ultimo >= kOlvidoMs && ahora >= c.hasta; };
    m_puestos.removeIf([&](QHash<qint32, Contador>::iterator e) { return viejo(e.value()); });
    m_cuentas.removeIf([&](QHash<QString, Contador>::iterator e) { return viejo(e.value()); });
}
