// The main window's desktop as kept in Config.ini: restored at the first show, saved at close.
#include "EscritorioPrincipal.h"

#include "EscritorioAyudas.h"
#include "IniFile.h"
#include "LanguageFile.h"
#include "MessageBox.h"
#include "Paths.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>

using namespace Escritorio;
using namespace EscritorioAyudas;

// Without a window section the default desktop is laid out instead. A shown monitor pane is first
// toggled off, so the default layout shows it again through its own toggle.
void TEscritorioPrincipal::restaurar()
{
    const IniFile ini(Paths::configIni());
    if (!ini.sectionExists(kVentana)) {
        m_primer_arranque = true;
        if (mostrado(m_monitor.sitio))
            MonitorDeImpresionesClick();
        RestaurarEscritorioPredeterminadoClick();
        return;
    }
    // The resize rule stays off while the saved state is applied, and comes back on just before
    // the saved sizes are set.
    m_regla = false;
    // Sizes and places beyond the screen (a hand-edited file) are brought onto it.
    const QRect pantalla = m_ventana.screen()->availableGeometry();
    const auto leer_en_pantalla = [&](const QString &s) { return en_pantalla(leer(ini, s), pantalla); };
    const EstadoControl ventana = leer_en_pantalla(kVentana);
    if (ventana.maximizado) {
        m_ventana.showMaximized();
    } else {
        m_ventana.showNormal();
        m_ventana.setGeometry(ventana.left, ventana.top, ventana.width, ventana.height);
    }
    const auto seccion = [&](const char *nombre) { return leer_en_pantalla(L(nombre)); };
    Paneles paneles;

    const EstadoControl navegacion = seccion("JvNavegacion");
    // Sizes are only collected here and applied together at the end. A pane saved as hidden is
    // switched with its Ver menu toggle.
    paneles.navegacion = navegacion.width;
    if (!navegacion.visible)
        PanelDeNavegacionClick();

    const EstadoControl mensajes = seccion("JvMensajes");
    paneles.mensajes = mensajes.height;
    if (!mensajes.visible)
        MensajesClick();

    // Restores a dockable window. The undocked size is always restored, but the place and
    // visibility only when the window was saved visible. A window saved hidden gets a rectangle at
    // the origin with its undocked size. A window saved floating is undocked into that rectangle
    // once it is brought onto the screen.
    const auto ventana_acoplable = [&](SitioAnclaje &s) {
        const EstadoControl e = leer_en_pantalla(s.nombre);
        // A window that does not exist yet has its section read, but nothing changes.
        if (!s.ventana)
            return;
        QRect g(0, 0, e.undock_width, e.undock_height);
        if (e.visible) {
            s.ventana->show();
            g = QRect(e.left, e.top, e.width, e.height);
        }
        s.geometria_flotante = QRect(g.topLeft(), QSize(e.undock_width, e.undock_height));
        if (e.flotante)
            desacoplar(s, flotante_en_pantalla(g));
    };
    ventana_acoplable(m_mensajes);

    const EstadoControl acciones = seccion("JvAcciones");
    if (!acciones.visible)
        AccionesClick();

    const EstadoControl lateral = seccion("JvAccionesMensajes");
    paneles.lateral = lateral.width;
    // The side column is toggled only when it was saved shown and is hidden now.
    if (lateral.visible && !mostrado(JvAccionesMensajes))
        AccionesMensajesClick();

    const EstadoControl monitor = seccion("JvMonitor");
    paneles.monitor = monitor.height;
    if (!monitor.visible)
        MonitorDeImpresionesClick();
    ventana_acoplable(m_monitor);

    // The monitor's actions width is kept even without a monitor window, so guardar can write it
    // back.
    m_ancho_acciones_monitor = seccion("FrmMonitor.JvAcciones").width;
    if (QWidget *a = acciones_monitor())
        a->resize(m_ancho_acciones_monitor, a->height());

    if (!seccion("JvStatusBar").visible)
        BarraDeEstadoClick();
    m_regla = true;
    // Exactly as saved, whatever size the window manager gives the window and when.
    restaurar_paneles(paneles, false);
}

QRect TEscritorioPrincipal::flotante_en_pantalla(const QRect &ventana) const
{
    // A window's frame is taken to be the main window's.
    const QRect marco = m_ventana.frameGeometry();
    // The margins are frame minus client on each side. For example, a client top at 30 under a
    // frame top at 0 gives a top margin of 30.
    const QRect cliente = m_ventana.geometry();
    const QMargins margenes(cliente.left() - marco.left(), cliente.top() - marco.top(),
                            marco.right() - cliente.right(), marco.bottom() - cliente.bottom());
    QScreen *pantalla = m_ventana.screen() ? m_ventana.screen() : QGuiApplication::primaryScreen();
    return pantalla ? dentro_de_pantalla(ventana, margenes, pantalla->availableGeometry()) : ventana;
}

void TEscritorioPrincipal::guardar()
{
    IniFile ini(Paths::configIni());
    // The ten sections in one write of the file.
    ini.beginUpdate();
    // Records a widget's client geometry; the undocked size defaults to its current size.
    const auto de = [](const QWidget *w, bool visible) {
        EstadoControl e;
        e.visible = visible;
        // A window's place without its frame, as it is restored.
        e.left = w->geometry().x();
        e.top = w->geometry().y();
        e.width = w->width();
        e.height = w->height();
        e.undock_width = w->width();
        e.undock_height = w->height();
        return e;
    };
    const auto acoplable = [&](const SitioAnclaje &s) {
        if (!s.ventana)
            return EstadoControl{};
        // A floating window's visibility is its own, while a docked one follows its pane.
        EstadoControl e = de(s.ventana, s.flotante ? s.ventana->isVisible() : mostrado(s.sitio));
        if (s.flotante) {
            e.undock_width = s.ventana->width();
            e.undock_height = s.ventana->height();
        } else if (s.geometria_flotante.isValid()) {
            e.undock_width = s.geometria_flotante.width();
            e.undock_height = s.geometria_flotante.height();
        }
        e.flotante = s.flotante;
        return e;
    };
    EstadoControl ventana = de(&m_ventana, true);
    // A maximized window saves its normal geometry, so un-maximizing after a restart returns it to
    // that place.
    const QRect normal = m_ventana.isMaximized() ? m_ventana.normalGeometry() : m_ventana.geometry();
    ventana.maximizado = m_ventana.isMaximized();
    ventana.left = normal.x();
    ventana.top = normal.y();
    ventana.width = ventana.undock_width = normal.width();
    ventana.height = ventana.undock_height = normal.height();
    // Without a monitor window, only the remembered actions width is saved.
    EstadoControl acciones_monitor_guardado;
    acciones_monitor_guardado.width = m_ancho_acciones_monitor;
    if (const QWidget *a = acciones_monitor())
        acciones_monitor_guardado = de(a, a->isVisibleTo(m_monitor.ventana));
    // A hidden pane saves the size remembered when it was hidden, if there is one, instead of its
    // current size.
    EstadoControl navegacion = de(JvNavegacion, mostrado(JvNavegacion));
    navegacion.width = oculto(JvNavegacion, m_ancho_navegacion, navegacion.width);
    EstadoControl lateral = de(JvAccionesMensajes, mostrado(JvAccionesMensajes));
    lateral.width = oculto(JvAccionesMensajes, m_ancho_lateral, lateral.width);
    EstadoControl monitor = de(m_monitor.sitio, mostrado(m_monitor.sitio));
    monitor.height = oculto(m_monitor.sitio, m_alto_monitor, monitor.height);
    // The order must match secciones(), which pairs each state with its section name by index.
    const QList<EstadoControl> estados = {
        ventana,
        navegacion,
        de(m_mensajes.sitio, mostrado(m_mensajes.sitio)),
        acoplable(m_mensajes),
        de(m_panel_acciones, mostrado(m_panel_acciones)),
        lateral,
        monitor,
        acoplable(m_monitor),
        acciones_monitor_guardado,
        de(m_ventana.statusBar(), mostrado(m_ventana.statusBar())),
    };
    bool ok = true;
    // Every section is written even after a failure. Because the write comes before && ok, it
    // always runs, and ok records any failure.
    for (int i = 0; i < estados.size(); ++i)
        ok = Escritorio::guardar(ini, secciones().at(i), estados.at(i)) && ok;
    ok = ini.commitUpdate() && ok;
    // One error message naming the ini path covers any failed write.
    if (!ok)
        MessageBox::show(&m_ventana, m_traductor.text(L("Atencion")),
                         m_traductor.text(L("NoGuardaEscritorio")).arg(ini.path()), MessageBox::Icon::Error);
}
