#pragma once

#include "ModosVentana.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class IniFile;
class QHeaderView;
class TVistaContenido;
class TRejillaSupervision;
class QTableView;
class QTreeWidget;
class QWidget;

// A control's column layout as Config.ini keeps it: "Width<i>" per column, and for lists and
// header sections the column carrying the sort mark (ColumnSort) and the mark (Sort: 0
// ascending, 1 descending). marcas is empty for a data grid (widths only). sin_anchos: the
// section holds no width at all, so the columns are fitted to what they show.
struct DisposicionColumnas {
    QList<int> anchos;
    QList<int> marcas;
    bool sin_anchos = false;
};

namespace Columnas {

// Reads n columns from a section: widths default 50 (sin_anchos when none of the n is there), the
// mark only on the column ColumnSort names and only when Sort is 0 or 1.
DisposicionColumnas leer(const IniFile &ini, const QString &seccion, int n, bool con_marca);
// Removes every column width of a section (the marks stay), so that the columns are fitted anew.
void olvidar_anchos(IniFile &ini, const QString &seccion);
// Writes the widths and, when a column carries a mark, ColumnSort and Sort. When none does,
// the last ColumnSort and Sort stay.
void guardar(IniFile &ini, const QString &seccion, const DisposicionColumnas &d);

// The content list's section for a mode, empty for modes that keep no layout.
QString seccion_contenido(ModoContenido modo);

// A click on a column: ignored (false) in the parameters, reports and movements modes;
// otherwise the column's mark turns 0 from -1 or 1 and 1 from 0, every other mark -1.
bool clic_columna(ModoContenido modo, QList<int> &marcas, int columna);

// The sort code of the first marked column: position x 10 + 1 ascending, x 10 descending;
// -1 when no column is marked.
int codigo_orden(const QList<int> &marcas);

// Negative, 0 or positive as fila a sorts before, with or after fila b under a sort code.
int comparar_filas(ModoContenido modo, const QStringList &a, const QStringList &b, int codigo);

} // namespace Columnas

// The column layouts of the main window's views kept in Config.ini: the content list by mode,
// the supervision grid's header and the accounts grid. Each operation opens Config.ini for
// the one call.
class TColumnas
{
public:
    explicit TColumnas(TVistaContenido &lista) : m_lista(lista) {}

    void setRejillaSupervision(TRejillaSupervision *rejilla) { m_rejilla = rejilla; }
    void setGridCuentas(QTableView *grid) { m_grid = grid; }

    void leer_columnas_contenido();
    void guardar_columnas_contenido();
    void leer_cabecera_supervision();
    void guardar_cabecera_supervision();
    void leer_columnas_cuentas();
    void guardar_columnas_cuentas();
    // The default desktop's columns: the content list's, the supervision header's (the grid
    // shown again from the supervision tree's first node, or sorted anew when it is there),
    // the accounts grid's and the conversation list's (mensajes: its window, may be nullptr).
    void predeterminadas(QTreeWidget *arbol_supervision, QWidget *mensajes);

    // The pair for any header (the conversation list's too). ajustar: a section without widths
    // fits the columns (ajustar_columnas) instead of giving them 50.
    static void leer_columnas(const IniFile &ini, QHeaderView &cabecera, const QString &seccion,
                              const std::function<void(int, int)> &poner_marca, bool ajustar = false);
    static void guardar_columnas(IniFile &ini, const QHeaderView &cabecera, const QString &seccion,
                                 const std::function<int(int)> &marca);
    // Columns never laid out by the operator: each shown one as wide as its heading and what it
    // shows (at most about forty characters unless the heading is wider); once the view is laid
    // out, the last one fills the rest of it and hecho runs, unless a layout is read or fitted
    // before.
    static void ajustar_columnas(QHeaderView &cabecera, const std::function<void()> &hecho = {});
    // Drops a fitting still to come; the number that tells the next one.
    static int anular_ajuste(QHeaderView &cabecera);

private:
    // The supervision header fitted to its stations; the widths held for it follow.
    void ajustar_cabecera_supervision();
    // The same once the node being shown has its rows and mark.
    void ajustar_cabecera_supervision_luego();

    TVistaContenido &m_lista;
    TRejillaSupervision *m_rejilla = nullptr;
    QTableView *m_grid = nullptr;
};
