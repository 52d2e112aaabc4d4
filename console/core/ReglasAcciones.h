#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The visibility and enabling rules of the action bars and the popup of the list views, as
// data: which bar items are on and which popup entries are enabled. Popup entries the rule
// does not name are left as they are.
struct ItemRegla {
    int barra = 0;
    QString clave;
    bool activo = false;   // visible, or enabled for a rule that greys
};

struct ReglaAcciones {
    bool grisea = false;   // the items are greyed instead of hidden
    QList<ItemRegla> items;
    QHash<QString, bool> popup;
};

namespace ReglasAcciones {

// Stations view: listados, the list has items; grupo, a group node is selected.
ReglaAcciones equipos(bool listados, bool grupo);
// Movements view: seleccion, an item is selected; items, the list has items; inf, the
// movements are shown in descending order.
ReglaAcciones movimientos(bool seleccion, bool items, bool inf);
// Reports and parameters views.
ReglaAcciones lista(bool seleccion);
// Accounts view: filas, the accounts query holds a record; orden, 0 by login, 1 by name.
ReglaAcciones cuentas(bool filas, int orden);

// The print monitor's tree selection.
enum class NodoMonitor { Ninguno, Impresora, Retenido, NodoImpresos, Impreso };
// Print monitor: the bar of the selection's group (0 queue, 1 printed, -1 none) and its items;
// con_trabajos, the selected printer or printed-jobs node has jobs.
int barra_monitor(NodoMonitor nodo);
ReglaAcciones monitor(NodoMonitor nodo, bool con_trabajos);

} // namespace ReglasAcciones
