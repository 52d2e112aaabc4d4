/*
 * Maps action names to a callable and an optional availability test. registrada and ejecutar both
 * look at that test, so an action that is registered but not available counts as absent and does
 * not run.
 */
#include "RegistroAcciones.h"

void TRegistroAcciones::registrar(const QString &nombre, Accion accion, Disponible disponible)
{
    // A null action is ignored, and registering a name again replaces its entry.
    if (accion)
        m_acciones.insert(nombre, {std::move(accion), std::move(disponible)});
}

void TRegistroAcciones::quitar(const QString &nombre)
{
    m_acciones.remove(nombre);
}

bool TRegistroAcciones::registrada(const QString &nombre) const
{
    const auto it = m_acciones.constFind(nombre);
    // An entry without an availability test counts as always available.
    return it != m_acciones.constEnd() && (!it->disponible || it->disponible());
}

bool TRegistroAcciones::ejecutar(const QString &nombre) const
{
    if (!registrada(nombre))
        return false;
    // A copy: the action may register or remove actions while it runs.
    const Accion accion = m_acciones.value(nombre).accion;
    accion();
    return true;
}
