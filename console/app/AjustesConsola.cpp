/*
 * The settings dialog of the loaded console. It is created here with the window as its owner, and
 * given callbacks that change the window. These cover the grid's rows and icons, the language, the
 * font, the ping period and the print monitor. Its e-mail notices read headers and rows from the
 * supervision grid and the station list. preparar_avisos then connects their outcome to status
 * panel 3, sends the start notice and starts the mail timer.
 */
#include "AjustesConsola.h"

#include "BarraEstado.h"
#include "ConsolaSala.h"
#include "Ucuentas.h"
#include "ModeloPuestos.h"
#include "Contenido.h"
#include "IconosEstado.h"
#include "RegistroAcciones.h"
#include "RejillaSupervision.h"
#include "Sala.h"
#include "UAcceso.h"
#include "Uclient.h"
#include "Ufrmopciones.h"
#include "Umdatos.h"
#include "VistaContenido.h"
#include "VistaSupervision.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <limits>

TAjustesConsola::TAjustesConsola(Entorno entorno, TRegistroAcciones &registro)
    : QObject(entorno.ventana), m_e(std::move(entorno))
{
    frmopciones = new Tfrmopciones(*m_e.datos, *m_e.derechos, m_e.ventana);
    frmopciones->operador = m_e.operador;
    frmopciones->listas = &m_e.consola->cuentas().listas();
    frmopciones->iconos_estado = m_e.iconos_estado;
    frmopciones->aplicar_rejilla = [this](int alto) {
        TRejillaSupervision &rejilla = m_e.supervision->rejilla();
        // A height of 0 or less keeps the current rows, while the status icons are applied every
        // time.
        if (alto > 0)
            rejilla.poner_altura_filas(alto);
        rejilla.poner_iconos_estado(&m_e.iconos_estado->iconos);
    };
    frmopciones->efectos.recargar_monitor = m_e.recargar_monitor;
    frmopciones->efectos.cambiar_idioma = m_e.cambiar_idioma;
    frmopciones->efectos.intervalo_ping = [this](int ms) { m_e.consola->poner_intervalo_ping(ms); };
    frmopciones->efectos.aplicar_fuente = [this](const QString &nombre, int tam) { poner_fuente(nombre, tam); };
    TAvisosCorreo &avisos = frmopciones->avisos();
    avisos.cabeceras = [this] {
        QStringList l;
        const QAbstractItemModel *m = m_e.supervision->rejilla().modelo();
        // The notices use the first five column headers of the grid.
        for (int i = 0; i < 5; ++i)
            l << m->headerData(i, Qt::Horizontal).toString();
        return l;
    };
    avisos.filas = [this] {
        QList<TFilaAviso> filas;
        // The station list stays locked while the rows are copied, until the function returns.
        auto bloqueo = m_e.consola->sala().lista_puestos.bloquear();
        for (const TTareaCliente *p : bloqueo)
            filas.append({p->num_puesto, p->estado_puesto, p->desconectado, p->cuenta_sesion, p->tiempo_ms});
        return filas;
    };
    registro.registrar(QStringLiteral("mostrar_opciones"), [this] { mostrar_opciones(); });
    preparar_avisos();
}

void TAjustesConsola::preparar_avisos()
{
    TAvisosCorreo &avisos = frmopciones->avisos();
    // A notice that failed is told in status panel 3 (once until one is sent); a sent one
    // takes the text away again.
    connect(&avisos, &TAvisosCorreo::aviso_fallido, this, [this](const QString &texto) {
        m_aviso_fallido = texto;
        m_e.barra->poner_textos(QString(), QString(), QString(), texto, 0);
    });
    connect(&avisos, &TAvisosCorreo::aviso_enviado, this, [this] {
        // The panel is cleared only if it still shows this failure's text, so a text written there
        // since is kept.
        if (!m_aviso_fallido.isEmpty() && m_e.barra->texto(3) == m_aviso_fallido)
            m_e.barra->poner_textos(QString(), QString(), QString(), QStringLiteral(" "), -1);
        m_aviso_fallido.clear();
    });
    CorreoAvisos::iniciar();
    // The start notice is sent only when the "inicio" web setting is on.
    if (m_e.datos->webconfig(QStringLiteral("inicio")).toBool())
        avisos.enviar_correo(TipoAviso::Inicio);
    TimerMail = new QTimer(this);
    // The timer's context is the dialog, so the connection ends with the dialog.
    connect(TimerMail, &QTimer::timeout, frmopciones, [this] { frmopciones->avisos().TimerMailTimer(); });
    const qint64 periodo = avisos.periodo_ms();
    // A period of 0 or less never starts the timer.
    if (periodo > 0) {
        // Longer periods than the timer takes tick at its longest.
        TimerMail->start(std::chrono::milliseconds(qMin<qint64>(periodo, std::numeric_limits<int>::max())));
    }
    if (m_e.acceso) {
        // The "cambio" setting is read at each change of operator, not once here.
        connect(m_e.acceso, &TFrmAcceso::operadorCambiado, frmopciones, [this] {
            if (m_e.datos->webconfig(QStringLiteral("cambio")).toBool())
                frmopciones->avisos().enviar_correo(TipoAviso::CambioOperador);
        });
    }
}

void TAjustesConsola::poner_fuente(const QString &nombre, int tam)
{
    QFont f = m_e.ventana->font();
    f.setFamily(nombre);
    f.setPointSize(tam);
    m_e.ventana->setFont(f);
    m_e.aplicar_fuente();
    // Every top-level window gets the new font after the main window's bars, including dialogs
    // that are already open.
    for (QWidget *w : QApplication::topLevelWidgets())
        w->setFont(f);
}

void TAjustesConsola::mostrar_opciones()
{
    // The page the selected item names (its data), under the item's caption and picture.
    TVistaContenido *lista = m_e.contenido->lista();
    // With no selection, seleccionado is -1, and qMax opens the first entry's page.
    const int posicion = qMax(0, lista->seleccionado());
    frmopciones->abrir(lista->dato(posicion).toInt(), lista->icono(posicion), lista->texto(posicion));
    lista->setFocus();
}
