/*
 * Filters every key and wheel event of the application to give the main window its own keyboard
 * navigation. Tab moves focus around a fixed ring of tree, content, action panel, print monitor
 * and conversations, skipping the hidden ones. Inside the action panel, Up and Down move a cursor
 * over the bar headers and visible items, marked by a dotted outline, and Enter folds a bar or
 * clicks an item. Wheel turns become Up or Down presses for the focused widget, and focus changes
 * recolour the headers of the areas left and entered. The panel cursor is reset whenever bar 0 is
 * a different object.
 */
#include "TecladoPrincipal.h"

#include "PanelAcciones.h"
#include "VistaContenido.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

namespace {

// A focus rectangle over a bar; a second one of the same geometry erases the first.
class TMarcoFoco : public QWidget
{
public:
    explicit TMarcoFoco(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("JvMarcoFoco"));
        // The outline lies over the bar without taking its clicks and paints only its dotted
        // border.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QPen pen(Qt::black);
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        // Shrinking by one pixel keeps the right and bottom edges inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Returns the rectangle drawn, nullptr when it erased one.
QWidget *alternar_marco(QWidget *barra, const QRect &r)
{
    // The same rectangle requested twice is deleted the second time, which is the toggle.
    for (QWidget *m : barra->findChildren<QWidget *>(QStringLiteral("JvMarcoFoco"), Qt::FindDirectChildrenOnly)) {
        if (m->geometry() == r) {
            delete m;
            return nullptr;
        }
    }
    auto *m = new TMarcoFoco(barra);
    m->setGeometry(r);
    m->show();
    m->raise();
    return m;
}

bool es_contenido(ControlTab c)
{
    // Only the three content controls count; entering the panel from one of them marks bar 0.
    return c == ControlTab::Rejilla || c == ControlTab::Lista || c == ControlTab::Cuentas;
}

} // namespace

namespace TecladoPanel {

bool mover(CursorPanel &c, const QList<LineaPanel> &lineas, bool abajo)
{
    const int n = int(lineas.size());
    if (abajo)
        c.cursor = c.cursor >= n ? 0 : c.cursor + 1;
    else
        c.cursor = c.cursor > 0 ? c.cursor - 1 : n;
    if (c.cursor < 1 || c.cursor > n)
        return false;
    c.marcada = lineas.at(c.cursor - 1);
    if (abajo && c.cursor == n)
        c.cursor = 0;
    return true;
}

ControlTab destino_tab(ControlTab desde, const VisiblesTab &v, ControlTab arbol_activo)
{
    const auto contenido = [&] {
        if (v.rejilla)
            return ControlTab::Rejilla;
        if (v.lista)
            return ControlTab::Lista;
        if (v.cuentas)
            return ControlTab::Cuentas;
        return ControlTab::Ninguno;
    };
    // When the navigation pane is visible, the active tree closes the ring; otherwise the fallback
    // is used.
    const auto arbol_o = [&](ControlTab otro) { return v.navegacion ? arbol_activo : otro; };
    switch (desde) {
    case ControlTab::ArbolSupervision:
        // The supervision tree goes only to the grid or the list, the other trees only to the list
        // or the accounts; when none is visible the result is Ninguno.
        return v.rejilla ? ControlTab::Rejilla : (v.lista ? ControlTab::Lista : ControlTab::Ninguno);
    case ControlTab::OtroArbol:
        return v.lista ? ControlTab::Lista : (v.cuentas ? ControlTab::Cuentas : ControlTab::Ninguno);
    case ControlTab::Rejilla:
    case ControlTab::Lista:
    case ControlTab::Cuentas:
        if (v.panel)
            return ControlTab::Panel;
        if (v.monitor)
            return ControlTab::Monitor;
        if (v.mensajes)
            return ControlTab::Mensajes;
        return arbol_o(ControlTab::Ninguno);
    case ControlTab::Panel:
        if (v.monitor)
            return ControlTab::Monitor;
        if (v.mensajes)
            return ControlTab::Mensajes;
        return arbol_o(contenido());
    case ControlTab::Monitor:
        if (v.mensajes)
            return ControlTab::Mensajes;
        return arbol_o(contenido());
    case ControlTab::Mensajes:
        return arbol_o(contenido());
    case ControlTab::Ninguno:
        break;
    }
    return ControlTab::Ninguno;
}

} // namespace TecladoPanel

TTecladoPrincipal::TTecladoPrincipal(QMainWindow &ventana, TPanelAcciones &panel)
    : QObject(&ventana), m_ventana(ventana), m_panel(panel)
{
    // The filter is application-wide, so presses in floating monitor and conversation windows are
    // seen too; the destructor removes it.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TTecladoPrincipal::foco_cambiado);
}

TTecladoPrincipal::~TTecladoPrincipal()
{
    qApp->removeEventFilter(this);
}

QWidget *TTecladoPrincipal::w(const char *nombre) const
{
    // Searched by object name anywhere under the main window; nullptr when absent.
    return m_ventana.findChild<QWidget *>(QLatin1String(nombre));
}

TBarraXP *TTecladoPrincipal::barra_marcada() const
{
    // barra -1 means nothing is marked.
    return m_cursor.marcada.barra >= 0 ? m_panel.barra(m_cursor.marcada.barra) : nullptr;
}

// Unlike the panel's own lineas, items are skipped here by isHidden, so items scrolled out or
// hidden by a rule cannot be reached. Each item line holds its rank among the visible items and
// its index in items().
QList<LineaPanel> TTecladoPrincipal::lineas() const
{
    QList<LineaPanel> r;
    for (int i = 0; i < TPanelAcciones::kBarras; ++i) {
        TBarraXP *b = m_panel.barra(i);
        if (!b || b->isHidden())
            continue;
        r.append({i, -1, -1});
        if (b->plegada())
            continue;
        int visible = 0;
        const QList<QToolButton *> items = b->items();
        for (qsizetype k = 0; k < items.size(); ++k) {
            if (!items.at(k)->isHidden())
                r.append({i, visible++, int(k)});
        }
    }
    return r;
}

void TTecladoPrincipal::marcar_barra(TBarraXP *barra)
{
    // The outline covers the header row from y 1 across the bar's full width.
    if (barra)
        m_marco = alternar_marco(barra, QRect(0, 1, barra->width(), barra->cabecera()->height()));
}

void TTecladoPrincipal::marcar_elemento(TBarraXP *barra, int elemento)
{
    if (!barra)
        return;
    int visible = 0;
    for (QToolButton *t : barra->items()) {
        if (t->isHidden())
            continue;
        // elemento is counted among visible items only, matching how lineas numbered it.
        if (visible++ == elemento) {
            m_marco = alternar_marco(barra, QRect(0, t->mapTo(barra, QPoint(0, 0)).y(), barra->width(), t->height()));
            return;
        }
    }
}

void TTecladoPrincipal::dibujar(const LineaPanel &l)
{
    TBarraXP *b = l.barra >= 0 ? m_panel.barra(l.barra) : nullptr;
    if (l.elemento == -1)
        marcar_barra(b);
    else
        marcar_elemento(b, l.elemento);
}

void TTecladoPrincipal::borrar_marca()
{
    // The rectangle drawn, wherever its line has gone since (an item hidden, a bar folded).
    delete m_marco;
    m_marco = nullptr;
    // Clears the marked line but leaves the cursor counter as it was.
    m_cursor.marcada = {};
}

void TTecladoPrincipal::comprobar_reconstruccion()
{
    // Rebuilt bars: the cursor and the outline named bars that are gone.
    if (m_barra0 == m_panel.barra(0))
        return;
    // recrear_barras makes new bars, so a changed bar 0 pointer is taken as a rebuild and the
    // cursor starts over.
    m_barra0 = m_panel.barra(0);
    m_cursor = {};
}

void TTecladoPrincipal::colorear_cabecera(QWidget *control, bool entrando)
{
    QString nombre;
    switch (control_de(control)) {
    case ControlTab::ArbolSupervision: nombre = QStringLiteral("JvNavegacionHeader"); break;
    case ControlTab::OtroArbol:
        // Another tree's header takes the tree's last character: JvNavegacionTreeView2 gives
        // JvNavegacionHeader2.
        for (QWidget *p = control; p; p = p->parentWidget()) {
            if (p->objectName().startsWith(QLatin1String("JvNavegacionTreeView"))) {
                nombre = QStringLiteral("JvNavegacionHeader") + p->objectName().right(1);
                break;
            }
        }
        break;
    case ControlTab::Rejilla:
    case ControlTab::Lista:
    case ControlTab::Cuentas: nombre = QStringLiteral("JvContenidoHeader"); break;
    case ControlTab::Panel: nombre = QStringLiteral("JvAccionesHeader"); break;
    default: return;
    }
    QWidget *cabecera = m_ventana.findChild<QWidget *>(nombre);
    if (!cabecera)
        return;
    const QColor c = entrando ? kColorFoco : kColorSinFoco;
    // The selector is the header's class name; the colour is also stored in the color_cabecera
    // property.
    cabecera->setStyleSheet(
        QStringLiteral("%1 { background: %2; color: white; font-weight: bold; padding: 3px; }")
            .arg(QLatin1String(cabecera->metaObject()->className()), c.name()));
    cabecera->setProperty("color_cabecera", c);
}

ControlTab TTecladoPrincipal::control_de(const QWidget *w) const
{
    QWidget *monitor = m_monitor ? m_monitor() : nullptr;
    QWidget *mensajes = m_mensajes ? m_mensajes() : nullptr;
    // Walks from the widget up through its ancestors, and the first name matched wins.
    // JvNavegacionTreeView1 is tested before the prefix, so it is never taken for another tree.
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        const QString n = p->objectName();
        if (n == QLatin1String("JvNavegacionTreeView1"))
            return ControlTab::ArbolSupervision;
        if (n.startsWith(QLatin1String("JvNavegacionTreeView")))
            return ControlTab::OtroArbol;
        if (n == QLatin1String("JvContenidoStringGrid"))
            return ControlTab::Rejilla;
        if (n == QLatin1String("JvContenidoListView"))
            return ControlTab::Lista;
        if (n == QLatin1String("JvContenidoDBGridCuentas"))
            return ControlTab::Cuentas;
        if (n == QLatin1String("JvAccionesPanelXPBar"))
            return ControlTab::Panel;
        if (monitor && p == monitor)
            return ControlTab::Monitor;
        if (mensajes && p == mensajes)
            return ControlTab::Mensajes;
    }
    return ControlTab::Ninguno;
}

QWidget *TTecladoPrincipal::arbol_activo() const
{
    auto *nav = m_ventana.findChild<QToolBox *>(QStringLiteral("JvNavegacion"));
    // Returns the first QTreeWidget inside the toolbox's current page.
    return nav && nav->currentWidget() ? nav->currentWidget()->findChild<QTreeWidget *>() : nullptr;
}

QWidget *TTecladoPrincipal::widget_de(ControlTab c) const
{
    switch (c) {
    case ControlTab::ArbolSupervision:
    case ControlTab::OtroArbol: return arbol_activo();
    case ControlTab::Rejilla: return w("JvContenidoStringGrid");
    case ControlTab::Lista: {
        auto *lista = m_ventana.findChild<TVistaContenido *>(QStringLiteral("JvContenidoListView"));
        // The list stands for whichever view TVistaContenido has active.
        return lista ? lista->vistaActiva() : nullptr;
    }
    case ControlTab::Cuentas: return w("JvContenidoDBGridCuentas");
    case ControlTab::Panel: return w("JvAccionesPanelXPBar");
    case ControlTab::Monitor: return m_monitor ? m_monitor() : nullptr;
    case ControlTab::Mensajes: return m_mensajes ? m_mensajes() : nullptr;
    case ControlTab::Ninguno: break;
    }
    return nullptr;
}

VisiblesTab TTecladoPrincipal::visibles() const
{
    const auto visible = [](QWidget *x) { return x && x->isVisible(); };
    VisiblesTab v;
    // Content visibility is read from the panels that hold each control, not from the controls
    // themselves.
    v.rejilla = visible(w("JvContenidoPanelStringGrid"));
    v.lista = visible(w("JvContenidoPanelListView"));
    v.cuentas = visible(w("JvContenidoPanelDBGrid"));
    v.panel = m_panel.isVisible();
    v.monitor = visible(m_monitor ? m_monitor() : nullptr);
    v.mensajes = visible(m_mensajes ? m_mensajes() : nullptr);
    v.navegacion = visible(w("JvNavegacion"));
    return v;
}

bool TTecladoPrincipal::ventana_propia(const QWidget *activa) const
{
    if (!activa)
        return false;
    if (activa == &m_ventana)
        return true;
    // The print monitor and the conversations while they float.
    for (const auto &f : {m_monitor, m_mensajes}) {
        QWidget *x = f ? f() : nullptr;
        if (x && x->window() == activa)
            return true;
    }
    return false;
}

bool TTecladoPrincipal::en_panel(const QWidget *w) const
{
    return control_de(w) == ControlTab::Panel;
}

void TTecladoPrincipal::tabulador(QWidget *foco)
{
    const ControlTab desde = control_de(foco);
    // Passed so that destino_tab returns the kind of tree that is really active.
    const ControlTab arbol = control_de(arbol_activo());
    const ControlTab hacia = TecladoPanel::destino_tab(desde, visibles(), arbol);
    QWidget *destino = widget_de(hacia);
    if (!destino)
        return;
    // The floating panes are windows of their own.
    if (destino->window() != QApplication::activeWindow()) {
        // The target's window, which may be a floating pane behind the main one, is raised and
        // activated before it gets focus.
        destino->window()->raise();
        destino->window()->activateWindow();
        QApplication::setActiveWindow(destino->window());
    }
    destino->setFocus(Qt::TabFocusReason);
    // Coming from the content, the header of bar 0 is marked at once.
    if (hacia == ControlTab::Panel && es_contenido(desde)) {
        comprobar_reconstruccion();
        borrar_marca();
        if (m_panel.barra(0)) {
            m_cursor.marcada = {0, -1, -1};
            marcar_barra(m_panel.barra(0));
        }
    }
}

void TTecladoPrincipal::arriba_abajo(bool abajo)
{
    comprobar_reconstruccion();
    const QList<LineaPanel> l = lineas();
    const LineaPanel antes = m_cursor.marcada;
    if (!TecladoPanel::mover(m_cursor, l, abajo))
        return;
    const LineaPanel ahora = m_cursor.marcada;
    // Removing the old outline first means alternar_marco always draws, even when the new line is
    // the old one.
    if (antes.barra >= 0) {
        delete m_marco;
        m_marco = nullptr;
    }
    dibujar(ahora);
}

void TTecladoPrincipal::intro()
{
    comprobar_reconstruccion();
    TBarraXP *b = barra_marcada();
    if (!b)
        return;
    // A header line toggles the fold; the panel relayouts through plegadoCambiado.
    if (m_cursor.marcada.elemento == -1) {
        b->setPlegada(!b->plegada());
        return;
    }
    const QList<QToolButton *> items = b->items();
    const int i = m_cursor.marcada.indice;
    // The index came from lineas and may be stale after a rebuild or a hide, so it is checked
    // again.
    if (i >= 0 && i < items.size() && !items.at(i)->isHidden())
        items.at(i)->click();
}

bool TTecladoPrincipal::tecla(QObject *watched, int key)
{
    QWidget *foco = QApplication::focusWidget();
    // Each press once, at its first receiver.
    if (watched != (foco ? static_cast<QObject *>(foco) : static_cast<QObject *>(&m_ventana)))
        return false;
    // Keys in other windows, such as dialogs, pass untouched.
    if (!ventana_propia(QApplication::activeWindow()))
        return false;
    bool consumida = false;
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && foco && en_panel(foco)) {
        arriba_abajo(key == Qt::Key_Down);
        consumida = true;
    }
    if (key == Qt::Key_Tab) {
        // The toolkit's own Tab never moves the focus a second time.
        if (control_de(foco) != ControlTab::Ninguno) {
            tabulador(foco);
            consumida = true;
        }
    }
    // Enter is acted on but not consumed, so the focused widget receives it too.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && foco && en_panel(foco))
        intro();
    return consumida;
}

bool TTecladoPrincipal::eventFilter(QObject *watched, QEvent *event)
{
    // The synthetic press sent below comes back through this filter. While converting, every event
    // passes untouched, so the press reaches the focus widget's own handling and not tecla.
    if (m_convirtiendo)
        return false;
    if (event->type() == QEvent::KeyPress)
        return tecla(watched, static_cast<QKeyEvent *>(event)->key());
    if (event->type() == QEvent::Wheel) {
        QWidget *foco = QApplication::focusWidget();
        if (!foco)
            return false;
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        // A positive vertical delta becomes Up, and zero or negative becomes Down. The wheel event
        // itself is always consumed when something has focus.
        QKeyEvent pulsacion(QEvent::KeyPress, delta > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
        m_convirtiendo = true;
        QApplication::sendEvent(foco, &pulsacion);
        m_convirtiendo = false;
        return true;
    }
    return false;
}

void TTecladoPrincipal::foco_cambiado(QWidget *antes, QWidget *ahora)
{
    const ControlTab de = control_de(antes);
    const ControlTab a = control_de(ahora);
    // A move within one kind of control changes nothing, except between navigation trees, whose
    // headers differ.
    if (de == a && de != ControlTab::OtroArbol)
        return;
    if (antes && de != ControlTab::Ninguno && (de != a || antes != ahora)) {
        colorear_cabecera(antes, false);
        if (de == ControlTab::Panel) {
            comprobar_reconstruccion();
            // Leaving the panel erases the outline and the marked line.
            borrar_marca();
        }
    }
    if (ahora && a != ControlTab::Ninguno) {
        colorear_cabecera(ahora, true);
        if (a == ControlTab::Panel) {
            comprobar_reconstruccion();
            m_cursor.cursor = 0;
            m_cursor.marcada.elemento = -1;
        }
        // m_al_entrar_rejilla is optional and runs on every entry into the grid.
        if (a == ControlTab::Rejilla && m_al_entrar_rejilla)
            m_al_entrar_rejilla();
    }
}
