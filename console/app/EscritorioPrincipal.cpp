// The main window's desktop: panes, splitters, the "Ver" menu and the default desktop. The
// dock sites are in EscritorioAnclaje.cpp, the layout kept in Config.ini in EscritorioGuardado.cpp.
#include "EscritorioPrincipal.h"

#include "EscritorioAyudas.h"

#include "Contenido.h"
#include "Iconos.h"
#include "LanguageFile.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QResizeEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBox>
#include <QVBoxLayout>

#include <functional>

using namespace Escritorio;
using namespace EscritorioAyudas;

namespace {

int alto(const QWidget *w)
{
    return w->height();
}

// Calls back once, at the first key or mouse button pressed anywhere in the application.
class PrimerToque : public QObject
{
public:
    // A filter on qApp sees the events of every object in the application before they reach their
    // targets.
    PrimerToque(std::function<void()> alTocar, QObject *parent) : QObject(parent), m_alTocar(std::move(alTocar))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type t = event->type();
        // The callback is moved out and cleared before the call, so it runs at most once. The
        // local copy keeps the callable alive even when the call deletes this filter.
        if (m_alTocar && (t == QEvent::MouseButtonPress || t == QEvent::KeyPress || t == QEvent::Wheel)) {
            const auto alTocar = std::move(m_alTocar);
            m_alTocar = nullptr;
            alTocar();
        }
        // The event is never consumed.
        return false;
    }

private:
    std::function<void()> m_alTocar;
};

} // namespace

// m_divisor holds, left to right, navigation, content over monitor, and actions over messages.
// Navigation is inserted at index 0 after the other two columns exist.
TEscritorioPrincipal::TEscritorioPrincipal(QMainWindow &ventana, const LanguageFile &traductor,
                                           const Componentes &componentes)
    : QObject(&ventana), m_ventana(ventana), m_traductor(traductor), JvNavegacion(componentes.navegacion),
      m_contenido(componentes.contenido), m_paneles_estado(componentes.estado)
{
    m_divisor = new QSplitter(Qt::Horizontal, &m_ventana);
    JvContenidoMonitor = new QSplitter(Qt::Vertical, m_divisor);
    JvAccionesMensajes = new QSplitter(Qt::Vertical, m_divisor);
    JvContenidoMonitor->addWidget(m_contenido);
    m_panel_acciones = new QWidget(JvAccionesMensajes);
    m_panel_acciones->setObjectName(L("JvAccionesPanel"));
    auto *capaAcciones = new QVBoxLayout(m_panel_acciones);
    capaAcciones->setContentsMargins(0, 0, 0, 0);
    capaAcciones->setSpacing(0);
    capaAcciones->addWidget(componentes.acciones);
    m_divisor->insertWidget(0, JvNavegacion);
    m_ventana.setCentralWidget(m_divisor);
    // crear_paneles needs both inner splitters built and filled, since it adds the dock sites and
    // names their bars.
    crear_paneles();
    // Starting widths; a later restore or default layout replaces them.
    m_divisor->setSizes({180, 600, 200});
    // Status panels 0 to 2 follow the panes at each change of the window's size.
    m_ventana.installEventFilter(this);
}

void TEscritorioPrincipal::crear_paneles()
{
    m_divisor->setObjectName(L("JvEscritorio"));
    JvContenidoMonitor->setObjectName(L("JvContenidoMonitor"));
    JvAccionesMensajes->setObjectName(L("JvAccionesMensajes"));
    for (QSplitter *s : {m_divisor, JvContenidoMonitor, JvAccionesMensajes})
        s->setChildrenCollapsible(false);

    m_monitor.nombre = L("FrmMonitor");
    m_mensajes.nombre = L("FrmColaMensajes");
    m_monitor.divisor = JvContenidoMonitor;
    m_mensajes.divisor = JvAccionesMensajes;
    m_monitor.sitio = crear_anclaje(m_monitor, "JvMonitor");
    m_mensajes.sitio = crear_anclaje(m_mensajes, "JvMensajes");
    JvContenidoMonitor->addWidget(m_monitor.sitio);
    JvAccionesMensajes->addWidget(m_mensajes.sitio);

    // The minimums of the panes; each splitter keeps them.
    JvNavegacion->setMinimumSize(100, 100);
    JvContenidoMonitor->setMinimumWidth(100);
    m_contenido->setMinimumHeight(50);
    m_monitor.sitio->setMinimumHeight(50);
    JvAccionesMensajes->setMinimumWidth(100);
    m_panel_acciones->setMinimumHeight(50);
    m_mensajes.sitio->setMinimumHeight(50);
    // Only the middle column of the outer splitter stretches, so the splitter on its own gives a
    // size change to the content.
    for (QSplitter *s : {m_divisor, JvContenidoMonitor, JvAccionesMensajes}) {
        for (int i = 0; i < s->count(); ++i)
            s->setStretchFactor(i, i == 1 && s == m_divisor ? 1 : 0);
    }
    // A QSplitter's handle 0 is never shown, so the visible bars are numbered from 1.
    m_divisor->handle(1)->setObjectName(L("SpNavegacion"));
    m_divisor->handle(2)->setObjectName(L("SpAccionesMensajes"));
    JvContenidoMonitor->handle(1)->setObjectName(L("SpMonitor"));
    JvAccionesMensajes->handle(1)->setObjectName(L("SpMensajes"));
    // Dragging any bar ends the pending restoration. Only the outer bar moves the status panels,
    // because their widths follow the column widths.
    connect(m_divisor, &QSplitter::splitterMoved, this, [this] {
        terminar_restauracion();
        ajustar_paneles_estado();
    });
    for (QSplitter *s : {JvContenidoMonitor, JvAccionesMensajes})
        connect(s, &QSplitter::splitterMoved, this, &TEscritorioPrincipal::terminar_restauracion);
    m_divisor->installEventFilter(this);

    // Above the group-creation link: a splitter that never moves.
    if (QWidget *pagina = JvNavegacion->findChild<QWidget *>(L("JvNavegacionPage0"))) {
        auto *creacion = pagina->findChild<QWidget *>(L("JvCreacionGrupo"));
        auto *arbol = pagina->findChild<QWidget *>(L("JvNavegacionTreeView0"));
        // The tree and the link move into a new splitter whose only bar is disabled, so the link
        // stays under the tree at its own height.
        auto *sp = new QSplitter(Qt::Vertical, pagina);
        sp->setChildrenCollapsible(false);
        sp->addWidget(arbol);
        sp->addWidget(creacion);
        sp->setStretchFactor(0, 1);
        sp->handle(1)->setObjectName(L("SpCreacionGrupo"));
        sp->handle(1)->setEnabled(false);
        pagina->layout()->addWidget(sp);
    }
    crear_cabeceras();
}

void TEscritorioPrincipal::crear_cabeceras()
{
    // One header per navigation page (the supervision page's without a number) and one over
    // the action bars.
    static const char *nombres[] = {"JvNavegacionHeader0", "JvNavegacionHeader", "JvNavegacionHeader2",
                                    "JvNavegacionHeader3"};
    // A header is inserted only where it is missing, so calling this twice adds no duplicates.
    for (int i = 0; i < 4; ++i) {
        QWidget *pagina = JvNavegacion->findChild<QWidget *>(QStringLiteral("JvNavegacionPage%1").arg(i));
        if (!pagina || pagina->findChild<QLabel *>(L(nombres[i])))
            continue;
        auto *capa = static_cast<QVBoxLayout *>(pagina->layout());
        capa->insertWidget(0, crear_cabecera(pagina, L(nombres[i])));
    }
    if (!m_panel_acciones->findChild<QLabel *>(L("JvAccionesHeader")))
        static_cast<QVBoxLayout *>(m_panel_acciones->layout())
            ->insertWidget(0, crear_cabecera(m_panel_acciones, L("JvAccionesHeader")));
}

void TEscritorioPrincipal::crear_ver(QMenu *ver)
{
    // Each item shows its odd picture while its pane is shown, the next one while hidden.
    const struct {
        const char *nombre;
        void (TEscritorioPrincipal::*click)();
        int imagen;
        QAction **item;
    } items[] = {
        {"PanelDeNavegacion", &TEscritorioPrincipal::PanelDeNavegacionClick, 1, &m_item_navegacion},
        {"Acciones", &TEscritorioPrincipal::AccionesClick, 3, &m_item_acciones},
        {"MonitorDeImpresiones", &TEscritorioPrincipal::MonitorDeImpresionesClick, 5, &m_monitor.item},
        {"Mensajes", &TEscritorioPrincipal::MensajesClick, 7, &m_mensajes.item},
        {"BarraDeEstado", &TEscritorioPrincipal::BarraDeEstadoClick, 9, &m_item_barra},
    };
    for (const auto &i : items) {
        QAction *a = ver->addAction(QString());
        a->setObjectName(L(i.nombre));
        // The picture for the shown state is stored on the action, so poner_item_ver can switch
        // between it and the next one.
        a->setProperty("imagen_mostrado", i.imagen);
        poner_item_ver(a, true);
        connect(a, &QAction::triggered, this, i.click);
        *i.item = a;
    }
    ver->addSeparator();
    QAction *predeterminado = ver->addAction(QString());
    predeterminado->setObjectName(L("RestaurarEscritorioPredeterminado"));
    connect(predeterminado, &QAction::triggered, this, &TEscritorioPrincipal::RestaurarEscritorioPredeterminadoClick);
}

// Navigation headers copy their page titles. Page 1's label name has no number, matching
// crear_cabeceras.
void TEscritorioPrincipal::aplicar_textos()
{
    if (auto *paginas = qobject_cast<QToolBox *>(JvNavegacion)) {
        for (int i = 0; i < paginas->count(); ++i) {
            const QString nombre = i == 1 ? L("JvNavegacionHeader") : QStringLiteral("JvNavegacionHeader%1").arg(i);
            if (auto *cabecera = JvNavegacion->findChild<QLabel *>(nombre))
                cabecera->setText(paginas->itemText(i));
        }
    }
    for (const char *n : {"JvAccionesHeader", "JvMonitorAnclajeHeader", "JvMonitorAnclajeLabel",
                          "JvMensajesAnclajeHeader", "JvMensajesAnclajeLabel"}) {
        if (auto *l = m_ventana.findChild<QLabel *>(L(n)))
            l->setText(m_traductor.text(L(n)));
    }
}

// A resize of the main window only updates the status panels and is never consumed.
bool TEscritorioPrincipal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_ventana) {
        if (event->type() == QEvent::Resize)
            ajustar_paneles_estado();
        return false;
    }
    // Resizes of the outer splitter are taken over only once the window is visible; before that
    // the splitter lays itself out.
    if (watched == m_divisor && event->type() == QEvent::Resize && m_ventana.isVisible())
        return redimensionar_divisor(event);
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched->objectName() == QLatin1String("JvMonitorAnclajeLabel"))
            JvMonitorAnclajeLabelClick();
        else if (watched->objectName() == QLatin1String("JvMensajesAnclajeLabel"))
            JvMensajesAnclajeLabelClick();
        return false;
    }
    // A floating window closed by its title bar hides its pane through the menu.
    if (event->type() == QEvent::Close) {
        // A zero timer runs the menu toggle after the close event has been handled.
        if (watched == m_monitor.ventana && m_monitor.flotante && !m_monitor.sitio->isHidden())
            QTimer::singleShot(0, this, &TEscritorioPrincipal::FrmMonitorClose);
        else if (watched == m_mensajes.ventana && m_mensajes.flotante && !m_mensajes.sitio->isHidden())
            QTimer::singleShot(0, this, &TEscritorioPrincipal::FrmColaMensajesClose);
    }
    return false;
}

bool TEscritorioPrincipal::redimensionar_divisor(QEvent *event)
{
    // The panes' sizes before the splitter shares the change out on its own: the
    // resize rule shares a change of the window; a change of the client area alone (the
    // status bar shown or hidden) goes to the content.
    const auto *e = static_cast<QResizeEvent *>(event);
    // The layout is recorded with the old size, so the shares are computed from the state before
    // the change.
    Disposicion d = disposicion();
    d.ancho = e->oldSize().width();
    d.alto = e->oldSize().height();
    // Compares against the last recorded window size. A difference means the window itself
    // changed; otherwise only the client area did.
    const bool ventana = m_ventana.size() != m_tamano_ventana;
    m_tamano_ventana = m_ventana.size();
    // While a restore is pending, the splitter handles the event first and the saved sizes are put
    // back afterwards, so they hold whatever size arrives.
    if (m_paneles_restaurados) {
        static_cast<QObject *>(m_divisor)->event(event);
        poner_paneles();
        return true;
    }
    // An empty old size, or a window change while the rule is off, leaves the splitter to its own
    // behaviour.
    if (d.ancho <= 0 || d.alto <= 0 || (ventana && !m_regla))
        return false;
    Redimension r;
    if (ventana) {
        r = redimensionar(d, e->size().width(), e->size().height());
    } else {
        // A client-only change keeps the side column, monitor and messages sizes, and the content
        // takes the difference.
        r = {e->size().width(), e->size().height(), d.ancho_lateral, d.alto_monitor, d.alto_mensajes, 0, 0};
    }
    static_cast<QObject *>(m_divisor)->event(event);
    aplicar_redimension(r);
    return true;
}

bool TEscritorioPrincipal::mostrado(const QWidget *w) const
{
    return !w->isHidden();
}

// Gives a pane's size to use: the current one while shown, otherwise the remembered one if
// positive. Hidden with recordado 240 gives 240; hidden with recordado 0 gives actual.
int TEscritorioPrincipal::oculto(const QWidget *panel, int recordado, int actual) const
{
    return mostrado(panel) || recordado <= 0 ? actual : recordado;
}

Disposicion TEscritorioPrincipal::disposicion() const
{
    Disposicion d;
    d.ancho = m_divisor->width();
    d.alto = m_divisor->height();
    d.navegacion = mostrado(JvNavegacion);
    d.alto_navegacion = JvNavegacion->height();
    d.ancho_contenido_monitor = JvContenidoMonitor->width();
    d.lateral = mostrado(JvAccionesMensajes);
    d.ancho_lateral = JvAccionesMensajes->width();
    d.alto_contenido = m_contenido->height();
    d.monitor = mostrado(m_monitor.sitio);
    d.alto_monitor = m_monitor.sitio->height();
    d.acciones = mostrado(m_panel_acciones);
    d.alto_acciones = m_panel_acciones->height();
    d.mensajes = mostrado(m_mensajes.sitio);
    d.alto_mensajes = m_mensajes.sitio->height();
    return d;
}

void TEscritorioPrincipal::aplicar_redimension(const Redimension &r)
{
    // Each splitter is set only when its panes are shown. The content, at index 1 in the outer
    // splitter and 0 in the inner ones, takes what is left.
    if (mostrado(JvAccionesMensajes))
        poner_tamanos(m_divisor, {JvNavegacion->width(), 0, r.ancho_lateral}, 1);
    if (mostrado(m_monitor.sitio))
        poner_tamanos(JvContenidoMonitor, {0, r.alto_monitor}, 0);
    if (mostrado(m_panel_acciones) && mostrado(m_mensajes.sitio))
        poner_tamanos(JvAccionesMensajes, {0, r.alto_mensajes}, 0);
    // Room the minimums need: the window grows by it.
    const int dw = r.ancho - m_divisor->width();
    const int dh = r.alto - m_divisor->height();
    // Growth waits for a zero timer, outside the resize event, and is skipped when maximized. For
    // example, r.ancho 900 against an 850-wide splitter grows the window by 50.
    if ((dw > 0 || dh > 0) && !m_ventana.isMaximized())
        QTimer::singleShot(0, this, [this, dw, dh] { crecer_ventana(qMax(0, dw), qMax(0, dh)); });
}

void TEscritorioPrincipal::crecer_ventana(int ancho, int alto)
{
    // A maximized window (or one whose maximize is on its way) keeps the screen's size.
    if ((ancho <= 0 && alto <= 0) || (m_ventana.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    // The other panes keep their sizes: the rule is off while the window takes its size.
    const QList<int> antes = m_divisor->sizes();
    m_regla = false;
    m_ventana.resize(m_ventana.width() + ancho, m_ventana.height() + alto);
    m_regla = true;
    QList<int> tamanos = antes;
    // All the growth goes to the content column, so navigation and the side column keep their
    // widths.
    tamanos[1] += ancho;
    m_divisor->setSizes(tamanos);
}

void TEscritorioPrincipal::ajustar_paneles_estado()
{
    // A hidden navigation pane counts as zero width in the status panels' split.
    const int navegacion = mostrado(JvNavegacion) ? JvNavegacion->width() : 0;
    const auto p = paneles_estado(navegacion, JvContenidoMonitor->width(), m_ventana.statusBar()->width());
    // Negative widths are clamped to 0.
    for (size_t i = 0; i < m_paneles_estado.size(); ++i)
        m_paneles_estado[i]->setFixedWidth(qMax(0, p[i]));
}

void TEscritorioPrincipal::poner_item_ver(QAction *item, bool visible)
{
    const int impar = item->property("imagen_mostrado").toInt();
    // An item with imagen_mostrado 5 shows picture 5 while its pane is visible and picture 6 while
    // it is hidden.
    const int imagen = visible ? impar : impar + 1;
    item->setProperty("imagen", imagen);
    item->setIcon(TIconos::principal().icono(TIconos::Menu, imagen));
}

void TEscritorioPrincipal::PanelDeNavegacionClick()
{
    terminar_restauracion();
    // n is the navigation width: the current one while shown, the remembered one while hidden.
    const int n = oculto(JvNavegacion, m_ancho_navegacion, JvNavegacion->width());
    const int c = JvContenidoMonitor->width();
    const int s = JvAccionesMensajes->width();
    const bool lateral = mostrado(JvAccionesMensajes);
    if (mostrado(JvNavegacion)) {
        m_ancho_navegacion = n;
        JvNavegacion->hide();
        // With a side column, the freed width and bar are shared between content and side by
        // repartir_tamano, which is given 100 for each.
        if (lateral) {
            int total = c + s + n + m_divisor->handleWidth();
            const Reparto r = repartir_tamano(c + s, c, 100, s, 100, total);
            m_divisor->setSizes({0, r.contenido, r.lateral});
        }
    } else {
        int crecer = 0;
        // Without a side column, the content simply gives up n.
        Reparto r{c - n, s};
        const int libre = c + s - n - m_divisor->handleWidth();
        if (lateral) {
            int total = libre;
            r = repartir_tamano(c + s, c, 100, s, 100, total);
            // total can come back larger than the free space; the excess is how much the window
            // must widen.
            crecer = total - libre;
        } else if (c - n - m_divisor->handleWidth() < 100) {
            // With c 300, n 180 and a 5-pixel bar, 115 is left and nothing grows. With c 250 only
            // 65 is left, so the window grows by 35.
            crecer = 100 - (c - n - m_divisor->handleWidth());
        }
        const int falta_alto = qMax(0, 100 - m_divisor->height());
        // The window grows before navigation is shown, so its minimums fit when the splitter lays
        // it out.
        crecer_ventana(crecer, falta_alto);
        JvNavegacion->show();
        m_divisor->setSizes({n, r.contenido, lateral ? r.lateral : 0});
    }
    poner_item_ver(m_item_navegacion, mostrado(JvNavegacion));
    ajustar_paneles_estado();
}

void TEscritorioPrincipal::panel_lateral(QWidget *panel, int alto_otro)
{
    // Showing a pane of the side column above or below the other one: the window grows when
    // the other would fall below its 50.
    const int falta = 50 + JvAccionesMensajes->handleWidth() - (alto_otro - 50);
    if (falta > 0)
        crecer_ventana(0, falta);
    panel->show();
}

void TEscritorioPrincipal::AccionesClick()
{
    terminar_restauracion();
    // Hiding the last shown pane of the side column hides the whole column.
    if (mostrado(m_panel_acciones)) {
        m_panel_acciones->hide();
        if (!mostrado(m_mensajes.sitio))
            AccionesMensajesClick();
    } else if (mostrado(m_mensajes.sitio)) {
        const int mensajes = alto(m_mensajes.sitio);
        panel_lateral(m_panel_acciones, mensajes);
        // The messages pane keeps its height, but leaves at least 50 plus the bar for the actions
        // pane.
        poner_tamanos(JvAccionesMensajes, {0, qMin(mensajes, JvAccionesMensajes->height() - 50 -
                                                                  JvAccionesMensajes->handleWidth())}, 0);
    } else {
        m_panel_acciones->show();
        AccionesMensajesClick();
        // When both panes were hidden, the side column is shown as well.
        crecer_ventana(0, qMax(0, 50 - m_divisor->height()));
    }
    poner_item_ver(m_item_acciones, mostrado(m_panel_acciones));
}

void TEscritorioPrincipal::MensajesClick()
{
    terminar_restauracion();
    SitioAnclaje &s = m_mensajes;
    if (mostrado(s.sitio)) {
        s.sitio->hide();
        if (!mostrado(m_panel_acciones))
            AccionesMensajesClick();
        if (s.ventana)
            s.ventana->hide();
    } else {
        if (mostrado(m_panel_acciones)) {
            const int acciones = alto(m_panel_acciones);
            panel_lateral(s.sitio, acciones);
            // Messages take half the actions pane's height, and at least 50.
            poner_tamanos(JvAccionesMensajes, {0, qMax(50, acciones / 2)}, 0);
        } else {
            s.sitio->show();
            AccionesMensajesClick();
            crecer_ventana(0, qMax(0, 50 - m_divisor->height()));
        }
        if (s.ventana)
            s.ventana->show();
    }
    poner_item_ver(s.item, mostrado(s.sitio));
}

void TEscritorioPrincipal::MonitorDeImpresionesClick()
{
    terminar_restauracion();
    SitioAnclaje &s = m_monitor;
    if (mostrado(s.sitio)) {
        // Only a docked monitor's height is remembered; a floating one leaves the stored value
        // unchanged.
        if (!s.flotante)
            m_alto_monitor = s.sitio->height();
        s.sitio->hide();
        if (s.ventana)
            s.ventana->hide();
    } else {
        // A floating monitor leaves only the 50-high placeholder in the pane.
        const int alto_monitor = s.flotante ? 50 : qMax(50, oculto(s.sitio, m_alto_monitor, s.sitio->height()));
        // The content must keep 50 after giving up the monitor's height and the bar; any shortfall
        // grows the window.
        const int falta = 50 - (m_contenido->height() - alto_monitor - JvContenidoMonitor->handleWidth());
        if (falta > 0)
            crecer_ventana(0, falta);
        if (s.ventana)
            s.ventana->show();
        s.sitio->show();
        poner_tamanos(JvContenidoMonitor, {0, alto_monitor}, 0);
    }
    poner_item_ver(s.item, mostrado(s.sitio));
}

void TEscritorioPrincipal::BarraDeEstadoClick()
{
    terminar_restauracion();
    QStatusBar *barra = m_ventana.statusBar();
    barra->setVisible(barra->isHidden());
    poner_item_ver(m_item_barra, mostrado(barra));
}

void TEscritorioPrincipal::AccionesMensajesClick()
{
    terminar_restauracion();
    if (mostrado(JvAccionesMensajes)) {
        const QList<int> antes = m_divisor->sizes();
        m_ancho_lateral = JvAccionesMensajes->width();
        JvAccionesMensajes->hide();
        // The side width and its bar go to the content, and the hidden column gets 0.
        m_divisor->setSizes({antes[0], antes[1] + antes[2] + m_divisor->handleWidth(), 0});
        return;
    }
    const QList<int> antes = m_divisor->sizes();
    // The side column returns at its remembered width, at least 100. The window widens if the
    // content would fall below 100.
    const int lateral = qMax(100, oculto(JvAccionesMensajes, m_ancho_lateral, JvAccionesMensajes->width()));
    const int falta = 100 - (JvContenidoMonitor->width() - lateral - m_divisor->handleWidth());
    if (falta > 0)
        crecer_ventana(falta, 0);
    JvAccionesMensajes->show();
    poner_tamanos(m_divisor, {antes[0], 0, lateral}, 1);
}

void TEscritorioPrincipal::RestaurarEscritorioPredeterminadoClick()
{
    // Updates are off so the steps below do not repaint one by one, and the rule is off so the
    // toggles do not share out sizes.
    m_ventana.setUpdatesEnabled(false);
    m_regla = false;
    m_ventana.showMaximized();
    if (!mostrado(JvNavegacion))
        PanelDeNavegacionClick();
    if (!mostrado(m_panel_acciones))
        AccionesClick();
    if (!mostrado(m_mensajes.sitio))
        MensajesClick();
    if (m_mensajes.ventana) {
        m_mensajes.ventana->show();
        // A floating window is docked back into its pane.
        if (m_mensajes.flotante)
            acoplar(m_mensajes, m_mensajes.ventana);
    }
    if (!mostrado(m_monitor.sitio))
        MonitorDeImpresionesClick();
    if (m_monitor.ventana) {
        m_monitor.ventana->show();
        if (m_monitor.flotante)
            acoplar(m_monitor, m_monitor.ventana);
    }
    if (!mostrado(m_ventana.statusBar()))
        BarraDeEstadoClick();
    // Resetting the columns is a hook; while it is unset, the columns stay as they are.
    if (m_columnas_predeterminadas)
        m_columnas_predeterminadas();
    m_regla = true;
    // The shares are of the window's size as it is now, and again once the maximize arrives.
    restaurar_paneles({}, true);
    m_ventana.setUpdatesEnabled(true);
}

void TEscritorioPrincipal::restaurar_paneles(const Paneles &paneles, bool predeterminado)
{
    m_paneles_restaurados = paneles;
    m_paneles_predeterminados = predeterminado;
    // The first key, click or wheel anywhere in the application ends the restoration, so the
    // user's changes after that are not overridden.
    if (!m_primer_toque)
        m_primer_toque = new PrimerToque([this] { terminar_restauracion(); }, this);
    poner_paneles();
}

void TEscritorioPrincipal::poner_paneles()
{
    if (!m_paneles_restaurados)
        return;
    // Default shares are recomputed from the window's current size each time, while saved shares
    // are used as stored.
    const Paneles p = m_paneles_predeterminados ? paneles_predeterminados(m_ventana.width(), m_ventana.height()) : *m_paneles_restaurados;
    // A hidden pane keeps its size for when it is shown again.
    if (!mostrado(JvNavegacion))
        m_ancho_navegacion = p.navegacion;
    if (!mostrado(JvAccionesMensajes))
        m_ancho_lateral = p.lateral;
    if (!mostrado(m_monitor.sitio))
        m_alto_monitor = p.monitor;
    poner_tamanos(m_divisor, {p.navegacion, 0, p.lateral}, 1);
    if (mostrado(m_panel_acciones) && mostrado(m_mensajes.sitio))
        poner_tamanos(JvAccionesMensajes, {0, p.mensajes}, 0);
    if (mostrado(m_monitor.sitio) && !m_monitor.flotante)
        poner_tamanos(JvContenidoMonitor, {0, p.monitor}, 0);
    if (m_paneles_predeterminados) {
        // In the default layout, the monitor's actions take a quarter of the monitor pane's width.
        m_ancho_acciones_monitor = m_monitor.sitio->width() / 4;
        if (QWidget *acciones = acciones_monitor())
            acciones->resize(m_ancho_acciones_monitor, acciones->height());
    }
    ajustar_paneles_estado();
}

void TEscritorioPrincipal::terminar_restauracion()
{
    // Dropping the saved sizes stops later resizes from putting them back, and deleting the
    // first-touch filter stops it from watching events.
    m_paneles_restaurados.reset();
    delete m_primer_toque;
}

QWidget *TEscritorioPrincipal::acciones_monitor() const
{
    // Null while there is no monitor window.
    return m_monitor.ventana ? m_monitor.ventana->findChild<QWidget *>(L("JvAccionesMonitor")) : nullptr;
}
