// The main window's two dock sites: the print monitor's and the conversation list's.
#include "EscritorioPrincipal.h"

#include "EscritorioAyudas.h"
#include "AsaAnclaje.h"
#include "Contenido.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QVBoxLayout>

using namespace Escritorio;
using namespace EscritorioAyudas;

// Builds one dock site: an empty container whose layout later receives the docked window, plus a
// hidden placeholder. The placeholder holds a header and a link and is shown while the window
// floats. The link's clicks arrive through this object's event filter, which recognises the label
// by the object name set here.
QWidget *TEscritorioPrincipal::crear_anclaje(SitioAnclaje &s, const char *nombre)
{
    auto *sitio = new QWidget;
    sitio->setObjectName(L(nombre));
    auto *capa = new QVBoxLayout(sitio);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    s.anclaje = new QWidget(sitio);
    s.anclaje->setObjectName(L(nombre) + L("Anclaje"));
    auto *capaAnclaje = new QVBoxLayout(s.anclaje);
    capaAnclaje->setContentsMargins(0, 0, 0, 0);
    capaAnclaje->addWidget(crear_cabecera(s.anclaje, L(nombre) + L("AnclajeHeader")));
    auto *enlace = new QLabel(s.anclaje);
    enlace->setObjectName(L(nombre) + L("AnclajeLabel"));
    enlace->setStyleSheet(L("QLabel { color: blue; text-decoration: underline; padding: 6px; }"));
    enlace->setCursor(Qt::PointingHandCursor);
    enlace->setWordWrap(true);
    enlace->installEventFilter(this);
    capaAnclaje->addWidget(enlace);
    capaAnclaje->addStretch();
    capa->addWidget(s.anclaje);
    s.anclaje->hide();
    return sitio;
}

void TEscritorioPrincipal::acoplar_ventanas(QWidget *frmMonitor, QWidget *frmColaMensajes)
{
    // A window is docked only into the site whose name matches its object name, so a null or
    // unrelated widget is skipped.
    for (auto [s, v] : {std::pair{&m_monitor, frmMonitor}, std::pair{&m_mensajes, frmColaMensajes}}) {
        if (!v || v->objectName() != s->nombre)
            continue;
        // Filtering the window lets eventFilter see its Close event while it floats.
        v->installEventFilter(this);
        // A grip is created only once per window, so calling this again does not double the drag
        // connections.
        if (!v->findChild<TAsaAnclaje *>()) {
            auto *asa = new TAsaAnclaje(v);
            SitioAnclaje *sitio = s;
            connect(asa, &TAsaAnclaje::arrastrada, this,
                    [this, sitio](const QPoint &global, const QPoint &agarre) { arrastrar(*sitio, global, agarre); });
            connect(asa, &TAsaAnclaje::soltada, this, [this, sitio](const QPoint &global) { soltar(*sitio, global); });
        }
        acoplar(*s, v);
    }
}

void TEscritorioPrincipal::acoplar(SitioAnclaje &s, QWidget *ventana)
{
    // Any manual docking ends a pending restoration of saved pane sizes.
    terminar_restauracion();
    // Keeps the floating geometry before reparenting, so the next undock reopens at that size.
    if (s.flotante && s.ventana)
        s.geometria_flotante = s.ventana->geometry();
    s.ventana = ventana;
    s.flotante = false;
    // Reparenting hides a widget, so the window then takes the pane's shown or hidden state rather
    // than its own.
    const bool visible = !s.sitio->isHidden();
    ventana->setParent(s.sitio, Qt::Widget);
    s.sitio->layout()->addWidget(ventana);
    ventana->setVisible(visible);
    s.anclaje->hide();
    // Re-enables the splitter bar that desacoplar disabled.
    s.divisor->handle(1)->setEnabled(true);
}

void TEscritorioPrincipal::desacoplar(SitioAnclaje &s, const QRect &flotando)
{
    // Does nothing when there is no window or it already floats.
    if (!s.ventana || s.flotante)
        return;
    terminar_restauracion();
    QWidget *v = s.ventana;
    s.sitio->layout()->removeWidget(v);
    s.flotante = true;
    // Qt::Tool turns it into a floating tool window owned by the main window.
    v->setParent(&m_ventana, Qt::Tool);
    // A valid rectangle passed in wins. Otherwise the window stays at its current screen position
    // and takes the last floating size, or its docked size if it never floated.
    const QRect g = flotando.isValid() ? flotando
                                       : QRect(v->mapToGlobal(QPoint(0, 0)), s.geometria_flotante.isValid()
                                                                                 ? s.geometria_flotante.size()
                                                                                 : v->size());
    v->setGeometry(g);
    s.geometria_flotante = g;
    v->setVisible(!s.sitio->isHidden());
    s.anclaje->show();
    s.divisor->handle(1)->setEnabled(false);
    // With the window gone, the pane holds only the placeholder, so that pane is set to 50 and the
    // first child of the splitter takes the rest.
    poner_tamanos(s.divisor, {0, 50}, 0);
}

void TEscritorioPrincipal::arrastrar(SitioAnclaje &s, const QPoint &global, const QPoint &agarre)
{
    if (!s.ventana)
        return;
    // agarre is the grip's offset inside the window, so the window's corner follows the cursor
    // without jumping.
    const QPoint esquina = global - agarre;
    // The first drag of a docked window only undocks it at the cursor; later drags move the
    // floating window.
    if (!s.flotante) {
        const QSize tamano = s.geometria_flotante.isValid() ? s.geometria_flotante.size() : s.ventana->size();
        if (&s == &m_monitor)
            JvMonitorUnDock(QRect(esquina, tamano));
        else
            JvMensajesUnDock(QRect(esquina, tamano));
        return;
    }
    s.ventana->move(esquina);
}

void TEscritorioPrincipal::soltar(SitioAnclaje &s, const QPoint &global)
{
    if (!s.ventana || !s.flotante)
        return;
    // Only over its own pane: each pane takes one window.
    if (!s.sitio->isVisible() || !QRect(s.sitio->mapToGlobal(QPoint(0, 0)), s.sitio->size()).contains(global))
        return;
    if (&s == &m_monitor)
        JvMonitorDockDrop(s.ventana);
    else
        JvMensajesDockDrop(s.ventana);
}

bool TEscritorioPrincipal::JvMonitorGetSiteInfo(QWidget *ventana) const
{
    return ventana && ventana->objectName() == m_monitor.nombre;
}

bool TEscritorioPrincipal::JvMensajesGetSiteInfo(QWidget *ventana) const
{
    return ventana && ventana->objectName() == m_mensajes.nombre;
}

void TEscritorioPrincipal::JvMonitorDockDrop(QWidget *ventana)
{
    if (JvMonitorGetSiteInfo(ventana))
        acoplar(m_monitor, ventana);
}

void TEscritorioPrincipal::JvMensajesDockDrop(QWidget *ventana)
{
    if (JvMensajesGetSiteInfo(ventana))
        acoplar(m_mensajes, ventana);
}

void TEscritorioPrincipal::JvMonitorUnDock(const QRect &flotando)
{
    desacoplar(m_monitor, flotando);
}

void TEscritorioPrincipal::JvMensajesUnDock(const QRect &flotando)
{
    desacoplar(m_mensajes, flotando);
}

// Clicking the placeholder link docks the floating window back into its own pane.
void TEscritorioPrincipal::JvMonitorAnclajeLabelClick()
{
    if (m_monitor.ventana)
        acoplar(m_monitor, m_monitor.ventana);
}

void TEscritorioPrincipal::JvMensajesAnclajeLabelClick()
{
    if (m_mensajes.ventana)
        acoplar(m_mensajes, m_mensajes.ventana);
}

// Triggering the Ver menu item runs the same toggle as the menu, so the pane hides and the item's
// picture stays in step.
void TEscritorioPrincipal::FrmMonitorClose()
{
    m_monitor.item->trigger();
}

void TEscritorioPrincipal::FrmColaMensajesClose()
{
    m_mensajes.item->trigger();
}
