/*
 * Checks that TRegistroAcciones runs an action only while it is registered and its availability
 * callback returns true. Also checks that the ReglasAcciones builders give, for each screen state,
 * which bar items are active and which popup entries are enabled. Two local helpers flatten a
 * ReglaAcciones into string lists, so every case compares against literal lists. The table-driven
 * tests loop over their cases and stream the case flags into each failure message.
 */
#include "RegistroAcciones.h"
#include "ReglasAcciones.h"

#include <gtest/gtest.h>

namespace {

// Short wrapper that turns plain ASCII literals into QString through Latin-1.
QString L(const char *s)
{
    return QString::fromLatin1(s);
}

// The active items of a rule as "bar:key", and its enabled popup entries.
QStringList activos(const ReglaAcciones &r)
{
    // Items keep the rule's own order, so the expected lists fix that order too, e.g. "0:add"
    // before "1:add".
    QStringList l;
    for (const ItemRegla &i : r.items) {
        if (i.activo)
            l << QString::number(i.barra) + QLatin1Char(':') + i.clave;
    }
    return l;
}

QStringList habilitadas(const ReglaAcciones &r)
{
    QStringList l;
    for (auto it = r.popup.cbegin(); it != r.popup.cend(); ++it) {
        if (it.value())
            l << it.key();
    }
    // Sorted, so the comparison does not depend on the order in which the popup container yields
    // its keys.
    l.sort();
    return l;
}

} // namespace

TEST(RegistroAcciones, OnlyARegisteredAndAvailableActionRuns)
{
    TRegistroAcciones registro;
    int veces = 0;
    bool disponible = false;
    // Nothing is registered yet, so ejecutar answers false without running anything.
    EXPECT_FALSE(registro.ejecutar(L("nuevo_grupo")));
    registro.registrar(L("nuevo_grupo"), [&] { ++veces; }, [&] { return disponible; });
    // While the availability callback returns false, the action counts as not registered and does
    // not run; veces stays 0.
    EXPECT_FALSE(registro.registrada(L("nuevo_grupo")));
    EXPECT_FALSE(registro.ejecutar(L("nuevo_grupo")));
    // The captured flag is read again on the next call, so availability is asked at each call, not
    // once at registration.
    disponible = true;
    EXPECT_TRUE(registro.registrada(L("nuevo_grupo")));
    EXPECT_TRUE(registro.ejecutar(L("nuevo_grupo")));
    EXPECT_EQ(veces, 1);
    // An action may take itself out while it runs.
    registro.registrar(L("una_vez"), [&] { registro.quitar(L("una_vez")); ++veces; });
    // The callback removes itself while running; this call still reports true and veces goes from
    // 1 to 2, and the next call finds nothing.
    EXPECT_TRUE(registro.ejecutar(L("una_vez")));
    EXPECT_FALSE(registro.ejecutar(L("una_vez")));
    EXPECT_EQ(veces, 2);
    // An empty callable does not count as a registered action.
    registro.registrar(L("vacia"), {});
    EXPECT_FALSE(registro.registrada(L("vacia")));
}

TEST(ReglasAcciones, Equipos)
{
    struct Caso {
        bool listados, grupo;
        QStringList items, popup;
    };
    const QStringList siempre = {L("0:add"), L("1:add")};
    // Each case gives listados, grupo, the active items and the enabled popup entries; e.g.
    // listados alone adds mod, erase and HabWOL on bar 0 and HabWOL on bar 1, plus erasepuesto and
    // modpuesto in the popup.
    const Caso casos[] = {
        {false, false, siempre, {L("addgrupo"), L("addpuesto")}},
        {true, false,
         {L("0:add"), L("0:mod"), L("0:erase"), L("0:HabWOL"), L("1:add"), L("1:HabWOL")},
         {L("addgrupo"), L("addpuesto"), L("erasepuesto"), L("modpuesto")}},
        {false, true, {L("0:add"), L("1:add"), L("1:mod"), L("1:erase")},
         {L("addgrupo"), L("addpuesto"), L("erasegrupo"), L("modgrupo")}},
    };
    for (const Caso &c : casos) {
        const ReglaAcciones r = ReglasAcciones::equipos(c.listados, c.grupo);
        EXPECT_FALSE(r.grisea);
        EXPECT_EQ(activos(r), c.items) << c.listados << c.grupo;
        EXPECT_EQ(habilitadas(r), c.popup) << c.listados << c.grupo;
        // The other popup entries are left as they are.
        EXPECT_FALSE(r.popup.contains(L("HabWOL")));
        EXPECT_FALSE(r.popup.contains(L("ordIP")));
    }
}

TEST(ReglasAcciones, MovimientosGreyTheOrderInUse)
{
    // The order in use is greyed: the ascending call shows ordasc on bar 1, the other shows
    // orddes.
    const ReglaAcciones asc = ReglasAcciones::movimientos(false, true, false);
    EXPECT_TRUE(asc.grisea);
    EXPECT_EQ(activos(asc), (QStringList{L("0:guardartodos"), L("1:ordasc")}));
    const ReglaAcciones desc = ReglasAcciones::movimientos(true, true, true);
    EXPECT_EQ(activos(desc), (QStringList{L("0:imprimirComp"), L("0:guardarsel"), L("0:guardartodos"), L("1:orddes")}));
    EXPECT_EQ(habilitadas(desc), (QStringList{L("guardarsel"), L("guardartodos"), L("imprimirComp"), L("orddes")}));
    // With the second argument false as well, guardartodos drops out and only the ordasc sort
    // stays.
    EXPECT_EQ(activos(ReglasAcciones::movimientos(false, false, false)), QStringList{L("1:ordasc")});
}

TEST(ReglasAcciones, CuentasAndLista)
{
    // An empty accounts table leaves only "add" and the sort that is not in use.
    EXPECT_EQ(activos(ReglasAcciones::cuentas(false, 0)), (QStringList{L("0:add"), L("3:ordnombre")}));
    // The second argument picks which sort entry stays on bar 3: 0 leaves ordnombre, 1 leaves
    // ordlogin.
    EXPECT_EQ(activos(ReglasAcciones::cuentas(false, 1)), (QStringList{L("0:add"), L("3:ordlogin")}));
    const ReglaAcciones llenas = ReglasAcciones::cuentas(true, 0);
    // A filled table with sort 0 activates 14 items and enables 14 popup entries, none of them
    // ordlogin.
    EXPECT_EQ(activos(llenas).size(), 14);
    EXPECT_EQ(habilitadas(llenas).size(), 14);
    EXPECT_FALSE(habilitadas(llenas).contains(L("ordlogin")));
    // lista(true) activates only abrir on bar 0; lista(false) enables no popup entry at all.
    EXPECT_EQ(activos(ReglasAcciones::lista(true)), QStringList{L("0:abrir")});
    EXPECT_TRUE(habilitadas(ReglasAcciones::lista(false)).isEmpty());
}

TEST(ReglasAcciones, Monitor)
{
    using N = ReglasAcciones::NodoMonitor;
    struct Caso {
        N nodo;
        bool con_trabajos;
        int barra;
        QStringList items;
    };
    const QString cola = L("0:CancelarTodosLosTrabajos");
    const QStringList retenido = {L("0:ImprimirTrabajoItem"), L("0:ImprimirConResumen"), L("0:CancelarTrabajoItem"), cola};
    const QStringList impreso = {L("1:IntentarReimprimirItem"), L("1:EliminarTrabajoItem"), L("1:EliminarTodosLosTrabajos")};
    // barra_monitor gives -1 for Ninguno; con_trabajos only adds an item for Impresora (cancel
    // all) and NodoImpresos (delete all).
    const Caso casos[] = {
        {N::Ninguno, false, -1, {}},
        {N::Impresora, false, 0, {}},
        {N::Impresora, true, 0, {cola}},
        {N::Retenido, false, 0, retenido},
        {N::NodoImpresos, false, 1, {}},
        {N::NodoImpresos, true, 1, {L("1:EliminarTodosLosTrabajos")}},
        {N::Impreso, false, 1, impreso},
    };
    for (const Caso &c : casos) {
        const ReglaAcciones r = ReglasAcciones::monitor(c.nodo, c.con_trabajos);
        EXPECT_EQ(ReglasAcciones::barra_monitor(c.nodo), c.barra) << int(c.nodo);
        EXPECT_EQ(activos(r), c.items) << int(c.nodo) << c.con_trabajos;
        // The popup holds 7 keys in every case, the four of retenido plus the three of impreso,
        // and each item's popup value mirrors its active flag.
        EXPECT_EQ(r.popup.size(), 7);
        for (const ItemRegla &i : r.items)
            EXPECT_EQ(r.popup.value(i.clave), i.activo);
    }
}
