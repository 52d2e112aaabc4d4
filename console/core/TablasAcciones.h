#pragma once

#include <QList>
#include <QString>

// The action sets of the main window's views, as data: bars of items and the popup menu.
struct ItemAccion {
    QString clave;      // language key of the caption
    int icono = -1;
    QString manejador;  // the main window's handler
};

struct BarraAccion {
    QString clave;
    QList<ItemAccion> items;
};

struct EntradaPopup {
    QString clave;      // empty: a separator
    int icono = -1;
    QString manejador;
};

struct ConjuntoAcciones {
    QList<BarraAccion> barras;
    QList<EntradaPopup> popup;
};

namespace TablasAcciones {

const ConjuntoAcciones &supervision();
const ConjuntoAcciones &puestos();
const ConjuntoAcciones &movimientos();
const ConjuntoAcciones &informes();    // also the parameters view
const ConjuntoAcciones &operadores();
const ConjuntoAcciones &cuentas();
// The print monitor: the queue bar, the printed bar and their popup.
const ConjuntoAcciones &monitor();

} // namespace TablasAcciones
