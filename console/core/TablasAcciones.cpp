/*
 * Holds each view's toolbars and popup menu as data. Each set is built once, on its first call,
 * into a function-local static and returned by reference. item derives the handler from the key
 * plus "Click" when none is given. Most sets build their popup from their bars with popupDeBarras;
 * puestos instead lists its popup entry by entry, with keys of its own and an icon only on the
 * first entry.
 */
#include "TablasAcciones.h"
#include "Latin1.h"

namespace {

// item("AbrirPuesto", 9) gets the handler "AbrirPuestoClick", while item("add", 0, "nuevo_puesto")
// keeps "nuevo_puesto".
ItemAccion item(const char *clave, int icono, const char *manejador = nullptr)
{
    return {L(clave), icono, manejador ? L(manejador) : L(clave) + L("Click")};
}

// Unlike item, this needs an explicit handler and has no "Click" default.
EntradaPopup entrada(const char *clave, int icono, const char *manejador)
{
    return {L(clave), icono, L(manejador)};
}

// A default entry has an empty key, which marks it as a separator, and icon -1.
EntradaPopup separador()
{
    return {};
}

// The popup repeats the bars' items in order, with a separator between bars.
QList<EntradaPopup> popupDeBarras(const QList<BarraAccion> &barras, bool conIconos)
{
    // Bars of 3 and 2 items give 6 entries: 3 items, a separator, 2 items. With conIconos false,
    // every icon is -1.
    QList<EntradaPopup> popup;
    for (qsizetype b = 0; b < barras.size(); ++b) {
        if (b > 0)
            popup << separador();
        for (const ItemAccion &i : barras[b].items)
            popup << EntradaPopup{i.clave, conIconos ? i.icono : -1, i.manejador};
    }
    return popup;
}

} // namespace

namespace TablasAcciones {

const ConjuntoAcciones &supervision()
{
    // The lambda runs only on the first call; later calls return the same object, so the returned
    // references stay valid.
    static const ConjuntoAcciones c = [] {
        ConjuntoAcciones r;
        r.barras = {
            {L("AccionesSesion"),
             {item("AbrirPuesto", 9), item("CerrarPuesto", 10), item("IncrementarTiempo", 11),
              item("IntercambiarPuestos", 12), item("DetenerContador", 13),
              item("ReanudarContador", 14), item("IniciarConversacion", 15)}},
            {L("AccionesEquipo"),
             {item("AbrirAdministrador", 22), item("CerrarAdministrador", 22),
              item("VolumenAudio", 25), item("EncenderEquipo", 16), item("ApagarEquipo", 18),
              item("DesactivarPuesto", 20), item("ActivarPuesto", 21)}},
            {L("AccionesGrupo"), {item("EncenderEquipos", 17), item("ApagarEquipos", 19)}},
            {L("VisorOcularo"),
             {item("IniciarVisor", 26), item("IniciarSilencio", 27), item("ConectarVisor", 28),
              item("FinalizarVisor", 29)}},
        };
        // Four bars of 7, 7, 2 and 4 items give 23 popup entries, 3 of them separators, each item
        // keeping its icon.
        r.popup = popupDeBarras(r.barras, true);
        return r;
    }();
    return c;
}

const ConjuntoAcciones &puestos()
{
    static const ConjuntoAcciones c = [] {
        ConjuntoAcciones r;
        r.barras = {
            {L("accionespuestos"),
             {item("add", 0, "nuevo_puesto"), item("mod", 1, "modificar_puesto"),
              item("erase", 2, "eliminar_puesto"), item("HabWOL", 3, "configurar_wol_puesto")}},
            {L("accionesgrupos"),
             {item("add", 0, "nuevo_grupo"), item("mod", 1, "modificar_grupo"),
              item("erase", 2, "eliminar_grupo"), item("HabWOL", 3, "configurar_wol_todos")}},
            {L("puestosconf"), {item("ordIP", 7, "mostrar_por_ip"), item("ordHost", 8, "mostrar_por_host")}},
        };
        // This popup is written out by hand: its keys (addpuesto and so on) differ from the bar
        // keys, and its HabWOL entry calls configurar_wol_puesto, not the group handler.
        r.popup = {entrada("addpuesto", 0, "nuevo_puesto"), entrada("modpuesto", -1, "modificar_puesto"),
                   entrada("erasepuesto", -1, "eliminar_puesto"), separador(),
                   entrada("addgrupo", -1, "nuevo_grupo"), entrada("modgrupo", -1, "modificar_grupo"),
                   entrada("erasegrupo", -1, "eliminar_grupo"), separador(),
                   entrada("ordIP", -1, "mostrar_por_ip"), entrada("ordHost", -1, "mostrar_por_host"),
                   entrada("HabWOL", -1, "configurar_wol_puesto")};
        return r;
    }();
    return c;
}

const ConjuntoAcciones &movimientos()
{
    static const ConjuntoAcciones c = [] {
        ConjuntoAcciones r;
        r.barras = {
            {L("acciones"),
             {item("imprimirComp", 30, "imprimir_comprobante"),
              item("guardarsel", 31, "contabilizar_movimiento"),
              item("guardartodos", 32, "contabilizar_todos")}},
            {L("ordenar"),
             {item("ordasc", 33, "ordenar_movimientos_asc"), item("orddes", 34, "ordenar_movimientos_desc")}},
        };
        // 3 and 2 items with one separator give a popup of 6 entries that keep icons 30 to 34.
        r.popup = popupDeBarras(r.barras, true);
        return r;
    }();
    return c;
}

const ConjuntoAcciones &informes()
{
    static const ConjuntoAcciones c = [] {
        ConjuntoAcciones r;
        r.barras = {{L("acciones"), {item("abrir", 35, "JvContenidoListViewDblClick")}}};
        // A single bar, so the popup is one entry with icon 35 and no separator.
        r.popup = popupDeBarras(r.barras, true);
        return r;
    }();
    return c;
}

const ConjuntoAcciones &operadores()
{
    static const ConjuntoAcciones c = [] {
        ConjuntoAcciones r;
        r.barras = {{L("acciones"),
                     {item("add", 0, "nuevo_operador"), item("mod", 1, "editar_permisos_operador"),
                      item("erase", 2, "eliminar_operador")}}};
        // The popup repeats the three items without their icons.
        r.popup = popupDeBarras(r.barras, false);
        return r;
    }();
    return c;
}

const ConjuntoAcciones &cuentas()
{
    static const ConjuntoAcciones c = [] {
        ConjuntoAcciones r;
        r.barras = {
            {L("acciones"),
             {item("add", 0, "nueva_cuenta"), item("mod", 1, "modificar_cuenta"),
              item("erase", 2, "eliminar_cuenta")}},
            {L("accionestarjeta"), {item("leertarjeta", 36, "leer_tarjeta"), item("grabartarjeta", 37, "grabar_tarjeta")}},
            {L("varios"),
             {item("fichacliente", 38, "ficha_cliente"), item("implogin", 39, "imprimir_login"),
              item("etiquetas", 40, "imprimir_etiquetas"), item("email", 41, "enviar_email"),
              item("modCredito", 42, "modificar_credito_tiempo"),
              item("modCopias", 43, "modificar_credito_copias"), item("buscar", 44, "buscar_cuenta"),
              item("DelcuentaCaducada", 45, "eliminar_cuentas_caducadas")}},
            {L("ordenar"),
             {item("ordlogin", 46, "ordenar_cuentas_login"), item("ordnombre", 47, "ordenar_cuentas_nombre")}},
        };
        // 3, 2, 8 and 2 items with 3 separators give 18 popup entries, all without icons.
        r.popup = popupDeBarras(r.barras, false);
        return r;
    }();
    return c;
}

const ConjuntoAcciones &monitor()
{
    static const ConjuntoAcciones c = [] {
        ConjuntoAcciones r;
        // Every item already has icon -1 and a handler given explicitly.
        r.barras = {
            {L("Cola"),
             {item("ImprimirTrabajoItem", -1, "ImprimirTrabajoClick"),
              item("ImprimirConResumen", -1, "ImprimirConResumenClick"),
              item("CancelarTrabajoItem", -1, "CancelarTrabajoClick"),
              item("CancelarTodosLosTrabajos", -1, "CancelarTodosLosTrabajosClick")}},
            {L("Impresos"),
             {item("IntentarReimprimirItem", -1, "IntentarReimprimirClick"),
              item("EliminarTrabajoItem", -1, "EliminarTrabajoClick"),
              item("EliminarTodosLosTrabajos", -1, "EliminarTodosLosTrabajosClick")}},
        };
        // 4 and 3 items with one separator give 8 popup entries.
        r.popup = popupDeBarras(r.barras, false);
        return r;
    }();
    return c;
}

} // namespace TablasAcciones
