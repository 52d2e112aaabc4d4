/*
 * Checks which supervision actions are offered for a selection of stations. Each case builds
 * short-lived client records from a state, an account and a viewer value, passes them to
 * acciones_supervision_visibles, and compares the sorted result with a sorted, space-separated
 * list of keys. The helpers own the records only for the length of that call, so the selection
 * never outlives them.
 */
#include "QtPrinters.h"

#include "Uclient.h"
#include "VisibilidadAcciones.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One selected station: its state, the account in session (empty by default) and the viewer state
// (0 by default, 1 in the "viewer on" case).
struct Puesto {
    quint8 estado;
    const char *cuenta = "";
    int visor = 0;
};

// All records share one address. The result is sorted so the comparison ignores order. Going by
// the table, with nothing selected, filas true still shows EncenderEquipos and ApagarEquipos,
// while false shows nothing.
QStringList visibles(std::initializer_list<Puesto> puestos, bool filas = true)
{
    // The unique_ptrs keep each record alive until the result is copied out; sel holds only raw
    // pointers into them.
    std::vector<std::unique_ptr<TTareaCliente>> registros;
    QList<const TTareaCliente *> sel;
    for (const Puesto &p : puestos) {
        auto r = std::make_unique<TTareaCliente>(QStringLiteral("127.0.0.1"));
        r->estado_puesto = p.estado;
        r->cuenta_sesion = QLatin1String(p.cuenta);
        r->estado_visor = p.visor;
        sel << r.get();
        registros.push_back(std::move(r));
    }
    // Only the values of the returned container are compared.
    QStringList v = acciones_supervision_visibles(sel, filas).values();
    v.sort();
    return v;
}

QStringList lista(const char *claves)
{
    // Empty pieces are dropped, so "" gives an empty list, which matches a selection with no
    // visible actions.
    QStringList l = QString::fromLatin1(claves).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    l.sort();
    return l;
}

} // namespace

TEST(VisibilidadAcciones, Table)
{
    // Each row gives a selection, the filas flag and the full expected set. For example, a prepaid
    // station with an account lacks IncrementarTiempo, which the same state without an account
    // shows.
    const struct {
        const char *caso;
        std::initializer_list<Puesto> seleccion;
        bool filas;
        const char *visibles;
    } cases[] = {
        {"one stopped", {{DETENIDO}}, true,
         "ReanudarContador IniciarConversacion VolumenAudio EncenderEquipo ApagarEquipo "
         "DesactivarPuesto EncenderEquipos ApagarEquipos IniciarVisor IniciarSilencio"},
        {"one stopped, viewer on", {{DETENIDO, "", 1}}, true,
         "ReanudarContador IniciarConversacion VolumenAudio EncenderEquipo ApagarEquipo "
         "DesactivarPuesto EncenderEquipos ApagarEquipos ConectarVisor FinalizarVisor"},
        {"deactivated and free", {{DESACTIVADO}, {LIBRE}}, true,
         "AbrirPuesto IniciarConversacion AbrirAdministrador ApagarEquipo DesactivarPuesto "
         "ActivarPuesto EncenderEquipos ApagarEquipos"},
        {"prepaid without account", {{PREPAGO}}, true,
         "CerrarPuesto IncrementarTiempo IntercambiarPuestos DetenerContador IniciarConversacion "
         "AbrirAdministrador VolumenAudio EncenderEquipo ApagarEquipo DesactivarPuesto "
         "EncenderEquipos ApagarEquipos IniciarVisor IniciarSilencio"},
        {"prepaid with account", {{PREPAGO, "ana"}}, true,
         "CerrarPuesto IntercambiarPuestos DetenerContador IniciarConversacion AbrirAdministrador "
         "VolumenAudio EncenderEquipo ApagarEquipo DesactivarPuesto EncenderEquipos ApagarEquipos "
         "IniciarVisor IniciarSilencio"},
        {"nothing selected", {}, true, "EncenderEquipos ApagarEquipos"},
        {"nothing selected, no rows", {}, false, ""},
        {"one deactivated", {{DESACTIVADO}}, true, "ActivarPuesto EncenderEquipos ApagarEquipos"},
        {"card use", {{TARJETA}}, true,
         "VolumenAudio EncenderEquipo ApagarEquipo EncenderEquipos ApagarEquipos IniciarVisor IniciarSilencio"},
        {"admin", {{ADM}}, true,
         "CerrarAdministrador IniciarConversacion VolumenAudio EncenderEquipo ApagarEquipo "
         "DesactivarPuesto EncenderEquipos ApagarEquipos IniciarVisor IniciarSilencio"},
    };
    // A failing row names itself through the streamed caso label.
    for (const auto &c : cases)
        EXPECT_EQ(visibles(c.seleccion, c.filas), lista(c.visibles)) << c.caso;
}
