/*
 * Runs the navigation pane: four tool box pages, each holding a tree whose nodes choose what the
 * content area, the supervision grid and the action bars show. preparar must run after the data,
 * station list and supervision view are set; it builds the roots and loads the groups, and only
 * then attaches the tree and page handlers, so its own selections trigger none of them. A page
 * change first saves the column layout of the view being left, then resets the new page's tree to
 * its first root and calls that tree's change handler directly. Group nodes store their group id,
 * roots store 0, and the stations tree takes stations dropped from other item views.
 */
#include "Navegacion.h"
#include "Latin1.h"
#include "NodosArbol.h"

#include "Columnas.h"
#include "Iconos.h"

#include "AccionesVentana.h"
#include "Contenido.h"
#include "LanguageFile.h"
#include "ListaPuestos.h"
#include "RegistroAcciones.h"
#include "RejillaSupervision.h"
#include "Uclient.h"
#include "Umdatos.h"
#include "VistaContenido.h"
#include "VistaSupervision.h"

#include <QDropEvent>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using namespace NodosArbol;

// Only roots carry it; group nodes lack it, so aplicar_textos retranslates the roots and leaves
// group names as they are.
constexpr int kClave = Qt::UserRole + 1;   // a root's language key

// "MovCuentas": a top-level node of the supervision tree that is not the first.
bool es_movimientos(const QTreeWidgetItem *nodo)
{
    // Meant for the supervision tree, whose roots are the groups root (0) and the movements root
    // (1). A null node or any child node is not movements, so a group under the first root counts
    // as stations.
    return nodo && !nodo->parent() && nodo->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(nodo)) > 0;
}

} // namespace

TNavegacion::TNavegacion(const LanguageFile &traductor, TContenido &contenido, TAccionesVentana &acciones,
                         TRegistroAcciones &registro, QWidget *parent)
    : QToolBox(parent), m_traductor(traductor), m_contenido(contenido), m_acciones(acciones), m_registro(registro)
{
    setObjectName(L("JvNavegacion"));
    setMinimumWidth(100);
    // Page i holds tree i, so one Pagina value indexes both the tool box and m_arboles.
    for (int i = 0; i < 4; ++i) {
        auto *arbol = new QTreeWidget;
        arbol->setObjectName(QStringLiteral("JvNavegacionTreeView%1").arg(i));
        arbol->setHeaderHidden(true);
        arbol->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_arboles[size_t(i)] = arbol;
        auto *pagina = new QWidget(this);
        pagina->setObjectName(QStringLiteral("JvNavegacionPage%1").arg(i));
        auto *capa = new QVBoxLayout(pagina);
        capa->setContentsMargins(0, 0, 0, 0);
        capa->addWidget(arbol);
        // Only the stations page gets the group creation link under its tree.
        if (i == 0) {
            auto *creacion = new QWidget(pagina);
            creacion->setObjectName(L("JvCreacionGrupo"));
            auto *capaCreacion = new QVBoxLayout(creacion);
            m_crearGrupo = new QLabel(creacion);
            m_crearGrupo->setObjectName(L("JvLabelCrearGrupo"));
            m_crearGrupo->setStyleSheet(L("QLabel:enabled { color: blue; text-decoration: underline; }"));
            m_crearGrupo->setCursor(Qt::PointingHandCursor);
            m_crearGrupo->installEventFilter(this);
            capaCreacion->addWidget(m_crearGrupo);
            capa->addWidget(creacion);
        }
        addItem(pagina, TIconos::principal().icono(TIconos::Panel, i), QString());
    }
    // Drops are watched on the viewport, where drag and drop events arrive; eventFilter decides
    // what is accepted.
    m_arboles[0]->setAcceptDrops(true);
    m_arboles[0]->viewport()->installEventFilter(this);
    connect(m_contenido.lista(), &TVistaContenido::seleccionCambiada, this, &TNavegacion::JvContenidoListViewSelectItem);
    ajustar_crear_grupo();
    aplicar_textos();
}

void TNavegacion::setSala(TListaPuestos *lista, TVistaSupervision *supervision)
{
    m_lista = lista;
    m_supervision = supervision;
}

void TNavegacion::aplicar_textos()
{
    for (int i = 0; i < count(); ++i)
        setItemText(i, m_traductor.text(QStringLiteral("JvNavegacionPage%1").arg(i)));
    m_crearGrupo->setText(m_traductor.text(L("JvLabelCrearGrupo")));
    for (QTreeWidget *arbol : m_arboles) {
        for (int i = 0; i < arbol->topLevelItemCount(); ++i) {
            QTreeWidgetItem *raiz = arbol->topLevelItem(i);
            const QString clave = raiz->data(0, kClave).toString();
            if (!clave.isEmpty())
                raiz->setText(0, m_traductor.text(clave));
        }
    }
}

void TNavegacion::preparar()
{
    m_contenido.lista()->mostrar(ModoContenido::Ninguno, false, {}, false, {});
    // The roots of the four trees, each with the language key of its text.
    const QList<QList<QString>> raices = {
        {L("TodosLosGrupos")},
        {L("TodosLosGrupos"), L("MovCuentas")},
        {L("Parametros"), L("Operadores"), L("Cuentas")},
        {L("TodosLosInformes")},
    };
    // Node pictures of the small navigation list.
    const QList<QList<int>> imagenes = {{19}, {12, 14}, {15, 16, 17}, {18}};
    for (size_t i = 0; i < m_arboles.size(); ++i) {
        // A tree that already has roots is skipped, so a second call adds no duplicate roots.
        if (m_arboles[i]->topLevelItemCount() > 0)
            continue;
        qsizetype k = 0;
        // Each root takes its picture from imagenes at the same position k, so both lists must
        // keep the same shape.
        for (const QString &clave : raices.at(qsizetype(i))) {
            auto *nodo = new QTreeWidgetItem(m_arboles[i], {m_traductor.text(clave)});
            nodo->setData(0, kId, 0);
            nodo->setData(0, kClave, clave);
            nodo->setIcon(0, TIconos::principal().icono(TIconos::PanelSmall, imagenes.at(qsizetype(i)).at(k++)));
        }
    }
    // Slot 0 is the root's selection, matching its absolute index 0; recargar_grupos_supervision
    // then adds one slot per group.
    if (m_supervision)
        m_supervision->rejilla().selecciones.append(TFilas_seleccionadas{0, {}});
    recargar_grupos_supervision();
    // Selected before the handlers below are connected, so this selection shows nothing; the Si
    // flag makes the first real supervision display build its action bar.
    m_arboles[1]->setCurrentItem(m_arboles[1]->topLevelItem(0));
    m_reconstruir[1] = Reconstruir::Si;
    connect(m_arboles[0], &QTreeWidget::currentItemChanged, this, [this] { JvNavegacionTreeView0Change(); });
    connect(m_arboles[1], &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *actual, QTreeWidgetItem *previo) {
                JvNavegacionTreeView1Changing(previo, actual);
                JvNavegacionTreeView1Change();
            });
    connect(m_arboles[2], &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *actual, QTreeWidgetItem *previo) {
                JvNavegacionTreeView2Changing(previo, actual);
                JvNavegacionTreeView2Change();
            });
    connect(m_arboles[3], &QTreeWidget::currentItemChanged, this, [this] { JvNavegacionTreeView3Change(); });
    // Connected only afterwards, so this page change calls no handler; m_pagina keeps the page
    // because currentChanged passes only the new one.
    setCurrentIndex(int(Pagina::Supervision));
    m_pagina = currentIndex();
    connect(this, &QToolBox::currentChanged, this, [this](int pagina) {
        JvNavegacionChanging(m_pagina, pagina);
        m_pagina = pagina;
        JvNavegacionChange(pagina);
    });
}

QString TNavegacion::grupo_supervision() const
{
    const QTreeWidgetItem *nodo = m_arboles[1]->currentItem();
    // A root, no selection or no data source gives an empty name.
    return es_grupo(nodo) && m_datos ? m_datos->nombre_grupo(nodo->data(0, kId).toInt()) : QString();
}

void TNavegacion::ir_a(Pagina pagina)
{
    // The page change runs JvNavegacionChange through currentChanged once preparar has connected
    // it.
    setCurrentIndex(int(pagina));
    m_arboles[size_t(pagina)]->setFocus();
}

void TNavegacion::cargar_grupos_arbol(QTreeWidgetItem *raiz, bool supervision)
{
    // Old group nodes are deleted before reloading; without data the root stays empty with id 0.
    qDeleteAll(raiz->takeChildren());
    raiz->setData(0, kId, 0);
    if (!m_datos)
        return;
    for (const TDatos::Elemento &g : m_datos->grupos_vista()) {
        auto *nodo = new QTreeWidgetItem(raiz, {g.nombre});
        nodo->setData(0, kId, g.id);
        nodo->setIcon(0, TIconos::principal().icono(TIconos::PanelSmall, supervision ? 13 : 20));
        // Example: root at absolute index 0 and three groups at 1, 2 and 3; with only slot 0
        // present, slots 1, 2 and 3 are appended, each carrying its own index. Slots are never
        // removed, so a shorter reload keeps the old ones.
        if (supervision && m_supervision) {
            QList<TFilas_seleccionadas> &selecciones = m_supervision->rejilla().selecciones;
            const int indice = indice_absoluto(nodo);
            while (selecciones.size() <= indice)
                selecciones.append(TFilas_seleccionadas{qint32(selecciones.size()), {}});
        }
    }
    raiz->setExpanded(true);
}

int TNavegacion::indice_absoluto(QTreeWidgetItem *nodo) const
{
    int indice = 0;
    // Counts nodes in preorder over the whole tree, collapsed ones included; a node not found
    // gives -1.
    for (QTreeWidgetItemIterator it(nodo->treeWidget()); *it; ++it, ++indice) {
        if (*it == nodo)
            return indice;
    }
    return -1;
}

void TNavegacion::recargar_grupos_equipos()
{
    if (QTreeWidgetItem *raiz = m_arboles[0]->topLevelItem(0))
        cargar_grupos_arbol(raiz, false);
}

void TNavegacion::recargar_grupos_supervision()
{
    if (QTreeWidgetItem *raiz = m_arboles[1]->topLevelItem(0))
        cargar_grupos_arbol(raiz, true);
}

void TNavegacion::rotular_administracion()
{
    static const char *claves[] = {"Parametros", "Operadores", "Cuentas"};
    // At most the three known roots are relabelled, fewer if the tree has fewer.
    for (int i = 0; i < m_arboles[2]->topLevelItemCount() && i < 3; ++i)
        m_arboles[2]->topLevelItem(i)->setText(0, m_traductor.text(L(claves[i])));
}

void TNavegacion::rotular_informes()
{
    if (QTreeWidgetItem *raiz = m_arboles[3]->topLevelItem(0))
        raiz->setText(0, m_traductor.text(L("TodosLosInformes")));
}

bool TNavegacion::JvNavegacionChanging(int desde, int hacia)
{
    // Without column layouts, or when the page stays, nothing is saved or read.
    if (!m_columnas || desde == hacia)
        return true;
    switch (static_cast<Pagina>(desde)) {
    case Pagina::Equipos:
    case Pagina::Informes:
        m_columnas->guardar_columnas_contenido();
        break;
    case Pagina::Supervision:
        // The supervision page shows the content list on the movements node and the grid
        // elsewhere, so the layout saved follows the selected node.
        if (es_movimientos(m_arboles[1]->currentItem()))
            m_columnas->guardar_columnas_contenido();
        else
            m_columnas->guardar_cabecera_supervision();
        break;
    case Pagina::Administracion:
        // With no node selected nothing is saved; root 2 is the accounts view, which has its own
        // columns.
        if (m_arboles[2]->currentItem()) {
            if (m_arboles[2]->indexOfTopLevelItem(m_arboles[2]->currentItem()) == 2)
                m_columnas->guardar_columnas_cuentas();
            else
                m_columnas->guardar_columnas_contenido();
        }
        break;
    }
    // Reading the grid header fits because JvNavegacionChange resets the new page to its first
    // root, which shows the grid.
    if (static_cast<Pagina>(hacia) == Pagina::Supervision)
        m_columnas->leer_cabecera_supervision();
    return true;
}

void TNavegacion::JvNavegacionChange(int pagina)
{
    const auto p = static_cast<Pagina>(pagina);
    m_contenido.mostrar_panel(p == Pagina::Supervision ? TContenido::Panel::Rejilla : TContenido::Panel::Lista);
    QTreeWidget *arbol = m_arboles[size_t(pagina)];
    switch (p) {
    case Pagina::Equipos: recargar_grupos_equipos(); ajustar_crear_grupo(); break;
    case Pagina::Supervision: recargar_grupos_supervision(); break;
    case Pagina::Administracion: rotular_administracion(); break;
    case Pagina::Informes: rotular_informes(); break;
    }
    // The page's tree handler called below will rebuild its action bar.
    m_reconstruir[size_t(pagina)] = Reconstruir::Si;
    if (arbol->topLevelItemCount() > 0) {
        // Blocked so that the Changing handlers, which save columns, do not run for this reset;
        // the Change handler is called directly instead.
        const QSignalBlocker bloqueo(arbol);
        arbol->setCurrentItem(arbol->topLevelItem(0));
    }
    switch (p) {
    case Pagina::Equipos: JvNavegacionTreeView0Change(); break;
    case Pagina::Supervision: JvNavegacionTreeView1Change(); break;
    case Pagina::Administracion: JvNavegacionTreeView2Change(); break;
    case Pagina::Informes: JvNavegacionTreeView3Change(); break;
    }
    // On supervision the tree handler manages the status panels itself.
    if (p != Pagina::Supervision)
        emit limpiarEstado();
}

void TNavegacion::JvNavegacionTreeView0Change()
{
    QTreeWidgetItem *nodo = m_arboles[0]->currentItem();
    if (!nodo)
        return;
    // A group lists its own stations; the root passes -1 and an empty name.
    m_contenido.mostrar_puestos(es_grupo(nodo) ? nodo->data(0, kId).toInt() : -1,
                                es_grupo(nodo) ? nodo->text(0) : QString());
    // The action bar is built only for the first node after entering the page; later nodes only
    // update the actions' states.
    if (m_reconstruir[0] == Reconstruir::Si)
        m_acciones.acciones_puestos();
    m_reconstruir[0] = Reconstruir::No;
    estado_acciones_equipos();
}

void TNavegacion::estado_acciones_equipos()
{
    m_acciones.estado_acciones_equipos(m_contenido.lista()->count() > 0, es_grupo(m_arboles[0]->currentItem()));
}

bool TNavegacion::JvNavegacionTreeView1Changing(QTreeWidgetItem *desde, QTreeWidgetItem *hacia)
{
    // Back from the movements to the stations: the bars are built again.
    m_reconstruir[1] = es_movimientos(desde) && hacia && !es_movimientos(hacia) ? Reconstruir::Si : Reconstruir::No;
    // Without a previous or next node nothing is saved, and moving between grid nodes keeps the
    // grid and its header.
    if (m_columnas && desde && hacia) {
        if (es_movimientos(desde) && !es_movimientos(hacia)) {
            m_columnas->guardar_columnas_contenido();
            m_columnas->leer_cabecera_supervision();
        } else if (!es_movimientos(desde) && es_movimientos(hacia)) {
            m_columnas->guardar_cabecera_supervision();
        }
    }
    return true;
}

void TNavegacion::JvNavegacionTreeView1Change()
{
    QTreeWidgetItem *nodo = m_arboles[1]->currentItem();
    if (!nodo)
        return;
    if (es_movimientos(nodo)) {
        m_contenido.mostrar_panel(TContenido::Panel::Lista);
        m_contenido.mostrar_movimientos();
        m_acciones.acciones_movimientos();
        estado_acciones_movimientos();
        emit limpiarEstado();
        return;
    }
    m_contenido.mostrar_panel(TContenido::Panel::Rejilla);
    if (m_supervision) {
        // Marked as rebuilding while mostrar refills the grid and the actions are updated; the
        // absolute index picks the node's selection slot made by cargar_grupos_arbol.
        m_supervision->rejilla().tag = EstadoRejilla::Reconstruyendo;
        m_supervision->mostrar(indice_absoluto(nodo), nodo->data(0, kId).toInt(),
                               es_grupo(nodo) ? nodo->text(0) : QString());
    }
    m_contenido.setCabecera(L("Puestos"));
    if (m_reconstruir[1] == Reconstruir::Si)
        m_acciones.acciones_supervision();
    m_reconstruir[1] = Reconstruir::No;
    if (m_supervision) {
        m_supervision->actualizar_acciones();
        m_supervision->rejilla().tag = EstadoRejilla::Normal;
    }
}

bool TNavegacion::JvNavegacionTreeView2Changing(QTreeWidgetItem *desde, QTreeWidgetItem *hacia)
{
    // No save without layouts, on a first selection, or when the node stays.
    if (!m_columnas || !desde || desde == hacia)
        return true;
    const int previo = m_arboles[2]->indexOfTopLevelItem(desde);
    // previo is the root index of the node left: 2 is accounts, and -1 (not a root) saves nothing.
    if (previo == 2)
        m_columnas->guardar_columnas_cuentas();
    else if (previo >= 0)
        m_columnas->guardar_columnas_contenido();
    // True only when entering accounts from another root; JvNavegacionTreeView2Change reads the
    // accounts columns once and clears it. A page reset selects with signals blocked, so this flag
    // is not set then.
    m_leer_cuentas = hacia && previo != 2 && m_arboles[2]->indexOfTopLevelItem(hacia) == 2;
    return true;
}

void TNavegacion::JvNavegacionTreeView2Change()
{
    QTreeWidgetItem *nodo = m_arboles[2]->currentItem();
    if (!nodo)
        return;
    // Any root past the second, the accounts one, falls to default.
    switch (m_arboles[2]->indexOfTopLevelItem(nodo)) {
    case 0:
        m_contenido.mostrar_panel(TContenido::Panel::Lista);
        m_contenido.mostrar_parametros();
        m_contenido.mostrar_detalle(TipoDetalle::Ninguno);
        m_acciones.acciones_parametros();
        m_contenido.lista()->seleccionar(0);
        break;
    case 1:
        m_contenido.mostrar_panel(TContenido::Panel::Lista);
        m_contenido.mostrar_operadores();
        m_acciones.acciones_operadores();
        m_contenido.lista()->seleccionar(0);
        break;
    default:
        m_contenido.mostrar_panel(TContenido::Panel::Cuentas);
        m_acciones.acciones_cuentas();
        // When the accounts are not shown, their actions still get a state, enabled by whether the
        // data holds accounts.
        if (!m_contenido.mostrar_cuentas())
            m_acciones.estado_acciones_cuentas(m_datos && m_datos->hay_cuentas(), 0);
        if (m_columnas && m_leer_cuentas)
            m_columnas->leer_columnas_cuentas();
        m_leer_cuentas = false;
        break;
    }
}

void TNavegacion::JvNavegacionTreeView3Change()
{
    m_contenido.mostrar_informes();
    // Same once-per-entry action bar rule as the stations tree; the first report is selected every
    // time.
    if (m_reconstruir[3] == Reconstruir::Si)
        m_acciones.acciones_informes();
    m_reconstruir[3] = Reconstruir::No;
    m_contenido.lista()->seleccionar(0);
}

void TNavegacion::JvContenidoListViewSelectItem()
{
    // Selections in other list modes leave the movement actions as they are.
    if (m_contenido.lista()->modo() == ModoContenido::Movimientos)
        estado_acciones_movimientos();
}

void TNavegacion::estado_acciones_movimientos()
{
    const TVistaContenido *lista = m_contenido.lista();
    // The third flag is true only when the data's "inf" option reads as a nonzero number.
    m_acciones.estado_acciones_movimientos(lista->seleccionado() >= 0, lista->count() > 0,
                                           m_datos && m_datos->opcion(L("inf")).toInt() != 0);
}

void TNavegacion::ajustar_crear_grupo()
{
    // The link opens the group creation when there is one.
    m_crearGrupo->setEnabled(m_registro.registrada(L("nuevo_grupo")));
}

void TNavegacion::JvLabelCrearGrupoClick()
{
    m_registro.ejecutar(L("nuevo_grupo"));
}

bool TNavegacion::JvNavegacionTreeView0DragOver(const QObject *fuente) const
{
    // Any item view other than the stations tree itself may be the source, so dragging within this
    // tree is not accepted here.
    return qobject_cast<const QAbstractItemView *>(fuente) && fuente != m_arboles[0];
}

void TNavegacion::JvNavegacionTreeView0DragDrop(QTreeWidgetItem *nodo)
{
    const TVistaContenido *lista = m_contenido.lista();
    const int sel = lista->seleccionado();
    // The station is the content list's selected row, not the drag's data; nothing happens without
    // a target node, a selected row, data or a station list.
    if (!nodo || sel < 0 || !m_datos || !m_lista)
        return;
    // Moving a station is a change of the station like any other: it needs its right.
    if (m_permisoPuestos && !m_permisoPuestos())
        return;
    // The row's trimmed text is read as the station number; a group node gives its id, the root
    // gives 0.
    const qint32 numero = lista->texto(sel).trimmed().toInt();
    const qint32 grupo = nodo->data(0, kId).toInt();
    const QString nombre = m_datos->nombre_grupo(grupo);
    QString fallo;
    {
        // The station list stays locked while the station is found, its group changed and its kept
        // group name updated; the lock ends with this block.
        auto bloqueo = m_lista->bloquear();
        TTareaCliente *p = m_lista->buscar(numero);
        if (!p)
            return;
        // Only a successful change updates the name kept in the station; on failure the data
        // source's last error is kept.
        if (m_datos->cambiar_grupo_puesto(numero, grupo))
            p->grupo_nombre = nombre;
        else
            fallo = m_datos->ultimoError();
    }
    // Emitted only after the lock above is released.
    if (!fallo.isEmpty()) {
        emit error(fallo);
        return;
    }
    // Selecting the target refreshes the list; the direct call also refreshes it when the target
    // was already selected and no change signal comes.
    m_arboles[0]->setCurrentItem(nodo);
    JvNavegacionTreeView0Change();
}

bool TNavegacion::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_crearGrupo && event->type() == QEvent::MouseButtonRelease) {
        if (m_crearGrupo->isEnabled())
            JvLabelCrearGrupoClick();
        // Releases on the link are always consumed; a disabled link does nothing.
        return true;
    }
    if (watched == m_arboles[0]->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *e = static_cast<QDropEvent *>(event);
            // Accepted drags are consumed; others go on to the tree's own handling.
            if (JvNavegacionTreeView0DragOver(e->source())) {
                e->acceptProposedAction();
                return true;
            }
        }
        if (event->type() == QEvent::Drop) {
            auto *e = static_cast<QDropEvent *>(event);
            // The filter watches the viewport, so the position is already in the coordinates
            // itemAt expects; a drop off any node gives null and changes nothing, yet is still
            // accepted.
            JvNavegacionTreeView0DragDrop(m_arboles[0]->itemAt(e->position().toPoint()));
            e->acceptProposedAction();
            return true;
        }
    }
    return QToolBox::eventFilter(watched, event);
}
