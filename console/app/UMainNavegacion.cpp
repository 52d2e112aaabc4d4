// The main window's navigation pane, content views, detail panels and main menu.
#include "UMain.h"

#include "ConsolaSala.h"
#include "DuracionTexto.h"
#include "PanelAcciones.h"
#include "RejillaSupervision.h"
#include "Sala.h"
#include "UAcceso.h"
#include "Uclient.h"
#include "Umdatos.h"
#include "VistaContenido.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBox>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString L(const char *s)
{
    return QString::fromLatin1(s);
}

// Makes the grey, bold, white-text header label used above the content and the supervision detail.
QLabel *cabecera(QWidget *parent, const char *nombre)
{
    auto *l = new QLabel(parent);
    l->setObjectName(L(nombre));
    l->setStyleSheet(L("QLabel { background: #808080; color: white; font-weight: bold; padding: 3px; }"));
    return l;
}

} // namespace

void TFrmMain::crear_interfaz()
{
    // Menus and actions are created with empty texts. aplicar_textos later fills them, using each
    // object name as the translation key.
    auto *menu = menuBar();
    QMenu *archivo = menu->addMenu(QString());
    archivo->setObjectName(L("Archivo"));
    QAction *salir = archivo->addAction(QString(), this, &QWidget::close);
    salir->setObjectName(L("Salir"));
    QMenu *ir = menu->addMenu(QString());
    ir->setObjectName(L("Ir"));
    for (int i = 0; i < 4; ++i) {
        static const char *nombres[] = {"Equipos", "Supervision", "Administracion", "Informes"};
        // Action i of the Ir menu switches to navigation page i and gives focus to that page's
        // tree.
        QAction *a = ir->addAction(QString(), this, [this, i] {
            JvNavegacion->setCurrentIndex(i);
            arboles[size_t(i)]->setFocus();
        });
        a->setObjectName(L(nombres[i]));
    }
    QMenu *ayuda = menu->addMenu(QString());
    ayuda->setObjectName(L("Ayuda"));
    // The help file is looked for in the program's folder and opened by the desktop's default
    // handler for local files.
    QAction *ayudaControl = ayuda->addAction(QString(), this, [] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QApplication::applicationDirPath() + L("/help.chm")));
    });
    ayudaControl->setObjectName(L("AyudaDeControl"));

    auto *divisor = new QSplitter(this);
    JvNavegacion = new QToolBox(divisor);
    JvNavegacion->setObjectName(L("JvNavegacion"));
    JvNavegacion->setMinimumWidth(100);
    for (int i = 0; i < 4; ++i) {
        auto *arbol = new QTreeWidget;
        arbol->setObjectName(QStringLiteral("JvNavegacionTreeView%1").arg(i));
        arbol->setHeaderHidden(true);
        arbol->setEditTriggers(QAbstractItemView::NoEditTriggers);
        arboles[size_t(i)] = arbol;
        auto *pagina = new QWidget;
        pagina->setObjectName(QStringLiteral("JvNavegacionPage%1").arg(i));
        auto *capa = new QVBoxLayout(pagina);
        capa->setContentsMargins(0, 0, 0, 0);
        capa->addWidget(arbol);
        JvNavegacion->addItem(pagina, QString());
    }
    // Only the stations tree takes drops. Its viewport is watched in eventFilter, where a dropped
    // station is moved into a group.
    arboles[0]->setAcceptDrops(true);
    arboles[0]->viewport()->installEventFilter(this);

    auto *centro = new QWidget(divisor);
    auto *capaCentro = new QVBoxLayout(centro);
    capaCentro->setContentsMargins(0, 0, 0, 0);
    capaCentro->setSpacing(0);
    JvContenidoHeader = cabecera(centro, "JvContenidoHeader");
    capaCentro->addWidget(JvContenidoHeader);
    JvContenido = new QStackedWidget(centro);
    JvContenido->setObjectName(L("JvContenido"));
    capaCentro->addWidget(JvContenido, 1);

    JvContenidoPanelListView = new QWidget;
    JvContenidoPanelListView->setObjectName(L("JvContenidoPanelListView"));
    auto *capaLista = new QVBoxLayout(JvContenidoPanelListView);
    capaLista->setContentsMargins(0, 0, 0, 0);
    JvContenidoListView = new TVistaContenido(JvContenidoPanelListView);
    capaLista->addWidget(JvContenidoListView, 1);
    JvPanelDetalle = new QWidget(JvContenidoPanelListView);
    JvPanelDetalle->setObjectName(L("JvPanelDetalle"));
    JvPanelDetalle->setMinimumHeight(80);
    auto *capaDetalle = new QVBoxLayout(JvPanelDetalle);
    JvPanelDetalleLabel1 = new QLabel(JvPanelDetalle);
    JvPanelDetalleLabel1->setObjectName(L("JvPanelDetalleLabel1"));
    JvPanelDetalleLabel2 = new QLabel(JvPanelDetalle);
    JvPanelDetalleLabel2->setObjectName(L("JvPanelDetalleLabel2"));
    JvLabelCambioOperador = new QLabel(JvPanelDetalle);
    JvLabelCambioOperador->setObjectName(L("JvLabelCambioOperador"));
    JvLabelCambioOperador->setStyleSheet(L("QLabel { color: blue; text-decoration: underline; }"));
    JvLabelCambioOperador->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so the release of the mouse button on this label is caught in
    // eventFilter.
    JvLabelCambioOperador->installEventFilter(this);
    capaDetalle->addWidget(JvPanelDetalleLabel1);
    capaDetalle->addWidget(JvPanelDetalleLabel2);
    capaDetalle->addWidget(JvLabelCambioOperador);
    capaLista->addWidget(JvPanelDetalle);
    // The detail panel stays hidden until mostrar_detalle shows it.
    JvPanelDetalle->hide();
    // The stacked content holds three pages: the list page, the supervision page and the accounts
    // page. JvNavegacionChange and the tree handlers choose among them.
    JvContenido->addWidget(JvContenidoPanelListView);

    JvContenidoPanelStringGrid = new QWidget;
    JvContenidoPanelStringGrid->setObjectName(L("JvContenidoPanelStringGrid"));
    auto *capaRejilla = new QVBoxLayout(JvContenidoPanelStringGrid);
    capaRejilla->setContentsMargins(0, 0, 0, 0);
    JvPanelDetalleSupervision = new QWidget(JvContenidoPanelStringGrid);
    JvPanelDetalleSupervision->setObjectName(L("JvPanelDetalleSupervision"));
    auto *capaSup = new QVBoxLayout(JvPanelDetalleSupervision);
    JvNavPanelHeaderSupervision = cabecera(JvPanelDetalleSupervision, "JvNavPanelHeaderSupervision");
    JvPanelDetalleSupervisionLabel = new QLabel(JvPanelDetalleSupervision);
    JvPanelDetalleSupervisionLabel->setObjectName(L("JvPanelDetalleSupervisionLabel"));
    capaSup->addWidget(JvNavPanelHeaderSupervision);
    capaSup->addWidget(JvPanelDetalleSupervisionLabel);
    // The stretch pushes the supervision detail to the bottom of its page.
    capaRejilla->addStretch(1);
    capaRejilla->addWidget(JvPanelDetalleSupervision);
    JvContenido->addWidget(JvContenidoPanelStringGrid);

    JvContenidoPanelDBGrid = new QWidget;
    JvContenidoPanelDBGrid->setObjectName(L("JvContenidoPanelDBGrid"));
    JvContenido->addWidget(JvContenidoPanelDBGrid);

    JvAcciones = new TPanelAcciones(divisor);
    JvAcciones->setMinimumWidth(100);
    JvContenidoPopupMenu = new QMenu(this);
    JvContenidoPopupMenu->setObjectName(L("JvContenidoPopupMenu"));
    for (QWidget *w : {static_cast<QWidget *>(arboles[0]), JvContenidoListView->widget(0),
                       JvContenidoListView->widget(1)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &p) { JvContenidoPopupMenu->popup(w->mapToGlobal(p)); });
    }
    // The splitter holds navigation, centre and actions. Only the centre grows when the window is
    // resized, and the starting widths are 180, 600 and 200.
    divisor->setStretchFactor(1, 1);
    divisor->setSizes({180, 600, 200});
    setCentralWidget(divisor);

    // A double click and the Enter key both go to the same handler.
    connect(JvContenidoListView, &TVistaContenido::dobleClic, this, &TFrmMain::JvContenidoListViewDblClick);
    connect(JvContenidoListView, &TVistaContenido::intro, this, &TFrmMain::JvContenidoListViewDblClick);
    aplicar_textos();
}

void TFrmMain::aplicar_textos()
{
    auto t = [this](const char *clave) { return traductor.text(L(clave)); };
    // Menu titles and named actions take their object name as the translation key. Actions with no
    // object name keep their text.
    for (QMenu *m : menuBar()->findChildren<QMenu *>())
        m->setTitle(traductor.text(m->objectName()));
    for (QAction *a : menuBar()->findChildren<QAction *>()) {
        if (!a->objectName().isEmpty())
            a->setText(traductor.text(a->objectName()));
    }
    for (int i = 0; i < 4; ++i)
        JvNavegacion->setItemText(i, traductor.text(QStringLiteral("JvNavegacionPage%1").arg(i)));
    JvLabelCambioOperador->setText(t("CambioOperador"));
}

QString TFrmMain::nombre_grupo(qint32 id)
{
    return m_datos ? m_datos->nombre_grupo(id) : QString();
}

void TFrmMain::cargar_grupos_arbol(QTreeWidgetItem *raiz, bool supervision)
{
    // The old group nodes are deleted, and the root is given group id 0. One child is then added
    // per row of Grupos, in rowid order, with the group's ID stored in UserRole.
    qDeleteAll(raiz->takeChildren());
    raiz->setData(0, Qt::UserRole, 0);
    if (!m_datos)
        return;
    Statement grupos = m_datos->db().query(L("SELECT ID, Nombre FROM Grupos ORDER BY rowid"));
    while (grupos.next()) {
        auto *nodo = new QTreeWidgetItem(raiz, {grupos.text(1)});
        nodo->setData(0, Qt::UserRole, qint32(grupos.intValue(0)));
        // In the supervision tree, the grid's selections list is grown until it has an entry at
        // the node's tree position, each new entry numbered by its own position. For example, a
        // root with three groups sits at positions 0 to 3, so the list reaches at least 4 entries.
        if (supervision && rejilla) {
            const int indice = indice_absoluto(nodo);
            while (rejilla->selecciones.size() <= indice)
                rejilla->selecciones.append(TFilas_seleccionadas{qint32(rejilla->selecciones.size()), {}});
        }
    }
    raiz->setExpanded(true);
}

// Gives a node's position in a pre-order walk of its whole tree, counting from 0 at the first
// top-level item, or -1 when it is not found. For example, the first root is 0 and its first child
// is 1.
int TFrmMain::indice_absoluto(QTreeWidgetItem *nodo) const
{
    int indice = 0;
    for (QTreeWidgetItemIterator it(nodo->treeWidget()); *it; ++it, ++indice) {
        if (*it == nodo)
            return indice;
    }
    return -1;
}

void TFrmMain::recargar_grupos_equipos()
{
    if (QTreeWidgetItem *raiz = arboles[0]->topLevelItem(0))
        cargar_grupos_arbol(raiz, false);
}

void TFrmMain::recargar_grupos_supervision()
{
    if (QTreeWidgetItem *raiz = arboles[1]->topLevelItem(0))
        cargar_grupos_arbol(raiz, true);
}

void TFrmMain::rotular_administracion()
{
    static const char *claves[] = {"Parametros", "Operadores", "Cuentas"};
    // Relabels at most the first three top-level entries, in the order parameters, operators,
    // accounts.
    for (int i = 0; i < arboles[2]->topLevelItemCount() && i < 3; ++i)
        arboles[2]->topLevelItem(i)->setText(0, traductor.text(L(claves[i])));
}

void TFrmMain::rotular_informes()
{
    if (QTreeWidgetItem *raiz = arboles[3]->topLevelItem(0))
        raiz->setText(0, traductor.text(L("TodosLosInformes")));
}

QTreeWidgetItem *TFrmMain::nodo_supervision() const
{
    return arboles[1]->currentItem();
}

void TFrmMain::JvNavegacionChange(int pagina)
{
    // Page 1 shows the supervision page; every other page shows the list page.
    JvContenido->setCurrentWidget(pagina == 1 ? JvContenidoPanelStringGrid : JvContenidoPanelListView);
    QTreeWidget *arbol = arboles[size_t(pagina)];
    switch (pagina) {
    case 0: recargar_grupos_equipos(); break;
    case 1: recargar_grupos_supervision(); break;
    case 2: rotular_administracion(); break;
    default: rotular_informes(); break;
    }
    // Setting the tag to 1 makes the tree handler called below rebuild its action set once. The
    // handler then sets it back to 0, so later changes inside the same page only refresh
    // visibility.
    tagArbol[size_t(pagina)] = 1;
    if (arbol->topLevelItemCount() > 0) {
        // Signals are blocked while the first item is selected, so the tree's handler runs only
        // once, through the explicit call below.
        const QSignalBlocker bloqueo(arbol);
        arbol->setCurrentItem(arbol->topLevelItem(0));
    }
    switch (pagina) {
    case 0: JvNavegacionTreeView0Change(); break;
    case 1: JvNavegacionTreeView1Change(); break;
    case 2: JvNavegacionTreeView2Change(); break;
    default: JvNavegacionTreeView3Change(); break;
    }
    // The supervision page keeps its status texts; every other page clears panels 1 and 2.
    if (pagina != 1)
        poner_textos_estado(QString(), QStringLiteral(" "), QStringLiteral(" "), QString(), 0);
}

void TFrmMain::JvNavegacionTreeView0Change()
{
    QTreeWidgetItem *nodo = arboles[0]->currentItem();
    if (!nodo)
        return;
    // A group node filters the stations by its stored id; the root passes -1, which lists every
    // station.
    mostrar_puestos(nodo->parent() ? nodo->data(0, Qt::UserRole).toInt() : -1);
    if (tagArbol[0] == 1)
        acciones_puestos();
    tagArbol[0] = 0;
    estado_acciones_equipos();
}

void TFrmMain::JvNavegacionTreeView1Change()
{
    QTreeWidgetItem *nodo = arboles[1]->currentItem();
    if (!nodo)
        return;
    // Top-level items after the first, such as account movements, switch to the list page with an
    // empty list and tag 400.
    if (!nodo->parent() && arboles[1]->indexOfTopLevelItem(nodo) > 0) {
        // The account movements arrive with the journal view.
        JvContenido->setCurrentWidget(JvContenidoPanelListView);
        JvContenidoHeader->setText(traductor.text(L("MovCuentas")));
        JvContenidoListView->preparar(false, {}, false);
        JvContenidoListView->tag = 400;
        acciones_movimientos();
        tagArbol[1] = 1;
        poner_textos_estado(QString(), QStringLiteral(" "), QStringLiteral(" "), QString(), 0);
        return;
    }
    JvContenido->setCurrentWidget(JvContenidoPanelStringGrid);
    if (rejilla) {
        // The grid's tag is 1 only while it redraws for the chosen node and is reset to 0 at the
        // end.
        rejilla->tag = 1;
        rejilla->mostrar_supervision(indice_absoluto(nodo), nodo->data(0, Qt::UserRole).toInt());
    }
    JvContenidoHeader->setText(traductor.text(L("Puestos")));
    if (tagArbol[1] == 1)
        acciones_supervision();
    tagArbol[1] = 0;
    actualizar_acciones_supervision();
    if (rejilla)
        rejilla->tag = 0;
}

void TFrmMain::JvNavegacionTreeView2Change()
{
    QTreeWidgetItem *nodo = arboles[2]->currentItem();
    if (!nodo)
        return;
    // Top-level entry 0 shows parameters and entry 1 operators, each with its first row selected.
    // Any other entry shows the accounts page.
    switch (arboles[2]->indexOfTopLevelItem(nodo)) {
    case 0:
        JvContenido->setCurrentWidget(JvContenidoPanelListView);
        mostrar_parametros();
        acciones_parametros();
        JvContenidoListView->seleccionar(0);
        break;
    case 1:
        JvContenido->setCurrentWidget(JvContenidoPanelListView);
        mostrar_operadores();
        acciones_operadores();
        JvContenidoListView->seleccionar(0);
        break;
    default:
        JvContenido->setCurrentWidget(JvContenidoPanelDBGrid);
        mostrar_cuentas();
        acciones_cuentas();
        break;
    }
}

void TFrmMain::JvNavegacionTreeView3Change()
{
    mostrar_informes();
    if (tagArbol[3] == 1)
        acciones_informes();
    tagArbol[3] = 0;
    JvContenidoListView->seleccionar(0);
}

void TFrmMain::mostrar_puestos(int grupo)
{
    JvContenidoHeader->setText(traductor.text(L("Equipos")));
    // A nonzero Host option gives tag 501 and shows the Host column instead of the IP column. For
    // example, with Host = 1 the IP column gets width 0 and the Host column width 100; with Host =
    // 0 it is the other way round.
    const bool host = m_datos && m_datos->opcion(L("Host")).toInt() != 0;
    JvContenidoListView->tag = host ? 501 : 500;
    auto t = [this](const char *k) { return traductor.text(L(k)); };
    JvContenidoListView->preparar(false, {{t("Equipo"), 50}, {t("IP"), 100}, {t("Host"), 100},
                                          {t("Tipo"), 170}, {t("Grupo"), 100}}, true);
    if (m_datos) {
        Statement filas = m_datos->db().query(L(
            "SELECT p.npuesto, p.ip, p.host, p.libre, p.grupo, g.Nombre FROM puestos p "
            "LEFT JOIN Grupos g ON g.ID = p.grupo ORDER BY p.npuesto"));
        while (filas.next()) {
            // Rows from other groups are skipped when a group is given. Empty fields are shown as
            // a single space, and group 0 gets no group name.
            if (grupo != -1 && filas.intValue(4) != grupo)
                continue;
            auto blanco = [](const QString &s) { return s.isEmpty() ? QStringLiteral(" ") : s; };
            // The number is shown with two leading spaces and also kept as the row's data.
            // soltar_puesto_en_grupo trims those spaces to read it back.
            const qint64 npuesto = filas.intValue(0);
            JvContenidoListView->agregar(
                {QStringLiteral("  ") + QString::number(npuesto), blanco(filas.text(1)), blanco(filas.text(2)),
                 t(filas.text(3) == QLatin1String("1") ? "Tipo_puesto1" : "Tipo_puesto2"),
                 blanco(filas.intValue(4) == 0 ? QString() : filas.text(5))},
                QIcon(), QVariant(npuesto));
        }
    }
    JvContenidoListView->setAnchoColumna(1, host ? 0 : 100);
    JvContenidoListView->setAnchoColumna(2, host ? 100 : 0);
    mostrar_detalle(2);
}

void TFrmMain::mostrar_informes()
{
    JvContenidoHeader->setText(traductor.text(L("Informes")));
    JvContenidoListView->tag = 300;
    JvContenidoListView->preparar(true, {{traductor.text(L("Nombre")), 290}}, false);
    // The reports are listed in this fixed order of keys, not in numeric order.
    for (const char *k : {"informe0", "informe1", "informe2", "informe5", "informe4", "informe3"})
        JvContenidoListView->agregar({traductor.text(L(k))}, QIcon(), QVariant());
    mostrar_detalle(0);
}

void TFrmMain::mostrar_parametros()
{
    JvContenidoHeader->setText(traductor.text(L("Parametros")));
    JvContenidoListView->tag = 100;
    JvContenidoListView->preparar(true, {{traductor.text(L("Opcion")), 290}}, false);
    for (const char *k : {"parametros0", "parametros1", "parametros2", "parametros3", "parametros4",
                          "parametros8", "parametros5", "parametros6", "parametros7"})
        JvContenidoListView->agregar({traductor.text(L(k))}, QIcon(), QVariant());
}

void TFrmMain::mostrar_operadores()
{
    JvContenidoHeader->setText(traductor.text(L("Operadores")));
    JvContenidoListView->tag = 200;
    JvContenidoListView->preparar(false, {{traductor.text(L("Nombre")), 290}}, true);
    if (m_datos) {
        Statement filas = m_datos->db().query(L("SELECT ID, NOMBRE FROM operadores ORDER BY ID"));
        while (filas.next())
            JvContenidoListView->agregar({filas.text(1)}, QIcon(), filas.intValue(0));
    }
    mostrar_detalle(1);
}

void TFrmMain::mostrar_cuentas()
{
    JvContenidoHeader->setText(traductor.text(L("Cuentas")));
}

// Types: 0 hides the panel, 1 shows the current operator, 2 shows the station count of the current
// station group, and 3 asks for a restart. Type 4 gives the supervision summary and type 5 the
// details of one station.
void TFrmMain::mostrar_detalle(int tipo)
{
    auto t = [this](const char *k) { return traductor.text(L(k)); };
    const QString operador = FrmAcceso ? FrmAcceso->Usuario() : QString();
    switch (tipo) {
    case 0:
        JvPanelDetalle->hide();
        return;
    case 1:
        JvPanelDetalle->show();
        JvPanelDetalleLabel1->setText(t("DetOpActual"));
        JvPanelDetalleLabel2->setText(operador);
        JvPanelDetalleLabel2->show();
        JvLabelCambioOperador->show();
        return;
    case 2: {
        JvPanelDetalle->show();
        JvPanelDetalleLabel1->setText(t("DetTipoConexion") + QStringLiteral("  ") +
                                      t(JvContenidoListView->tag == 501 ? "DetHost" : "DetIP"));
        QTreeWidgetItem *nodo = arboles[0]->currentItem();
        int cuenta = 0;
        if (m_consola) {
            auto bloqueo = m_consola->sala().lista_puestos.bloquear();
            // A station counts when no group is selected, when the root is selected, or when its
            // group name equals the node's text.
            for (const TTareaCliente *p : bloqueo) {
                if (!nodo || !nodo->parent() || p->grupo_nombre == nodo->text(0))
                    ++cuenta;
            }
        }
        const QString str1 = t("str_1");
        QString texto;
        // For a group, the text drops the last two characters of str_1 (fewer if it is shorter)
        // and then adds the group name and the count.
        if (nodo && nodo->parent())
            texto = str1.chopped(qMin<qsizetype>(2, str1.size())) + QLatin1Char(' ') + nodo->text(0) +
                    QStringLiteral(": ") + QString::number(cuenta);
        else
            texto = str1 + QString::number(cuenta);
        JvPanelDetalleLabel2->setText(texto);
        JvPanelDetalleLabel2->show();
        JvLabelCambioOperador->hide();
        return;
    }
    case 3:
        JvPanelDetalle->show();
        JvPanelDetalleLabel1->setText(t("DetReiniciar"));
        JvPanelDetalleLabel2->hide();
        JvLabelCambioOperador->hide();
        poner_textos_estado(QString(), QString(), QString(), L("DetReiniciar"), 0);
        return;
    default:
        break;
    }
    // Supervision details.
    QTreeWidgetItem *nodo = nodo_supervision();
    const bool raiz = !nodo || !nodo->parent();
    // Type 5 describes the first marked row of the grid's current node. It returns without
    // changing the label when no row is marked or the row is outside the mapping.
    if (tipo == 5 && rejilla) {
        const QList<int> filas = rejilla->filas_marcadas_actuales();
        const TFilas_seleccionadas *sel = rejilla->selecciones.value(rejilla->indice_nodo).filas_marcadas.isEmpty()
                                              ? nullptr : &rejilla->selecciones[rejilla->indice_nodo];
        const int fila = sel ? sel->filas_marcadas.value(0) : 0;
        if (fila < 1 || fila > rejilla->mapa_filas.size())
            return;
        auto bloqueo = m_consola->sala().lista_puestos.bloquear();
        const TTareaCliente *p = bloqueo.puestos().value(rejilla->mapa_filas.at(fila - 1));
        if (!p)
            return;
        // A station counts as free when either its current state or its saved state is free.
        const bool libre = p->estado_puesto == USOLIBRE || p->estado_guardado == USOLIBRE;
        QString texto = t("puesto") + QStringLiteral(": ") + QString::number(p->num_puesto) + QStringLiteral("  ") +
                        t("str_7") + t(libre ? "str_3" : "str_2") + QLatin1Char('\r');
        if (raiz) {
            JvNavPanelHeaderSupervision->setText(t("str_0"));
            texto += t("grupo") + QStringLiteral(": ") + p->grupo_nombre + QStringLiteral("  ");
        }
        if (p->estado_puesto != USOLIBRE)
            texto += t("str_8");
        static const char *palabras[] = {"Libre", "Ocupado", "Ocupado", "Desactivado", "Administrador",
                                         "Detenido", "", "Ocupado", ""};
        // States above 8 use entry 8. Several entries of the table are empty, so those states add
        // no word.
        texto += QStringLiteral("  ") + t(palabras[qMin<int>(p->estado_puesto, 8)]) + QStringLiteral("  ");
        switch (p->estado_puesto) {
        case OCUPADO: texto += t("TiempoIlimitado"); break;
        case PREPAGO: texto += t("TiempoLimitado"); break;
        case PAUSADO: texto += t("Pausado"); break;
        case DETENIDO:
            // -1 means the station waits to be resumed by hand. Otherwise the remaining
            // milliseconds are shown as whole seconds; for example, 90500 ms gives 90.
            texto += p->reanudar_en_ms == -1 ? t("Manual")
                                             : t("Auto") + QLatin1Char(' ') + segundos_a_texto(p->reanudar_en_ms / 1000);
            break;
        default: break;
        }
        // The '\r' markers built above become line breaks for the label.
        JvPanelDetalleSupervisionLabel->setText(texto.replace(QLatin1Char('\r'), QLatin1Char('\n')));
        return;
    }
    // The root counts the whole room; a group counts stations whose group name equals the node's
    // text. The occupied count is total minus free, and the connected count is total minus
    // disconnected.
    int total = 0, libres = 0, desconectados = 0;
    if (m_consola) {
        auto bloqueo = m_consola->sala().lista_puestos.bloquear();
        for (const TTareaCliente *p : bloqueo) {
            if (!raiz && p->grupo_nombre != nodo->text(0))
                continue;
            ++total;
            libres += (p->estado_puesto == USOLIBRE || p->estado_guardado == USOLIBRE) ? 1 : 0;
            desconectados += p->desconectado ? 1 : 0;
        }
    }
    JvNavPanelHeaderSupervision->setText(raiz ? t("str_0") : t("str_6") + nodo->text(0));
    auto n = [](int v) { return QString::number(v); };
    JvPanelDetalleSupervisionLabel->setText(
        t("str_1") + n(total) + QStringLiteral("   ") + t("str_2") + QStringLiteral(": ") + n(total - libres) +
        QStringLiteral("   ") + t("str_3") + QStringLiteral(": ") + n(libres) + QLatin1Char('\n') + t("str_5") +
        n(desconectados) + QStringLiteral("   ") + t("str_4") + n(total - desconectados));
}

void TFrmMain::JvContenidoListViewDblClick()
{
    const int sel = JvContenidoListView->seleccionado();
    // None of the list views opens an editor on a double click yet, whatever the tag.
    switch (JvContenidoListView->tag) {
    case 100:
    case 300:
    case 200:
    case 500:
    case 501:
        // The settings, reports, operators and station editors arrive with their own work.
        Q_UNUSED(sel);
        break;
    default:
        break;
    }
}

void TFrmMain::JvLabelCambioOperadorClick()
{
    if (!FrmAcceso)
        return;
    FrmAcceso->modo_cambio_operador = true;
    FrmAcceso->mostrar_login();
    FrmAcceso->exec();
    FrmAcceso->modo_cambio_operador = false;
    mostrar_detalle(1);
    poner_textos_estado(traductor.text(L("Operador")) + QLatin1Char(' ') + FrmAcceso->Usuario(), QString(),
                        QString(), QString(), 0);
    if (m_consola)
        m_consola->sala().operador = FrmAcceso->Usuario();
}

void TFrmMain::soltar_puesto_en_grupo(QTreeWidgetItem *nodo)
{
    const int sel = JvContenidoListView->seleccionado();
    if (!nodo || sel < 0 || !m_datos || !m_consola)
        return;
    // Moving a station is a change of the station like any other: it needs its right.
    if (!comprobar_permiso_puestos())
        return;
    // The station number is read from the selected row's first column text; the trim removes the
    // leading spaces that mostrar_puestos adds.
    const qint32 numero = JvContenidoListView->texto(sel).trimmed().toInt();
    const qint32 grupo = nodo->data(0, Qt::UserRole).toInt();
    const QString nombre = nombre_grupo(grupo);
    {
        // The database update and the in-memory group name change both happen under the list lock.
        // When the update fails, the error is shown and the station keeps its old group name in
        // memory.
        auto bloqueo = m_consola->sala().lista_puestos.bloquear();
        TTareaCliente *p = m_consola->sala().lista_puestos.buscar(numero);
        if (!p)
            return;
        if (!m_datos->db().exec(L("UPDATE puestos SET grupo = ? WHERE npuesto = ?"), {grupo, numero})) {
            mostrar_error_unico(m_datos->ultimoError());
            return;
        }
        p->grupo_nombre = nombre;
    }
    // The target group is then selected and the station list is shown again, filtered to that
    // group.
    arboles[0]->setCurrentItem(nodo);
    JvNavegacionTreeView0Change();
}

void TFrmMain::cambiar_idioma(int idioma)
{
    ActiveLanguage::instance().set(idioma);
    aplicar_textos();
    rotular_administracion();
    rotular_informes();
    for (QTreeWidget *arbol : arboles) {
        for (int i = 0; i < arbol->topLevelItemCount(); ++i) {
            QTreeWidgetItem *raiz = arbol->topLevelItem(i);
            // Top-level items that carry a key in UserRole + 1 are relabeled in the new language;
            // items without a key keep their text.
            const QString clave = raiz->data(0, Qt::UserRole + 1).toString();
            if (!clave.isEmpty())
                raiz->setText(0, traductor.text(clave));
        }
    }
    // The switch is made from the settings, opened from the parameters view: that view is
    // shown again in the new language.
    JvContenido->setCurrentWidget(JvContenidoPanelListView);
    mostrar_parametros();
    acciones_parametros();
    estado_acciones_lista();
    poner_textos_estado(traductor.text(L("Operador")) + QLatin1Char(' ') +
                            (FrmAcceso ? FrmAcceso->Usuario() : QString()),
                        QStringLiteral(" "), QStringLiteral(" "), QString(), 0);
}

bool TFrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == JvLabelCambioOperador && event->type() == QEvent::MouseButtonRelease) {
        JvLabelCambioOperadorClick();
        return true;
    }
    // Drags over the stations tree are accepted only when they come from another item view, so a
    // drag that starts in the tree itself is ignored. On a drop, the item under the cursor is
    // passed on; it may be null, and soltar_puesto_en_grupo then returns without doing anything.
    if (watched == arboles[0]->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto *e = static_cast<QDropEvent *>(event);
            if (qobject_cast<QAbstractItemView *>(e->source()) && e->source() != arboles[0]) {
                e->acceptProposedAction();
                return true;
            }
        }
        if (event->type() == QEvent::Drop) {
            auto *e = static_cast<QDropEvent *>(event);
            soltar_puesto_en_grupo(arboles[0]->itemAt(e->position().toPoint()));
            e->acceptProposedAction();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
