/*
 * Shows the print monitor as a tool window: a tree with one node per printer holding its queued
 * (held) jobs, then a printed-jobs group node, beside an action panel whose visible bar and
 * enabled actions follow the selected node. A TMonitorImpresion supplies the data; its `cambiado`
 * signal rebuilds the whole tree, while `agregado`, `pasado_a_impresos`, `quitado` and the
 * emptying signals patch single nodes. `m_nodos` maps each shown job to its tree item and is the
 * shared record of which jobs are still live. `setMonitor` must come before `cargar_impresoras`,
 * and `registrar` builds the panel and menu. Action handlers ask for confirmation, then check the
 * job is still live before acting.
 */
#include "UMonitor.h"

#include "Clock.h"
#include "MessageBox.h"
#include "MonitorImpresion.h"
#include "PanelAcciones.h"
#include "RegistroAcciones.h"
#include "Report.h"
#include "ReportPrint.h"
#include "ResumenMonitor.h"
#include "TablasAcciones.h"
#include "TecladoPrincipal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using ReglasAcciones::NodoMonitor;

namespace {

// Index 0 is used for printer nodes, 1 for held jobs, 2 for the printed group and 3 for printed
// jobs; any index outside 0..3 reads past the array.
QIcon imagen(int indice)
{
    static const QStyle::StandardPixmap p[] = {QStyle::SP_DriveNetIcon, QStyle::SP_FileIcon,
                                              QStyle::SP_DirClosedIcon, QStyle::SP_DialogApplyButton};
    return qApp->style()->standardIcon(p[indice]);
}

// Printer and group nodes store 0 in kRolTrabajo, so they yield null, as does a null item.
TTrabajo *trabajo_de(const QTreeWidgetItem *i)
{
    return i ? reinterpret_cast<TTrabajo *>(i->data(0, TFrmMonitor::kRolTrabajo).value<quintptr>()) : nullptr;
}

NodoMonitor nodo_de(const QTreeWidgetItem *i)
{
    return i ? NodoMonitor(i->data(0, TFrmMonitor::kRolNodo).toInt()) : NodoMonitor::Ninguno;
}

} // namespace

TFrmMonitor::TFrmMonitor(TRegistroAcciones &registro, QWidget *parent)
    : QWidget(parent, Qt::Tool), m_idioma(QStringLiteral("FrmMonitor")), m_registro(registro)
{
    setObjectName(QStringLiteral("FrmMonitor"));
    setWindowTitle(t("Caption"));
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    auto *division = new QSplitter(Qt::Horizontal, this);
    division->setChildrenCollapsible(false);
    capa->addWidget(division);

    // Left side of the splitter; stretch factor 1 gives it all extra width, while the action panel
    // keeps its size.
    JvMonitorTreeView = new QTreeWidget(division);
    JvMonitorTreeView->setObjectName(QStringLiteral("JvMonitorTreeView"));
    JvMonitorTreeView->setColumnCount(1);
    JvMonitorTreeView->setHeaderLabel(t("Caption"));
    JvMonitorTreeView->setIndentation(20);
    JvMonitorTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    JvMonitorTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    JvMonitorTreeView->setMinimumSize(50, 50);
    JvMonitorTreeView->setStyleSheet(QStringLiteral("QTreeView::item { height: 20px; }"));
    // Lets eventFilter recolour the header when the tree gains or loses focus.
    JvMonitorTreeView->installEventFilter(this);
    colorear_cabecera(false);

    JvAccionesMonitor = new TPanelAcciones(registro, division);
    JvAccionesMonitor->setObjectName(QStringLiteral("JvAccionesMonitor"));
    JvAccionesMonitor->setMinimumWidth(50);
    JvMonitorPopupMenu = new QMenu(this);
    JvMonitorPopupMenu->setObjectName(QStringLiteral("JvMonitorPopupMenu"));
    division->setStretchFactor(0, 1);
    division->setStretchFactor(1, 0);
    division->setSizes({440, 200});

    connect(JvMonitorTreeView, &QTreeWidget::currentItemChanged, this, [this] { actualizar_acciones(); });
    // Right-click first moves the selection to the item under the cursor, so the popup's actions
    // apply to it; a click on empty space keeps the old selection.
    connect(JvMonitorTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (QTreeWidgetItem *i = JvMonitorTreeView->itemAt(p))
            JvMonitorTreeView->setCurrentItem(i);
        JvMonitorPopupMenu->popup(JvMonitorTreeView->viewport()->mapToGlobal(p));
    });
    resize(640, 220);
    // With no monitor yet this shows the "MonitorNoIniciado" placeholder and an empty printed
    // group.
    redibujar();
}

TFrmMonitor::~TFrmMonitor() = default;

QString TFrmMonitor::t(const char *clave) const
{
    return m_idioma.text(QLatin1String(clave));
}

// Takes ownership; the previous monitor, and with it its connections, is destroyed, and a null
// argument leaves the form unconnected.
void TFrmMonitor::setMonitor(std::unique_ptr<TMonitorImpresion> monitor)
{
    m_monitor = std::move(monitor);
    if (!m_monitor)
        return;
    connect(m_monitor.get(), &TMonitorImpresion::cambiado, this, &TFrmMonitor::redibujar);
    connect(m_monitor.get(), &TMonitorImpresion::agregado, this, &TFrmMonitor::agregado);
    connect(m_monitor.get(), &TMonitorImpresion::pasado_a_impresos, this, &TFrmMonitor::pasado_a_impresos);
    connect(m_monitor.get(), &TMonitorImpresion::quitado, this, &TFrmMonitor::quitado);
    connect(m_monitor.get(), &TMonitorImpresion::impresora_vaciada, this,
            [this](const QString &impresora) { vaciar(m_nodos_impresora.value(impresora)); });
    connect(m_monitor.get(), &TMonitorImpresion::impresos_vaciados, this, [this] { vaciar(m_nodo_impresos); });
    // A failure is shown once, after the step that met it.
    connect(m_monitor.get(), &TMonitorImpresion::error, this, [this](const QString &texto) {
        MessageBox::show(this, t("Atencion"), texto, MessageBox::Icon::Error);
    });
    // The monitor calls back into this form when a job needs its summary page printed.
    m_monitor->imprimir_resumen = [this](const TTrabajo &trabajo, QString *error) {
        return imprimir_resumen(trabajo, error);
    };
}

void TFrmMonitor::registrar(TRegistroAcciones &r)
{
    r.registrar(QStringLiteral("ImprimirTrabajoClick"), [this] { ImprimirTrabajoClick(); });
    r.registrar(QStringLiteral("ImprimirConResumenClick"), [this] { ImprimirConResumenClick(); });
    r.registrar(QStringLiteral("CancelarTrabajoClick"), [this] { CancelarTrabajoClick(); });
    r.registrar(QStringLiteral("CancelarTodosLosTrabajosClick"), [this] { CancelarTodosLosTrabajosClick(); });
    r.registrar(QStringLiteral("IntentarReimprimirClick"), [this] { IntentarReimprimirClick(); });
    r.registrar(QStringLiteral("EliminarTrabajoClick"), [this] { EliminarTrabajoClick(); });
    r.registrar(QStringLiteral("EliminarTodosLosTrabajosClick"), [this] { EliminarTodosLosTrabajosClick(); });
    // The action panel and popup menu are built here, after the handlers exist; until then the
    // panel has no bars.
    cambiar_idioma(0);
}

void TFrmMonitor::cargar_impresoras(bool primera)
{
    if (!m_monitor)
        return;
    QString error;
    if (!m_monitor->cargar_impresoras(&error))
        MessageBox::show(this, t("Atencion"), error, MessageBox::Icon::Error);
    // The tree always has at least one top-level item, so the first printer, or the placeholder,
    // gets selected.
    if (primera && JvMonitorTreeView->topLevelItemCount() > 0)
        JvMonitorTreeView->setCurrentItem(JvMonitorTreeView->topLevelItem(0));
}

void TFrmMonitor::cambiar_idioma(int)
{
    setWindowTitle(t("Caption"));
    JvMonitorTreeView->setHeaderLabel(t("Caption"));
    JvAccionesMonitor->construir(
        TablasAcciones::monitor(), [this](const QString &clave) { return m_idioma.text(clave); },
        [](int) { return QIcon(); }, JvMonitorPopupMenu);
    // Forces the next actualizar_acciones to see a bar change and set visibility on the freshly
    // built bars, unless barra_monitor returns -2.
    m_barra = -2;
    redibujar();
}

// The item is returned unparented, and the job's entry in `m_nodos` is overwritten, so callers
// must drop any older item first. Only held jobs carry their printer name, which "cancel all"
// reads.
QTreeWidgetItem *TFrmMonitor::nodo_trabajo(TTrabajo *tr)
{
    const bool impreso = tr->impreso;
    const int img = impreso ? 3 : 1;
    auto *i = new QTreeWidgetItem(QStringList{TMonitorImpresion::texto_trabajo(*tr, m_idioma)});
    i->setData(0, kRolNodo, int(impreso ? NodoMonitor::Impreso : NodoMonitor::Retenido));
    i->setData(0, kRolImagen, img);
    i->setData(0, kRolTrabajo, QVariant::fromValue(quintptr(tr)));
    i->setIcon(0, imagen(img));
    if (!impreso)
        i->setData(0, kRolImpresora, tr->nombre_impresora);
    m_nodos.insert(tr, i);
    return i;
}

// Counts children at call time, e.g. a printer "P1" with 2 jobs reads "P1 - 2 " followed by the
// translated DocumentosEnCola text.
void TFrmMonitor::retitular(QTreeWidgetItem *padre)
{
    if (!padre)
        return;
    const QString cuantos = QString::number(padre->childCount());
    if (padre == m_nodo_impresos)
        padre->setText(0, t("TrabajosImpresos") + QStringLiteral(" - ") + cuantos);
    else
        padre->setText(0, padre->data(0, kRolImpresora).toString() + QStringLiteral(" - ") + cuantos
                              + QLatin1Char(' ') + t("DocumentosEnCola"));
}

void TFrmMonitor::redibujar()
{
    // The selection stays on its job, printer or group when it is still there.
    const QTreeWidgetItem *antes = JvMonitorTreeView->currentItem();
    const NodoMonitor tipo_antes = nodo_de(antes);
    TTrabajo *trabajo_antes = trabajo_de(antes);
    const QString impresora_antes = antes ? antes->data(0, kRolImpresora).toString() : QString();
    QTreeWidgetItem *elegido = nullptr;

    // Blocks currentItemChanged during the rebuild; the actions are refreshed once at the end
    // instead.
    const QSignalBlocker bloqueo(JvMonitorTreeView);
    JvMonitorTreeView->clear();
    m_nodos.clear();
    m_nodos_impresora.clear();
    m_nodo_impresos = nullptr;
    const auto nodo = [](NodoMonitor n, int img, const QString &texto) {
        auto *i = new QTreeWidgetItem(QStringList{texto});
        i->setData(0, kRolNodo, int(n));
        i->setData(0, kRolImagen, img);
        i->setData(0, kRolTrabajo, QVariant::fromValue(quintptr(0)));
        i->setIcon(0, imagen(img));
        return i;
    };
    const QList<TImpresora> impresoras = m_monitor ? m_monitor->lista_impresoras() : QList<TImpresora>{};
    if (impresoras.isEmpty())
        JvMonitorTreeView->addTopLevelItem(nodo(NodoMonitor::Impresora, 0, t("MonitorNoIniciado")));
    for (const TImpresora &imp : impresoras) {
        QTreeWidgetItem *p = nodo(NodoMonitor::Impresora, 0, QString());
        p->setData(0, kRolImpresora, imp.nombre_impresora);
        JvMonitorTreeView->addTopLevelItem(p);
        m_nodos_impresora.insert(imp.nombre_impresora, p);
        if (tipo_antes == NodoMonitor::Impresora && impresora_antes == imp.nombre_impresora)
            elegido = p;
    }
    if (m_monitor) {
        for (TTrabajo *tr : m_monitor->lista_trabajos()) {
            // Printed jobs are skipped here and listed from impresos() under the group node; held
            // jobs whose printer is not listed are left out.
            if (tr->impreso)
                continue;
            if (QTreeWidgetItem *p = m_nodos_impresora.value(tr->nombre_impresora)) {
                QTreeWidgetItem *h = nodo_trabajo(tr);
                p->addChild(h);
                // A job is reselected only when it was selected in the same state, so a job that
                // moved to printed is not matched as held.
                if (tr == trabajo_antes && tipo_antes == NodoMonitor::Retenido)
                    elegido = h;
            }
        }
    }
    for (QTreeWidgetItem *p : std::as_const(m_nodos_impresora))
        retitular(p);
    m_nodo_impresos = nodo(NodoMonitor::NodoImpresos, 2, QString());
    JvMonitorTreeView->addTopLevelItem(m_nodo_impresos);
    if (!elegido && tipo_antes == NodoMonitor::NodoImpresos)
        elegido = m_nodo_impresos;
    const QList<TTrabajo *> impresos = m_monitor ? m_monitor->impresos() : QList<TTrabajo *>{};
    for (TTrabajo *tr : impresos) {
        QTreeWidgetItem *h = nodo_trabajo(tr);
        m_nodo_impresos->addChild(h);
        if (tr == trabajo_antes && tipo_antes == NodoMonitor::Impreso)
            elegido = h;
    }
    retitular(m_nodo_impresos);
    JvMonitorTreeView->expandAll();
    if (elegido)
        JvMonitorTreeView->setCurrentItem(elegido);
    actualizar_acciones();
}

void TFrmMonitor::agregado(TTrabajo *tr)
{
    // A job for an unknown printer gets no item, so it is not live for the action handlers.
    QTreeWidgetItem *p = m_nodos_impresora.value(tr->nombre_impresora);
    if (!p)
        return;
    p->addChild(nodo_trabajo(tr));
    retitular(p);
    if (p->childCount() == 1)
        p->setExpanded(true);
    // The job just added is selected.
    JvMonitorTreeView->setCurrentItem(m_nodos.value(tr));
}

void TFrmMonitor::pasado_a_impresos(TTrabajo *tr)
{
    // Removes the old mapping before nodo_trabajo maps the job to its new item; a job with no item
    // is still added to the printed group.
    QTreeWidgetItem *antes = m_nodos.take(tr);
    const bool era_actual = antes && JvMonitorTreeView->currentItem() == antes;
    QTreeWidgetItem *padre = antes ? antes->parent() : nullptr;
    // nodo_trabajo reads `tr->impreso`, so type and icon follow the job's current flag.
    QTreeWidgetItem *h = nodo_trabajo(tr);
    m_nodo_impresos->addChild(h);
    retitular(m_nodo_impresos);
    if (m_nodo_impresos->childCount() == 1)
        m_nodo_impresos->setExpanded(true);
    // A selected job stays selected in its new place.
    if (era_actual)
        JvMonitorTreeView->setCurrentItem(h);
    delete antes;
    // Runs after the delete so the count excludes the moved job; a null parent is skipped.
    retitular(padre);
}

void TFrmMonitor::quitado(TTrabajo *tr)
{
    QTreeWidgetItem *i = m_nodos.take(tr);
    // Jobs without an item are ignored.
    if (!i)
        return;
    QTreeWidgetItem *padre = i->parent();
    delete i;
    retitular(padre);
}

void TFrmMonitor::vaciar(QTreeWidgetItem *padre)
{
    // A printer name with no node arrives here as null and is ignored.
    if (!padre)
        return;
    const QList<QTreeWidgetItem *> hijos = padre->takeChildren();
    for (QTreeWidgetItem *h : hijos)
        m_nodos.remove(trabajo_de(h));
    qDeleteAll(hijos);
    retitular(padre);
    // Needed even when the current item survives: a selected parent that just lost all children
    // changes `con_trabajos`.
    actualizar_acciones();
}

NodoMonitor TFrmMonitor::nodo_seleccionado(bool *con_trabajos) const
{
    const QTreeWidgetItem *i = JvMonitorTreeView->currentItem();
    // Always false for job items, which never have children.
    if (con_trabajos)
        *con_trabajos = i && i->childCount() > 0;
    return nodo_de(i);
}

void TFrmMonitor::actualizar_acciones()
{
    bool con_trabajos = false;
    const NodoMonitor n = nodo_seleccionado(&con_trabajos);
    const int barra = ReglasAcciones::barra_monitor(n);
    // Visibility is touched only on a change; bars not yet built come back null and are skipped.
    if (barra != m_barra) {
        // Between groups both bars hide and the new group's bar shows.
        for (int i = 0; i < 2; ++i) {
            if (TBarraXP *b = JvAccionesMonitor->barra(i))
                b->setVisible(i == barra);
        }
        m_barra = barra;
    }
    JvAccionesMonitor->aplicar_regla(ReglasAcciones::monitor(n, con_trabajos));
}

// Focused headers get a solid focus colour; unfocused ones get a left-to-right gradient from
// `desde` to the unfocused colour, or a solid colour when `desde` is invalid. The chosen colour is
// also stored in the "color_cabecera" property.
void colorear_cabecera_lista(QHeaderView &cabecera, bool foco, const QColor &desde)
{
    const QColor c = foco ? TTecladoPrincipal::kColorFoco : TTecladoPrincipal::kColorSinFoco;
    const QString fondo = foco || !desde.isValid()
        ? c.name()
        : QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2)").arg(desde.name(), c.name());
    cabecera.setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; color: white; font-weight: bold; }").arg(fondo));
    cabecera.setProperty("color_cabecera", c);
}

void TFrmMonitor::colorear_cabecera(bool foco)
{
    colorear_cabecera_lista(*JvMonitorTreeView->header(), foco, palette().color(QPalette::Shadow));
}

bool TFrmMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // Only recolours; the event is never consumed.
    if (watched == JvMonitorTreeView && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        colorear_cabecera(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}

void TFrmMonitor::closeEvent(QCloseEvent *event)
{
    // Closing only hides the form, so it keeps its state and can be shown again.
    event->ignore();
    hide();
    emit cerrado();
}

// Checks after a modal question, during which monitor signals may have removed, moved or rebuilt
// items. The `&&` order tests `m_nodos` before dereferencing; the `serie` match rejects a
// different job now tracked at the same pointer, and the `impreso` match rejects a job that
// changed state.
bool TFrmMonitor::vivo(const TTrabajo *tr, quint64 serie, bool impreso) const
{
    return tr && m_nodos.contains(tr) && tr->serie == serie && tr->impreso == impreso;
}

TTrabajo *TFrmMonitor::trabajo_seleccionado(bool impreso) const
{
    const QTreeWidgetItem *i = JvMonitorTreeView->currentItem();
    if (nodo_de(i) != (impreso ? NodoMonitor::Impreso : NodoMonitor::Retenido))
        return nullptr;
    TTrabajo *tr = trabajo_de(i);
    // Also requires the selected item to be the one still mapped for the job.
    return tr && m_nodos.value(tr) == i ? tr : nullptr;
}

TTrabajo *TFrmMonitor::trabajo_confirmado(bool impreso, const char *pregunta, bool borra)
{
    TTrabajo *tr = trabajo_seleccionado(impreso);
    // `serie` is read before the question so vivo can compare it afterwards.
    const quint64 serie = tr ? tr->serie : 0;
    return tr && preguntar(pregunta, borra) && vivo(tr, serie, impreso) ? tr : nullptr;
}

bool TFrmMonitor::preguntar(const char *clave, bool borra)
{
    // Destructive questions make No the default button; others set no default.
    return MessageBox::show(this, t("Atencion"), t(clave), MessageBox::Icon::Question,
                            QMessageBox::Yes | QMessageBox::No, borra ? QMessageBox::No : QMessageBox::NoButton)
        == QMessageBox::Yes;
}

void TFrmMonitor::avisar(const char *clave)
{
    MessageBox::show(this, t("Atencion"), t(clave), MessageBox::Icon::Error);
}

void TFrmMonitor::imprimir(bool con_resumen)
{
    TTrabajo *tr = trabajo_seleccionado(false);
    if (!tr)
        return;
    const quint64 serie = tr->serie;
    using L = TMonitorImpresion::Liberacion;
    // The user is checked before asking, and each outcome other than Liberado is reported, with
    // SinPuesto and NoUsuario sharing one message.
    if (m_monitor->comprobar_usuario(tr) != L::Liberado) {
        avisar("NoUsuario");
    } else if (preguntar("ImprimirTrabajo") && vivo(tr, serie, false)) {
        switch (m_monitor->imprimir(tr, con_resumen)) {
        case L::Liberado: break;
        case L::NoCredito: avisar("NoCreditoImpresion"); break;
        case L::SinPuesto:
        case L::NoUsuario: avisar("NoUsuario"); break;
        }
    }
    emit repintar();
}

void TFrmMonitor::ImprimirTrabajoClick()
{
    imprimir(false);
}

void TFrmMonitor::ImprimirConResumenClick()
{
    imprimir(true);
}

void TFrmMonitor::CancelarTrabajoClick()
{
    // A job the station confirmed while the question was open is printed: it stays.
    if (TTrabajo *tr = trabajo_confirmado(false, "CancelarTrabajo", true))
        m_monitor->cancelar(tr);
    emit repintar();
}

void TFrmMonitor::CancelarTodosLosTrabajosClick()
{
    const QTreeWidgetItem *i = JvMonitorTreeView->currentItem();
    const NodoMonitor n = nodo_de(i);
    const QString impresora = i ? i->data(0, kRolImpresora).toString() : QString();
    // Works on a printer node or a held job, whose printer name it uses; the placeholder and
    // printed nodes are refused.
    if (m_monitor && (n == NodoMonitor::Impresora || n == NodoMonitor::Retenido) && !impresora.isEmpty()
        && preguntar("CancelarTrabajos", true))
        m_monitor->cancelar_todos(impresora);
    emit repintar();
}

void TFrmMonitor::IntentarReimprimirClick()
{
    if (TTrabajo *tr = trabajo_confirmado(true, "IntentarReimprimir"))
        m_monitor->reimprimir(tr);
    emit repintar();
}

void TFrmMonitor::EliminarTrabajoClick()
{
    if (TTrabajo *tr = trabajo_confirmado(true, "EliminarTrabajo", true))
        m_monitor->eliminar(tr);
    emit repintar();
}

void TFrmMonitor::EliminarTodosLosTrabajosClick()
{
    // Nothing is asked when the printed list is empty.
    if (m_monitor && !m_monitor->impresos().isEmpty() && preguntar("EliminarTrabajos", true))
        m_monitor->eliminar_todos();
    emit repintar();
}

bool TFrmMonitor::imprimir_resumen(const TTrabajo &trabajo, QString *error)
{
    Report informe;
    // A template load failure returns false with `error` filled in; otherwise the result comes
    // from the queue submission.
    if (!informe.load(ResumenMonitor::plantilla(), error))
        return false;
    ResumenMonitor::rellenar(
        informe.reportTemplate().componentNames(),
        [&informe](const QString &nombre, const QString &texto) { return informe.setText(nombre, texto); },
        ResumenMonitor::textos(trabajo, m_idioma, Clock::current().now().toLocalTime()));
    // Layout runs after all texts are set, before sending to the job's own printer.
    informe.layout();
    return ReportPrint::toQueue(informe, trabajo.nombre_impresora, ResumenMonitor::nombre_documento(trabajo), error);
}
