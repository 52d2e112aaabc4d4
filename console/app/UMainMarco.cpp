// The main window's frame: its panes, font and language.
#include "UMain.h"
#include "Latin1.h"

#include "AccionesVentana.h"
#include "Acercade.h"
#include "Columnas.h"
#include "ConsolaSala.h"
#include "Contenido.h"
#include "EscritorioPrincipal.h"
#include "Iconos.h"
#include "MenuPrincipal.h"
#include "Navegacion.h"
#include "PanelAcciones.h"
#include "Sala.h"
#include "TecladoPrincipal.h"
#include "UAcceso.h"
#include "UFrmprogress.h"
#include "VistaContenido.h"
#include "VistaSupervision.h"

#include <QMenu>
#include <QTreeWidget>

// Creation order matters here. The navigation pane takes references to the content and the window
// actions, so those must exist first. The columns helper needs the content's list. The desktop
// needs the status bar's panels, so m_barra_estado must already exist. The texts are applied last,
// once the menu and the desktop are there.
void TFrmMain::crear_interfaz()
{
    TIconos::principal().cargar_iconos();
    // Created inside the window, so that their headers take the window's font; the desktop
    // places them.
    m_contenido = new TContenido(m_traductor, m_registro, this);
    JvAcciones = new TPanelAcciones(m_registro, this);
    JvContenidoPopupMenu = new QMenu(this);
    JvContenidoPopupMenu->setObjectName(L("JvContenidoPopupMenu"));
    m_acciones_ventana = std::make_unique<TAccionesVentana>(*JvAcciones, *JvContenidoPopupMenu, m_traductor);
    JvNavegacion = new TNavegacion(m_traductor, *m_contenido, *m_acciones_ventana, m_registro, this);
    JvNavegacion->setPermisoPuestos([this] { return comprobar_permiso_puestos(); });
    // The content list's columns are read back into the columns helper each time the list builds
    // its columns.
    m_columnas = std::make_unique<TColumnas>(*m_contenido->lista());
    m_contenido->lista()->setAlConstruirColumnas([this] { m_columnas->leer_columnas_contenido(); });
    JvNavegacion->setColumnas(m_columnas.get());
    m_teclado = new TTecladoPrincipal(*this, *JvAcciones);
    Frmprogress = new TFrmprogress(this);
    // The About action is registered by name; it shows a modal dialog with the version caption and
    // the window's font.
    m_registro.registrar(L("AcercaDeClick"), [this] {
        TFrmAcercade acercade(texto_version(), font(), this);
        acercade.exec();
    });
    // Clearing the state blanks panels 0 and 3 and puts a single space in panels 1 and 2.
    connect(JvNavegacion, &TNavegacion::limpiarEstado, this, [this] {
        poner_textos_estado(QString(), L(" "), L(" "), QString(), 0);
    });
    connect(m_contenido->detalle(), &TPanelDetalle::cambioOperador, this, &TFrmMain::JvLabelCambioOperadorClick);
    connect(m_contenido->detalle(), &TPanelDetalle::estado, this, [this](const QString &clave, int icono) {
        poner_textos_estado(QString(), QString(), QString(), clave, icono);
    });
    m_contenido->setOperador([this] { return operador(); });

    TVistaContenido *lista = m_contenido->lista();
    // The station tree and the list's two inner widgets all open the same popup menu at the
    // clicked point, mapped to screen coordinates.
    for (QWidget *w : {static_cast<QWidget *>(JvNavegacion->arbol(Pagina::Equipos)), lista->widget(0),
                       lista->widget(1)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &p) { JvContenidoPopupMenu->popup(w->mapToGlobal(p)); });
    }
    m_escritorio = new TEscritorioPrincipal(*this, m_traductor,
                                            {JvNavegacion, m_contenido, JvAcciones, m_barra_estado->paneles_escritorio()});
    m_escritorio->setColumnasPredeterminadas([this] { columnas_predeterminadas(); });
    m_menu = new TMenuPrincipal(*this, m_traductor, m_registro, *JvNavegacion, *m_escritorio);
    m_ventanas_cola = new TVentanasCola(*this, m_registro, *m_teclado);
    aplicar_textos();
}

// m_menu is set only by crear_interfaz, so this must not be called before it.
TXPMenuItemPainter *TFrmMain::pintor_menus() const
{
    return m_menu->pintor();
}

void TFrmMain::poner_ventanas_cola(TFrmMonitor *monitor, TFrmColaMensajes *cola)
{
    // The queued windows receive the desktop and the menus' painter, so this also needs
    // crear_interfaz to have run.
    m_ventanas_cola->poner(monitor, cola, *m_escritorio, m_menu->pintor());
}

void TFrmMain::aplicar_textos()
{
    m_menu->aplicar_textos();
    JvNavegacion->aplicar_textos();
    m_contenido->detalle()->aplicar_textos();
    m_escritorio->aplicar_textos();
}

// The action panel takes the whole window font. The named widgets and the navigation pane take
// only the family name and keep their own size and weight. A named widget that cannot be found is
// skipped.
void TFrmMain::aplicar_fuente()
{
    const QString nombre = font().family();
    JvAcciones->aplicar_fuente(font());
    for (const char *n : {"JvDetalleHeader", "JvLabelCrearGrupo", "JvLabelCambioOperador"}) {
        if (auto *w = findChild<QWidget *>(L(n))) {
            QFont f = w->font();
            f.setFamily(nombre);
            w->setFont(f);
        }
    }
    QFont f = JvNavegacion->font();
    f.setFamily(nombre);
    JvNavegacion->setFont(f);
}

void TFrmMain::cambiar_idioma(int idioma)
{
    ActiveLanguage::instance().set(idioma);
    aplicar_textos();
    JvNavegacion->rotular_administracion();
    JvNavegacion->rotular_informes();
    // The supervision view exists only after loading, hence the null check.
    if (m_vista_supervision)
        m_vista_supervision->rotular();
    // The switch is made from the settings, opened from the parameters view: that view is
    // shown again in the new language, on the entry it was opened from (the first when none),
    // so that its action stays offered.
    TVistaContenido *lista = m_contenido->lista();
    // For example, in the parameters view with entry 3 selected, the entry is 3. With nothing
    // selected, seleccionado gives -1 and the entry becomes 0. In any other view the entry is 0.
    const int entrada = lista->modo() == ModoContenido::Parametros ? qMax(0, lista->seleccionado()) : 0;
    m_contenido->mostrar_panel(TContenido::Panel::Lista);
    m_contenido->mostrar_parametros();
    m_contenido->mostrar_detalle(TipoDetalle::Ninguno);
    m_acciones_ventana->acciones_parametros();
    lista->seleccionar(entrada);
    m_acciones_ventana->estado_acciones_lista(lista->seleccionado() >= 0);
    // Panel 3 keeps its key and picture, drawn in the new language.
    poner_textos_estado(m_traductor.text(L("Operador")) + QLatin1Char(' ') + operador(), L(" "), L(" "),
                        QString(), 0);
    m_barra_estado->repintar_aviso();
    m_ventanas_cola->cambiar_idioma(idioma);
}

QString TFrmMain::operador() const
{
    // Gives an empty name when no login window has been set.
    return FrmAcceso ? FrmAcceso->Usuario() : QString();
}

void TFrmMain::JvLabelCambioOperadorClick()
{
    if (!FrmAcceso)
        return;
    // Change mode is set only for this modal login and is cleared once it closes. After that, the
    // operator detail, the status line and the room's operator name all take the name now logged
    // in.
    FrmAcceso->modo_cambio_operador = true;
    FrmAcceso->mostrar_login();
    FrmAcceso->exec();
    FrmAcceso->modo_cambio_operador = false;
    m_contenido->mostrar_detalle(TipoDetalle::Operadores);
    poner_textos_estado(m_traductor.text(L("Operador")) + QLatin1Char(' ') + operador(), QString(), QString(),
                        QString(), 0);
    if (m_consola)
        m_consola->sala().operador = operador();
}
