/*
 * Builds the action rules of each list view as data: bar items, tagged with their bar number, and
 * popup entries with an on or off state. In movimientos, cuentas and monitor the popup copies
 * every item's key and state. equipos and lista give their popup entries separately, under their
 * own keys.
 */
#include "ReglasAcciones.h"
#include "Latin1.h"

namespace ReglasAcciones {

ReglaAcciones equipos(bool listados, bool grupo)
{
    ReglaAcciones r;
    // add is always on in both bars; mod and erase follow listados in bar 0 and grupo in bar 1,
    // while HabWOL follows listados in both.
    r.items = {{0, L("add"), true},      {0, L("mod"), listados},  {0, L("erase"), listados},
               {0, L("HabWOL"), listados}, {1, L("add"), true},     {1, L("mod"), grupo},
               {1, L("erase"), grupo},     {1, L("HabWOL"), listados}};
    r.popup = {{L("addpuesto"), true}, {L("addgrupo"), true},   {L("modpuesto"), listados},
               {L("erasepuesto"), listados}, {L("modgrupo"), grupo}, {L("erasegrupo"), grupo}};
    return r;
}

ReglaAcciones movimientos(bool seleccion, bool items, bool inf)
{
    ReglaAcciones r;
    // These items are greyed rather than hidden.
    r.grisea = true;
    r.items = {{0, L("imprimirComp"), seleccion}, {0, L("guardarsel"), seleccion},
               {0, L("guardartodos"), items},     {1, L("ordasc"), !inf},
               {1, L("orddes"), inf}};
    for (const ItemRegla &i : r.items)
        r.popup.insert(i.clave, i.activo);
    return r;
}

ReglaAcciones lista(bool seleccion)
{
    ReglaAcciones r;
    r.items = {{0, L("abrir"), seleccion}};
    r.popup = {{L("abrir"), seleccion}};
    return r;
}

ReglaAcciones cuentas(bool filas, int orden)
{
    ReglaAcciones r;
    r.items = {{0, L("add"), true}, {0, L("mod"), filas}, {0, L("erase"), filas},
               {1, L("leertarjeta"), filas}, {1, L("grabartarjeta"), filas}};
    // Every bar 2 item follows filas.
    for (const char *k : {"fichacliente", "implogin", "etiquetas", "email", "modCredito", "modCopias",
                          "buscar", "DelcuentaCaducada"})
        r.items.append({2, L(k), filas});
    // orden 0 turns on ordnombre and turns off ordlogin; orden 1 does the reverse.
    r.items.append({3, L("ordlogin"), orden == 1});
    r.items.append({3, L("ordnombre"), orden == 0});
    for (const ItemRegla &i : r.items)
        r.popup.insert(i.clave, i.activo);
    return r;
}

int barra_monitor(NodoMonitor nodo)
{
    switch (nodo) {
    case NodoMonitor::Impresora:
    case NodoMonitor::Retenido: return 0;
    case NodoMonitor::NodoImpresos:
    case NodoMonitor::Impreso: return 1;
    case NodoMonitor::Ninguno: break;
    }
    // Ninguno gives -1: no bar.
    return -1;
}

ReglaAcciones monitor(NodoMonitor nodo, bool con_trabajos)
{
    const bool retenido = nodo == NodoMonitor::Retenido;
    const bool impreso = nodo == NodoMonitor::Impreso;
    ReglaAcciones r;
    r.items = {{0, L("ImprimirTrabajoItem"), retenido},
               {0, L("ImprimirConResumen"), retenido},
               {0, L("CancelarTrabajoItem"), retenido},
               {0, L("CancelarTodosLosTrabajos"), retenido || (nodo == NodoMonitor::Impresora && con_trabajos)},
               {1, L("IntentarReimprimirItem"), impreso},
               {1, L("EliminarTrabajoItem"), impreso},
               {1, L("EliminarTodosLosTrabajos"), impreso || (nodo == NodoMonitor::NodoImpresos && con_trabajos)}};
    for (const ItemRegla &i : r.items)
        r.popup.insert(i.clave, i.activo);
    return r;
}

} // namespace ReglasAcciones
