// The print monitor's and the conversations' windows in the main window: their logic given
// at loading, their handlers registered by name, and the supervision's chat action.
#include "UMain.h"

#include "AccionesPuesto.h"
#include "ConsolaSala.h"
#include "EscritorioPrincipal.h"
#include "EstadoPuesto.h"
#include "MonitorImpresion.h"
#include "Sala.h"
#include "Supervision.h"
#include "TecladoPrincipal.h"
#include "UColaMensajes.h"
#include "UMonitor.h"
#include "UXPMenu.h"
#include "Uclient.h"
#include "Ufrmopciones.h"

#include <QTreeWidget>
#include "VistaSupervision.h"

// Docking and wiring of the print-monitor and message-queue windows, in two steps.
// poner_ventanas_cola stores both windows, either of which may be null, labels them in the active
// language and docks them on the desktop. It also points the keyboard handler at the docked panes,
// paints their popups and forwards their close signals. preparar_ventanas_cola reads those stored
// pointers, so it only has an effect after the first call. It gives the monitor its printing
// monitor, feeds the queue from supervision and registers the conversation action. It also
// retargets the keyboard handler at the inner tree and list widgets.
void TFrmMain::poner_ventanas_cola(TFrmMonitor *monitor, TFrmColaMensajes *cola)
{
    m_frm_monitor = monitor;
    m_frm_cola = cola;
    const int idioma = ActiveLanguage::instance().value();
    if (monitor)
        monitor->cambiar_idioma(idioma);
    if (cola)
        cola->rotular();
    m_escritorio->acoplar_ventanas(monitor, cola);
    // Tab reaches the docked windows, floating or not.
    m_teclado->setMonitor([this] { return m_escritorio->ventana_monitor(); });
    m_teclado->setMensajes([this] { return m_escritorio->ventana_mensajes(); });
    // Their popups are painted as the main menu is.
    if (TXPMenuItemPainter *pintor = pintor_menus(); pintor && monitor)
        pintor->aplicar(monitor->popup());
    if (TXPMenuItemPainter *pintor = pintor_menus(); pintor && cola)
        pintor->aplicar(cola->popup());
    // Closing either window is handled by the desktop, which must hear of it to undock the pane.
    if (monitor)
        connect(monitor, &TFrmMonitor::cerrado, m_escritorio, &TEscritorioPrincipal::FrmMonitorClose);
    if (cola)
        connect(cola, &TFrmColaMensajes::cerrado, m_escritorio, &TEscritorioPrincipal::FrmColaMensajesClose);
}

TFrmMonitor *TFrmMain::frm_monitor() const
{
    return m_frm_monitor;
}

TFrmColaMensajes *TFrmMain::frm_cola() const
{
    return m_frm_cola;
}

void TFrmMain::preparar_ventanas_cola()
{
    if (m_frm_monitor) {
        // The printing monitor is built over the room, its accounts and the data module, and
        // starts listening before the form takes ownership of it on the next lines.
        auto monitor = std::make_unique<TMonitorImpresion>(m_consola->sala(), m_consola->cuentas(), *m_datos);
        monitor->escuchar(m_consola->manejador());
        m_frm_monitor->setMonitor(std::move(monitor));
        m_frm_monitor->registrar(m_registro);
        connect(m_frm_monitor, &TFrmMonitor::repintar, this, [this] { update(); });
        connect(this, &TFrmMain::recargarMonitor, m_frm_monitor, [this] { m_frm_monitor->cargar_impresoras(false); });
        // This replaces the getter set in poner_ventanas_cola: Tab now lands on the monitor's tree
        // itself. It yields nullptr once m_frm_monitor is cleared.
        if (m_teclado)
            m_teclado->setMonitor([this]() -> QWidget * { return m_frm_monitor ? m_frm_monitor->arbol() : nullptr; });
        // The first load passes true, while reloads through recargarMonitor pass false.
        m_frm_monitor->cargar_impresoras(true);
    }
    if (m_frm_cola) {
        // Messages typed in the queue go out through the station actions, and the queue receives
        // their result.
        m_frm_cola->enviar_mensaje = [this](qint32 n, const QString &texto) {
            return m_consola->acciones().enviar_mensaje(n, texto);
        };
        connect(&m_consola->supervision(), &TSupervision::mensajes_descartados, m_frm_cola,
                [this](int n, qint64 cuantos) { m_frm_cola->MensajesDescartados(n, cuantos); });
        connect(&m_consola->supervision(), &TSupervision::mensaje_recibido, m_frm_cola,
                [this](int n, const QString &texto) { m_frm_cola->MensajeRecibido(n, texto); });
        m_frm_cola->leer_columnas();
        if (m_teclado)
            m_teclado->setMensajes([this]() -> QWidget * { return m_frm_cola ? m_frm_cola->lista() : nullptr; });
        m_registro.registrar(QStringLiteral("IniciarConversacionClick"), [this] {
            QList<qint32> numeros;
            {
                // Station numbers are copied while the list is locked. Conversations start only
                // after this block releases the lock, so the queue's windows never run with the
                // list held.
                auto bloqueo = m_consola->sala().lista_puestos.bloquear();
                for (int i : m_vista_supervision->indices_seleccionados()) {
                    const TTareaCliente *p = bloqueo.puestos().value(i);
                    // An index with no station yields null and is skipped, as are deactivated
                    // stations.
                    if (p && p->estado_puesto != DESACTIVADO)
                        numeros << p->num_puesto;
                }
            }
            for (qint32 n : numeros)
                m_frm_cola->IniciarConversacion(n);
        });
    }
}
