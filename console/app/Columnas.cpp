/*
 * Reads and writes column layouts in Config.ini and fits columns to what they show. The Columnas
 * functions turn a DisposicionColumnas into an ini section and back, and handle sort marks and row
 * comparison. TColumnas applies them to the real headers of the content list, the supervision grid
 * and the accounts grid. Fitting is deferred: each header carries a counter property that
 * anular_ajuste increments, and a deferred fitting runs only while the counter it captured still
 * matches. A later read or fitting therefore cancels any that are still pending.
 */
#include "Columnas.h"

#include "Escritorio.h"
#include "IniFile.h"
#include "ModeloPuestos.h"
#include "Paths.h"
#include "RejillaSupervision.h"
#include "VistaContenido.h"
#include "VistaPuestos.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <utility>

namespace {

const QString kColumnSort = QStringLiteral("ColumnSort");
const QString kSort = QStringLiteral("Sort");
const QString kCabeceraSupervision = QStringLiteral("JvContenidoHeaderStringGrid0");
const QString kGridCuentas = QStringLiteral("JvContenidoDBGridCuentas0");
// The widest a fitted column gets for its contents, in average characters.
constexpr int kCaracteresAjuste = 40;
// The header's property that tells a pending fitting whether it still stands.
const char *const kVezAjuste = "vezAjuste";

QString ancho(int i)
{
    return QStringLiteral("Width%1").arg(i);
}

bool es_puestos(ModoContenido modo)
{
    return modo == ModoContenido::PuestosIP || modo == ModoContenido::PuestosHost;
}

// A station's caption ("  12") as a number.
int numero(const QString &s)
{
    // A caption that is not a number gives 0, so such a station sorts before station 1.
    return s.trimmed().toInt();
}

// Runs a function once, when a widget is next shown (and so has the font and style it is
// shown with), unless the widget goes first.
class AlMostrarse : public QObject
{
public:
    // The filter is a child of the widget, so it dies with the widget if the widget is never
    // shown, and f then never runs.
    AlMostrarse(QWidget &w, std::function<void()> f) : QObject(&w), m_f(std::move(f)) { w.installEventFilter(this); }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Show) {
            // The filter is detached before f runs, so a Show raised during f cannot call f again;
            // deleteLater keeps m_f alive until f returns.
            objeto->removeEventFilter(this);
            deleteLater();
            m_f();
        }
        // Returning false lets the Show event still reach the widget.
        return false;
    }

private:
    std::function<void()> m_f;
};

} // namespace

namespace Columnas {

DisposicionColumnas leer(const IniFile &ini, const QString &seccion, int n, bool con_marca)
{
    DisposicionColumnas d;
    // Without marks, column -1 matches no i, so marcas stays empty.
    const int columna = con_marca ? ini.readInteger(seccion, kColumnSort, 0) : -1;
    int marca = con_marca ? ini.readInteger(seccion, kSort, -1) : -1;
    // Any stored Sort other than 0 or 1 means no mark: for example, Sort=2 gives -1 on every
    // column.
    if (marca != 0 && marca != 1)
        marca = -1;
    d.sin_anchos = true;
    for (int i = 0; i < n; ++i) {
        // sin_anchos stays true only if none of Width0 to Width(n-1) exists; once one width
        // exists, every missing width gets 50. With n = 0 it stays true.
        d.sin_anchos = d.sin_anchos && !ini.valueExists(seccion, ancho(i));
        d.anchos.append(ini.readInteger(seccion, ancho(i), 50));
        if (con_marca)
            d.marcas.append(i == columna ? marca : -1);
    }
    return d;
}

void olvidar_anchos(IniFile &ini, const QString &seccion)
{
    // The prefix match ignores case, so "width3" is removed too; ColumnSort and Sort do not start
    // with Width, so they stay.
    for (const QString &clave : ini.keyNames(seccion)) {
        if (clave.startsWith(QLatin1String("Width"), Qt::CaseInsensitive))
            ini.deleteKey(seccion, clave);
    }
}

void guardar(IniFile &ini, const QString &seccion, const DisposicionColumnas &d)
{
    for (qsizetype i = 0; i < d.anchos.size(); ++i)
        ini.writeInteger(seccion, ancho(int(i)), d.anchos.at(i));
    // When several columns carry a mark, each one overwrites ColumnSort and Sort, so the last
    // marked column is what is written.
    for (qsizetype i = 0; i < d.marcas.size(); ++i) {
        if (d.marcas.at(i) != -1) {
            ini.writeInteger(seccion, kColumnSort, int(i));
            ini.writeInteger(seccion, kSort, d.marcas.at(i));
        }
    }
}

QString seccion_contenido(ModoContenido modo)
{
    // Ninguno and any other mode fall to the default case and get an empty section.
    int n = -1;
    switch (modo) {
    case ModoContenido::PuestosIP:
    case ModoContenido::PuestosHost: n = 0; break;
    case ModoContenido::Movimientos: n = 1; break;
    case ModoContenido::Parametros: n = 2; break;
    case ModoContenido::Operadores: n = 3; break;
    case ModoContenido::Informes: n = 4; break;
    default: return {};
    }
    return QStringLiteral("JvContenidoListView%1").arg(n);
}

bool clic_columna(ModoContenido modo, QList<int> &marcas, int columna)
{
    // In these modes the marks are left unchanged.
    if (modo == ModoContenido::Parametros || modo == ModoContenido::Informes || modo == ModoContenido::Movimientos)
        return false;
    if (columna < 0 || columna >= marcas.size())
        return false;
    for (qsizetype i = 0; i < marcas.size(); ++i) {
        // For example, {-1,0,-1} clicked on column 1 becomes {-1,1,-1}; clicked on column 2 it
        // becomes {-1,-1,0}.
        if (i == columna)
            marcas[i] = marcas.at(i) == 0 ? 1 : 0;
        else
            marcas[i] = -1;
    }
    return true;
}

int codigo_orden(const QList<int> &marcas)
{
    for (qsizetype i = 0; i < marcas.size(); ++i) {
        if (marcas.at(i) == 0)
            return int(i) * 10 + 1;
        if (marcas.at(i) == 1)
            return int(i) * 10;
    }
    return -1;
}

int comparar_filas(ModoContenido modo, const QStringList &a, const QStringList &b, int codigo)
{
    // For example, code 21 decodes as column 2, ascending; code 20 as column 2, descending.
    const int columna = codigo / 10;
    const bool descendente = codigo % 10 != 1;
    int r = 0;
    // Operators always compare their first column, whatever column the code names; only the
    // direction is taken from the code.
    if (modo == ModoContenido::Operadores) {
        r = QString::compare(a.value(0), b.value(0), Qt::CaseInsensitive);
    } else if (es_puestos(modo)) {
        if (columna == 0) {
            // Station numbers compare as numbers, so "  9" sorts before " 10"; comparing the
            // strings would put "10" first.
            const int x = numero(a.value(0));
            const int y = numero(b.value(0));
            r = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            r = QString::compare(a.value(columna), b.value(columna), Qt::CaseInsensitive);
        }
    } else {
        // In every other mode, all pairs tie.
        return 0;
    }
    // A descending sort simply negates the ascending result.
    return descendente ? -r : r;
}

} // namespace Columnas

void TColumnas::leer_columnas(const IniFile &ini, QHeaderView &cabecera, const QString &seccion,
                              const std::function<void(int, int)> &poner_marca, bool ajustar)
{
    // Passing bool(poner_marca) means a caller without a callback reads no marks, so the loop
    // below never calls an empty function.
    const DisposicionColumnas d = Columnas::leer(ini, seccion, cabecera.count(), bool(poner_marca));
    for (qsizetype i = 0; i < d.marcas.size(); ++i)
        poner_marca(int(i), d.marcas.at(i));
    // Columns are fitted only when the caller asks and no width is stored. Otherwise any pending
    // fitting is cancelled first, so it cannot overwrite the stored widths once they are applied.
    if (ajustar && d.sin_anchos) {
        ajustar_columnas(cabecera);
        return;
    }
    anular_ajuste(cabecera);
    for (qsizetype i = 0; i < d.anchos.size(); ++i)
        cabecera.resizeSection(int(i), d.anchos.at(i));
}

void TColumnas::ajustar_columnas(QHeaderView &cabecera, const std::function<void()> &hecho)
{
    // This call's own deferred steps check vez, so a later read or fitting makes them do nothing.
    const int vez = anular_ajuste(cabecera);
    // A view not shown yet is measured when it is: its rows and headings may still change size.
    QWidget *vista = cabecera.parentWidget() ? cabecera.parentWidget() : &cabecera;
    if (!vista->isVisible()) {
        // The deferred call runs only if nothing has replaced this fitting; calling
        // ajustar_columnas again increments the counter anew.
        new AlMostrarse(*vista, [&cabecera, vez, hecho] {
            if (cabecera.property(kVezAjuste).toInt() == vez)
                ajustar_columnas(cabecera, hecho);
        });
        return;
    }
    // The view measures no more rows than the header's precision allows.
    cabecera.resizeSections(QHeaderView::ResizeToContents);
    // The cap, for example with a 7 px average character: 280 px. Each column gets min(contents,
    // max(cap, heading hint)): contents 400 with hint 100 gives 280, hint 320 gives 320, and
    // contents 150 stays 150.
    const int tope = cabecera.fontMetrics().averageCharWidth() * kCaracteresAjuste;
    for (int i = 0; i < cabecera.count(); ++i) {
        if (!cabecera.isSectionHidden(i))
            cabecera.resizeSection(i, qMin(cabecera.sectionSize(i), qMax(tope, cabecera.sectionSizeHint(i))));
    }
    // The rest once the view is laid out and its filler has set the widths it chooses; a layout
    // read or fitted meanwhile replaces this one.
    QTimer::singleShot(0, &cabecera, [&cabecera, vez, hecho] {
        // The singleShot has the header as its context, so it is dropped if the header is
        // destroyed first.
        if (cabecera.property(kVezAjuste).toInt() != vez)
            return;
        int ultima = -1;
        // This walks visual positions, so ultima is the rightmost shown column in display order,
        // even after sections have been moved.
        for (int i = 0; i < cabecera.count(); ++i) {
            const int columna = cabecera.logicalIndex(i);
            if (!cabecera.isSectionHidden(columna))
                ultima = columna;
        }
        const auto *vista = qobject_cast<const QAbstractItemView *>(cabecera.parentWidget());
        // For example, a viewport of 600 with sections totalling 520 gives the last column 80
        // more; when the sections are wider than the viewport, nothing changes.
        const int libre = (vista ? vista->viewport()->width() : cabecera.width()) - cabecera.length();
        if (ultima >= 0 && libre > 0)
            cabecera.resizeSection(ultima, cabecera.sectionSize(ultima) + libre);
        // hecho runs only when this fitting was not replaced.
        if (hecho)
            hecho();
    });
}

int TColumnas::anular_ajuste(QHeaderView &cabecera)
{
    // The property starts unset, so toInt() gives 0 and the first call returns 1.
    const int vez = cabecera.property(kVezAjuste).toInt() + 1;
    cabecera.setProperty(kVezAjuste, vez);
    return vez;
}

void TColumnas::guardar_columnas(IniFile &ini, const QHeaderView &cabecera, const QString &seccion,
                                 const std::function<int(int)> &marca)
{
    DisposicionColumnas d;
    for (int i = 0; i < cabecera.count(); ++i) {
        // Hidden columns are saved with width 0.
        d.anchos.append(cabecera.isSectionHidden(i) ? 0 : cabecera.sectionSize(i));
        if (marca)
            d.marcas.append(marca(i));
    }
    Columnas::guardar(ini, seccion, d);
}

void TColumnas::leer_columnas_contenido()
{
    const QString seccion = Columnas::seccion_contenido(m_lista.modo());
    if (seccion.isEmpty())
        return;
    const IniFile ini(Paths::configIni());
    const DisposicionColumnas d = Columnas::leer(ini, seccion, m_lista.columnas(), true);
    // With no stored widths, the marks go to the model and the list is fitted; otherwise
    // poner_disposicion applies widths and marks together.
    if (d.sin_anchos) {
        m_lista.modelo()->poner_marcas(d.marcas);
        m_lista.ajustar_columnas();
        return;
    }
    m_lista.poner_disposicion(d);
}

void TColumnas::guardar_columnas_contenido()
{
    const QString seccion = Columnas::seccion_contenido(m_lista.modo());
    if (seccion.isEmpty())
        return;
    IniFile ini(Paths::configIni());
    Columnas::guardar(ini, seccion, m_lista.disposicion());
}

void TColumnas::leer_cabecera_supervision()
{
    if (!m_rejilla)
        return;
    const IniFile ini(Paths::configIni());
    TModeloPuestos *modelo = m_rejilla->modelo();
    QHeaderView &cabecera = *m_rejilla->cabecera();
    // The marks are applied even when no widths are stored.
    const DisposicionColumnas d = Columnas::leer(ini, kCabeceraSupervision, cabecera.count(), true);
    for (qsizetype i = 0; i < d.marcas.size(); ++i)
        modelo->poner_marca(int(i), d.marcas.at(i));
    if (d.sin_anchos) {
        ajustar_cabecera_supervision_luego();
        return;
    }
    anular_ajuste(cabecera);
    // Only as many widths are copied as anchos_cabecera holds; any extra widths are ignored.
    for (qsizetype i = 0; i < d.anchos.size() && size_t(i) < m_rejilla->anchos_cabecera.size(); ++i)
        m_rejilla->anchos_cabecera[size_t(i)] = d.anchos.at(i);
    m_rejilla->aplicar_anchos_cabecera();
}

void TColumnas::ajustar_cabecera_supervision_luego()
{
    // The counter is incremented at once, cancelling pending fittings before the new one is
    // queued.
    const int vez = anular_ajuste(*m_rejilla->cabecera());
    // Once the rows and the mark of the node being shown are there.
    QTimer::singleShot(0, m_rejilla, [this, vez] {
        if (m_rejilla->cabecera()->property(kVezAjuste).toInt() == vez)
            ajustar_cabecera_supervision();
    });
}

void TColumnas::ajustar_cabecera_supervision()
{
    TRejillaSupervision *rejilla = m_rejilla;
    // Once fitted, the section sizes are copied into anchos_cabecera, so the widths held follow
    // what was fitted.
    ajustar_columnas(*rejilla->cabecera(), [rejilla] {
        const QHeaderView *cabecera = rejilla->cabecera();
        for (int i = 0; i < cabecera->count() && size_t(i) < rejilla->anchos_cabecera.size(); ++i)
            rejilla->anchos_cabecera[size_t(i)] = cabecera->sectionSize(i);
    });
}

void TColumnas::guardar_cabecera_supervision()
{
    if (!m_rejilla)
        return;
    // The header is set from the held widths first, so what is shown and what is saved agree.
    m_rejilla->aplicar_anchos_cabecera();
    IniFile ini(Paths::configIni());
    TModeloPuestos *modelo = m_rejilla->modelo();
    DisposicionColumnas d;
    for (int i = 0; i < m_rejilla->cabecera()->count(); ++i) {
        // Sections beyond the held widths are saved at their current size.
        d.anchos.append(size_t(i) < m_rejilla->anchos_cabecera.size() ? m_rejilla->anchos_cabecera[size_t(i)]
                                                                       : m_rejilla->cabecera()->sectionSize(i));
        d.marcas.append(modelo->marca(i));
    }
    Columnas::guardar(ini, kCabeceraSupervision, d);
}

void TColumnas::leer_columnas_cuentas()
{
    if (!m_grid)
        return;
    const IniFile ini(Paths::configIni());
    leer_columnas(ini, *m_grid->horizontalHeader(), kGridCuentas, {}, true);
}

void TColumnas::guardar_columnas_cuentas()
{
    if (!m_grid)
        return;
    IniFile ini(Paths::configIni());
    guardar_columnas(ini, *m_grid->horizontalHeader(), kGridCuentas, {});
}

void TColumnas::predeterminadas(QTreeWidget *arbol_supervision, QWidget *mensajes)
{
    // No widths are kept: each view fits its columns to what it shows, now or when it is shown.
    {
        // This block ends the life of this IniFile before the later ones in this method are
        // created.
        IniFile ini(Paths::configIni());
        Escritorio::guardar_columnas_predeterminadas(ini);
    }
    m_lista.ajustar_columnas();
    if (m_rejilla) {
        QHeaderView *cabecera = m_rejilla->cabecera();
        // The marks on columns 2 and 3 are then cleared.
        cabecera->setMinimumSectionSize(3);
        m_rejilla->modelo()->poner_marca(2, -1);
        m_rejilla->modelo()->poner_marca(3, -1);
        // With the grid shown, selecting the first node shows it again; when that node is already
        // current, a click on column 2 sorts it anew.
        if (m_rejilla->vista()->isVisible()) {
            const QTreeWidgetItem *actual = arbol_supervision->currentItem();
            if (arbol_supervision->topLevelItemCount() > 0 && actual != arbol_supervision->topLevelItem(0))
                arbol_supervision->setCurrentItem(arbol_supervision->topLevelItem(0));
            else
                m_rejilla->JvContenidoHeaderStringGridSectionClick(2);
        }
        // Order matters: the fitting is queued, the current widths and marks are saved, and then
        // the widths are removed, so the next read finds sin_anchos and fits while the marks stay.
        ajustar_cabecera_supervision_luego();
        guardar_cabecera_supervision();
        IniFile ini(Paths::configIni());
        Columnas::olvidar_anchos(ini, kCabeceraSupervision);
    }
    if (m_grid) {
        ajustar_columnas(*m_grid->horizontalHeader());
        IniFile ini(Paths::configIni());
        Columnas::olvidar_anchos(ini, kGridCuentas);
    }
    if (mensajes) {
        if (auto *chat = mensajes->findChild<QTreeView *>(QStringLiteral("JvListViewMensajes"))) {
            // The conversation list gets fixed widths for its first two columns instead of being
            // fitted.
            chat->header()->resizeSection(0, 120);
            chat->header()->resizeSection(1, 100);
        }
    }
}
