#include "FrenoLogin.h"

namespace {

QString clave(const QString &cuenta)
{
    return cuenta.toCaseFolded();
}

} // namespace

bool TFrenoLogin::frenado(qint32 puesto, const QString &cuenta, qint64 ahora) const
{
    const auto p = m_puestos.constFind(puesto);
    if (p != m_puestos.cend() && bloqueado(&*p, ahora))
        return true;
    if (cuenta.isEmpty())
        return false;
    const auto c = m_cuentas.constFind(clave(cuenta));
    return c != m_cuentas.cend() && bloqueado(&*c, ahora);
}

qint64 TFrenoLogin::contar(Contador &c, qint64 ahora)
{
    c.ultimo = ahora;
    while (!c.rechazos.isEmpty() && ahora - c.rechazos.constFirst() >= kVentanaMs)
        c.rechazos.removeFirst();
    c.rechazos.append(ahora);
    if (c.rechazos.size() < kIntentos)
        return 0;
    c.rechazos.clear();
    c.retardo = c.retardo == 0 ? kRetardoInicialMs : qMin(2 * c.retardo, kRetardoMaxMs);
    c.hasta = ahora + c.retardo;
    return c.retardo;
}

qint64 TFrenoLogin::rechazado(qint32 puesto, const QString &cuenta, qint64 ahora)
{
    olvidar(ahora);
    qint64 retardo = contar(m_puestos[puesto], ahora);
    if (!cuenta.isEmpty())
        retardo = qMax(retardo, contar(m_cuentas[clave(cuenta)], ahora));
    return retardo;
}

void TFrenoLogin::aceptado(qint32 puesto, const QString &cuenta)
{
    m_puestos.remove(puesto);
    if (!cuenta.isEmpty())
        m_cuentas.remove(clave(cuenta));
}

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
