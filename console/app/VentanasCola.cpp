/*
 * Keeps guarded pointers to the print monitor window and the message queue window and wires both
 * into the main window in two steps. poner docks them in the desk, labels them in the active
 * language, sends Tab to the desk's copies, paints their popups and forwards their close signals.
 * preparar comes later and reads the pointers that poner stored. It gives the monitor its printing
 * logic and gives the queue its sending function, its incoming-message signals and the chat
 * action. recargar_impresoras does nothing until preparar has set up a monitor.
 */
#include "VentanasCola.h"

#include "AccionesPuesto.h"
#include "ConsolaSala.h"
#include "EscritorioPrincipal.h"
#include "EstadoPuesto.h"
#include "LanguageFile.h"
#include "MonitorImpresion.h"
#include "RegistroAcciones.h"
#include "Sala.h"
#include "Supervision.h"
#include "TecladoPrincipal.h"
#include "UColaMensajes.h"
#include "UMonitor.h"
#include "UXPMenu.h"
#include "Uclient.h"
#include "VistaSupervision.h"

#include <QTreeWidget>

TVentanasCola::TVentanasCola(QWidget &ventana, TRegistroAcciones &registro, TTecladoPrincipal &teclado)
    : QObject(&ventana), m_ventana(ventana), m_registro(registro), m_teclado(teclado)
{
}

void TVentanasCola::poner(TFrmMonitor *monitor, TFrmColaMensajes *cola, TEscritorioPrincipal &escritorio,
                          TXPMenuItemPainter *pintor)
{
    // QPointer fields become null when a window is destroyed, so every later use checks them.
    m_frm_monitor = monitor;
    m_frm_cola = cola;
    const int idioma = ActiveLanguage::instance().value();
    if (monitor)
        monitor->cambiar_idioma(idioma);
    if (cola)
        cola->rotular();
    escritorio.acoplar_ventanas(monitor, cola);
    // Tab reaches the docked windows, floating or not.
    m_teclado.setMonitor([&escritorio] { return escritorio.ventana_monitor(); });
    m_teclado.setMensajes([&escritorio] { return escritorio.ventana_mensajes(); });
    // Their popups are painted as the main menu is.
    if (pintor && monitor)
        pintor->aplicar(monitor->popup());
    if (pintor && cola)
        pintor->aplicar(cola->popup());
    if (monitor)
        connect(monitor, &TFrmMonitor::cerrado, &escritorio, &TEscritorioPrincipal::FrmMonitorClose);
    if (cola)
        connect(cola, &TFrmColaMensajes::cerrado, &escritorio, &TEscritorioPrincipal::FrmColaMensajesClose);
}

TFrmMonitor *TVentanasCola::monitor() const
{
    return m_frm_monitor;
}

TFrmColaMensajes *TVentanasCola::cola() const
{
    return m_frm_cola;
}

void TVentanasCola::preparar(TConsolaSala &consola, TDatos &datos, TVistaSupervision &supervision)
{
    if (m_frm_monitor) {
        // Ownership passes to the window at setMonitor, so this object keeps no handle to the
        // logic.
        auto monitor = std::make_unique<TMonitorImpresion>(consola.sala(), consola.cuentas(), datos);
        monitor->escuchar(consola.manejador());
        // The logic retries at the end of every supervision cycle; Qt drops the connection when
        // either object is destroyed.
        connect(&consola.supervision(), &TSupervision::ciclo_terminado, monitor.get(), &TMonitorImpresion::reintentar);
        m_frm_monitor->setMonitor(std::move(monitor));
        m_frm_monitor->registrar(m_registro);
        connect(m_frm_monitor, &TFrmMonitor::repintar, this, [this] { m_ventana.update(); });
        // Replaces the Tab target set in poner with the monitor's tree, read through the guarded
        // pointer so a destroyed window yields nullptr.
        m_teclado.setMonitor([this]() -> QWidget * { return m_frm_monitor ? m_frm_monitor->arbol() : nullptr; });
        // The first load passes true; reloads from recargar_impresoras pass false.
        m_frm_monitor->cargar_impresoras(true);
        // Set only when a monitor exists, so recargar_impresoras stays a no-op without one.
        m_preparado = true;
    }
    if (m_frm_cola) {
        // Captures consola by reference; sends go through the console's actions with the station
        // number and text.
        m_frm_cola->enviar_mensaje = [&consola](qint32 n, const QString &texto) {
            return consola.acciones().enviar_mensaje(n, texto);
        };
        // m_frm_cola as the context object drops these connections when the window is destroyed.
        connect(&consola.supervision(), &TSupervision::mensajes_descartados, m_frm_cola,
                [this](int n, qint64 cuantos) { m_frm_cola->MensajesDescartados(n, cuantos); });
        connect(&consola.supervision(), &TSupervision::mensaje_recibido, m_frm_cola,
                [this](int n, const QString &texto) { m_frm_cola->MensajeRecibido(n, texto); });
        m_frm_cola->leer_columnas();
        m_teclado.setMensajes([this]() -> QWidget * { return m_frm_cola ? m_frm_cola->lista() : nullptr; });
        // Station numbers are collected under the list lock and the conversations are opened only
        // after it is released. Indices with no station and disabled stations are skipped.
        // Example: selected indices {2, 5} with station 5 DESACTIVADO opens only index 2's
        // station.
        m_registro.registrar(QStringLiteral("IniciarConversacionClick"), [this, &consola, &supervision] {
            QList<qint32> numeros;
            {
                auto bloqueo = consola.sala().lista_puestos.bloquear();
                for (int i : supervision.indices_seleccionados()) {
                    const TTareaCliente *p = bloqueo.puestos().value(i);
                    if (p && p->estado_puesto != DESACTIVADO)
                        numeros << p->num_puesto;
                }
            }
            for (qint32 n : numeros)
                m_frm_cola->IniciarConversacion(n);
        });
    }
}

void TVentanasCola::recargar_impresoras()
{
    if (m_preparado && m_frm_monitor)
        m_frm_monitor->cargar_impresoras(false);
}

void TVentanasCola::cambiar_idioma(int idioma)
{
    if (m_frm_monitor)
        m_frm_monitor->cambiar_idioma(idioma);
    if (m_frm_cola)
        m_frm_cola->cambiar_idioma(idioma);
}
