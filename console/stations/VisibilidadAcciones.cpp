/*
 * Works out which supervision action keys to show for a selection. One pass over the selected
 * stations raises a flag for each state found, and each key then goes into the set when its
 * condition on those flags holds. Only the last prepaid or paused station decides
 * IncrementarTiempo, and only the last selected station's viewer state decides the viewer keys.
 */
#include "VisibilidadAcciones.h"

#include "Uclient.h"

QSet<QString> acciones_supervision_visibles(const QList<const TTareaCliente *> &sel, bool filas)
{
    const bool any = !sel.isEmpty();
    const bool one = sel.size() == 1;
    bool libre = false, ocupado = false, desactivado = false, adm = false, detenido = false,
         pausado = false, usolibre = false, activable = false;
    const TTareaCliente *ultimoPrepago = nullptr;
    for (const TTareaCliente *p : sel) {
        switch (p->estado_puesto) {
        case LIBRE: libre = true; break;
        case OCUPADO: ocupado = true; break;
        // A prepaid station counts as occupied, so it gets CerrarPuesto and DetenerContador just
        // as an occupied one does.
        case PREPAGO: ocupado = true; break;
        case DESACTIVADO: desactivado = true; break;
        case ADM: adm = true; break;
        case DETENIDO: detenido = true; break;
        case PAUSADO: pausado = true; break;
        case USOLIBRE: usolibre = true; break;
        default: break;
        }
        // Only DESACTIVADO and TARJETA stations leave the selection not activable. One station in
        // any other state is enough to turn it on.
        if (p->estado_puesto != DESACTIVADO && p->estado_puesto != TARJETA)
            activable = true;
        if (p->estado_puesto == PREPAGO || p->estado_puesto == PAUSADO)
            ultimoPrepago = p;
    }
    // Example: two prepaid stations, the first with an account and the last without. The last one
    // wins, so IncrementarTiempo is shown.
    const bool sinCuenta = ultimoPrepago && ultimoPrepago->cuenta_sesion.isEmpty();
    const int visor = any ? sel.last()->estado_visor : 0;

    QSet<QString> v;
    auto si = [&v](bool cond, const char *clave) {
        if (cond)
            v.insert(QLatin1String(clave));
    };
    si(libre, "AbrirPuesto");
    si(ocupado || pausado, "CerrarPuesto");
    si(sinCuenta, "IncrementarTiempo");
    si(one && (libre || ocupado || pausado), "IntercambiarPuestos");
    si(ocupado, "DetenerContador");
    si(detenido, "ReanudarContador");
    si(activable, "IniciarConversacion");
    si(libre || ocupado || pausado || usolibre, "AbrirAdministrador");
    si(adm, "CerrarAdministrador");
    si(one && !desactivado, "VolumenAudio");
    si(one && !desactivado, "EncenderEquipo");
    // Hidden only for an empty selection or a lone disabled station. A mix that includes disabled
    // ones keeps it.
    si(any && !(one && desactivado), "ApagarEquipo");
    si(activable, "DesactivarPuesto");
    si(desactivado, "ActivarPuesto");
    si(filas, "EncenderEquipos");
    si(filas, "ApagarEquipos");
    si(one && !desactivado && visor == 0, "IniciarVisor");
    si(one && !desactivado && visor == 0, "IniciarSilencio");
    si(one && !desactivado && visor > 0, "ConectarVisor");
    si(one && !desactivado && visor > 0, "FinalizarVisor");
    return v;
}
