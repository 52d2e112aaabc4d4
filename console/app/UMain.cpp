/*
 * Builds the console's main window and drives its start and end. The first show schedules the
 * login. Once the login is accepted, a 100 ms single-shot timer runs cargar, which opens the
 * tables and starts TConsolaSala. It then wires the supervision grid, the action sets, the
 * accounts and the settings into the shared action registry m_registro. setDatos must be called
 * before the load, because cargar fails without data. Closing asks for confirmation and saves the
 * stations; the desktop and columns are saved only if the load succeeded.
 */
#include "UMain.h"

#include "AccionesEquipos.h"
#include "AccionesMovimientos.h"
#include "AccionesPuesto.h"
#include "AccionesSupervision.h"
#include "AccionesVentana.h"
#include "CierreConsola.h"
#include "Columnas.h"
#include "ConsolaSala.h"
#include "Contenido.h"
#include "DuracionTexto.h"
#include "EscritorioPrincipal.h"
#include "IniFile.h"
#include "LoginPuesto.h"
#include "MessageBox.h"
#include "ModeloPuestos.h"
#include "Navegacion.h"
#include "PanelAcciones.h"
#include "RejillaCuentas.h"
#include "Paths.h"
#include "RejillaSupervision.h"
#include "Sala.h"
#include "Supervision.h"
#include "TecladoPrincipal.h"
#include "UAcceso.h"
#include "UColaMensajes.h"
#include "UFrmlistados.h"
#include "UMonitor.h"
#include "Ufrmopciones.h"
#include "Umdatos.h"
#include "Umenus.h"
#include "VistaContenido.h"
#include "VistaPuestos.h"
#include "VistaSupervision.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Reads the font from the "Color" section (defaults Tahoma and 8) on top of the application's
// font. The size read passes through Escritorio::tamano_fuente before it is set.
QFont fontFromConfig(const IniFile &config)
{
    const QString family = config.readString(QStringLiteral("Color"), QStringLiteral("Font"),
                                             QStringLiteral("Tahoma"));
    const int size = config.readInteger(QStringLiteral("Color"), QStringLiteral("Size"), 8);
    QFont font = QApplication::font();
    // A font that is not installed falls back to the system's.
    if (QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        font.setFamily(family);
    font.setPointSize(Escritorio::tamano_fuente(size));
    return font;
}

} // namespace

TFrmMain::TFrmMain(QWidget *parent)
    : QMainWindow(parent), m_traductor(QStringLiteral("FrmMain")),
      m_permisos(*this, m_traductor, [this] { return operador(); })
{
    setObjectName(QStringLiteral("FrmMain"));

    const IniFile config(Paths::configIni());
    // The language is set from the settings (default 1) before crear_interfaz builds the widgets.
    ActiveLanguage::instance().set(
        config.readInteger(QStringLiteral("SiLang"), QStringLiteral("Language"), 1));
    setFont(fontFromConfig(config));

    setWindowTitle(QApplication::applicationName());

    TimerLoad = new QTimer(this);
    TimerLoad->setObjectName(QStringLiteral("TimerLoad"));
    // The load runs once, 100 ms after the login is accepted, from TimerLoadTimer.
    TimerLoad->setInterval(100);
    TimerLoad->setSingleShot(true);
    connect(TimerLoad, &QTimer::timeout, this, &TFrmMain::TimerLoadTimer);

    // The status bar exists before crear_interfaz and aplicar_fuente run.
    m_barra_estado = std::make_unique<TBarraEstado>(*this, m_traductor);
    crear_interfaz();
    aplicar_fuente();
}

// Hands the same data object to the permissions, the content and the navigation. Without it cargar
// returns false.
void TFrmMain::setDatos(TDatos *datos)
{
    m_datos = datos;
    m_permisos.setDatos(datos);
    m_contenido->setDatos(datos);
    JvNavegacion->setDatos(datos);
}

TFrmMain::~TFrmMain()
{
    // The docked windows show the room this window owns: they go before it.
    delete m_ventanas_cola->monitor();
    delete m_ventanas_cola->cola();
}

void TFrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show leads to the login; later shows, after a hide, do nothing more.
    if (m_mostrada)
        return;
    m_mostrada = true;
    // The login runs once the window is on screen, outside the show event.
    QTimer::singleShot(0, this, &TFrmMain::FormShow);
}

void TFrmMain::FormShow()
{
    // A missing or refused login hides the window and quits the application once control is back
    // in the event loop, without loading anything.
    if (!FrmAcceso || FrmAcceso->exec() != QDialog::Accepted) {
        hide();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    m_escritorio->restaurar();
    poner_textos_estado(m_traductor.text(QStringLiteral("Operador")) + QLatin1Char(' ') +
                            FrmAcceso->Usuario(),
                        QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "), -1);
    // Updates are turned on before the load timer starts; TimerLoadTimer turns them off again
    // during the load.
    setUpdatesEnabled(true);
    TimerLoad->start();
}

void TFrmMain::TimerLoadTimer()
{
    // Stops a second load after one has succeeded. A failed load leaves m_cargado false.
    if (m_cargado)
        return;
    TimerLoad->stop();
    setUpdatesEnabled(false);
    QString error;
    const bool ok = cargar(&error);
    // The update lock is released on every path, and a failure is shown.
    setUpdatesEnabled(true);
    // Only a successful load counts as loaded, and only then does FormClose save the desktop and
    // columns.
    m_cargado = ok;
    if (!ok)
        MessageBox::show(this, m_traductor.text(QStringLiteral("Atencion")), error,
                         MessageBox::Icon::Error);
    emit cargaTerminada(ok);
}

// Order matters. The console must exist before the navigation is prepared, and preparar_navegacion
// creates m_vista_supervision, which preparar_opciones and the queue windows then take. Opening
// the tables and starting the console can return false with error filled, and the load stops
// there.
bool TFrmMain::cargar(QString *error)
{
    if (!m_datos || !m_datos->abrir_tablas(error))
        return false;
    m_consola = std::make_unique<TConsolaSala>(*m_datos);
    // Shown once the step that met the error has returned, with the station list free.
    connect(m_consola.get(), &TConsolaSala::error, this, &TFrmMain::mostrar_error);
    connect(JvNavegacion, &TNavegacion::error, m_consola.get(), &TConsolaSala::avisar_error);
    connect(&m_consola->login(), &TLoginPuesto::login_frenado, this, &TFrmMain::mostrar_login_frenado);
    TConsolaSala::Arranque arranque;
    // Without an access dialog the console starts with an empty operator name.
    arranque.operador = FrmAcceso ? FrmAcceso->Usuario() : QString();
    if (!m_consola->arrancar(arranque, error))
        return false;
    preparar_navegacion();
    preparar_cuentas();
    preparar_opciones();
    m_ventanas_cola->preparar(*m_consola, *m_datos, *m_vista_supervision);
    if (m_escritorio->primer_arranque())
        columnas_predeterminadas();
    // The action panel gets its final layout. A navigation change is then triggered by hand so the
    // content matches the current tree node.
    JvAcciones->tag = TPanelAcciones::Disposicion::Final;
    JvNavegacion->JvNavegacionTreeView1Change();
    return true;
}

void TFrmMain::preparar_opciones()
{
    // TAjustesConsola gets pointers into this window and callbacks that capture this, all moved in
    // at once.
    TAjustesConsola::Entorno e;
    e.ventana = this;
    e.datos = m_datos;
    e.derechos = &m_permisos.derechos();
    e.consola = m_consola.get();
    e.supervision = m_vista_supervision;
    e.iconos_estado = &m_iconos_estado;
    e.contenido = m_contenido;
    e.barra = m_barra_estado.get();
    e.acceso = FrmAcceso;
    e.operador = [this] { return operador(); };
    e.recargar_monitor = [this] { m_ventanas_cola->recargar_impresoras(); };
    e.cambiar_idioma = [this](int idioma) { cambiar_idioma(idioma); };
    e.aplicar_fuente = [this] { aplicar_fuente(); };
    m_ajustes = new TAjustesConsola(std::move(e), m_registro);
}

void TFrmMain::preparar_navegacion()
{
    m_vista_supervision = new TVistaSupervision(m_consola->sala().lista_puestos, m_datos, m_traductor, *JvAcciones,
                                                m_contenido->panel(TContenido::Panel::Rejilla), this);
    TRejillaSupervision *rejilla = &m_vista_supervision->rejilla();
    rejilla->vista()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the click point, mapped from the grid's viewport to screen coordinates.
    connect(rejilla->vista(), &QWidget::customContextMenuRequested, this, [this, rejilla](const QPoint &p) {
        JvContenidoPopupMenu->popup(rejilla->vista()->viewport()->mapToGlobal(p));
    });
    // The console's supervision part reaches the grid's row selection only through this callback.
    m_consola->supervision().fila_seleccionada = [rejilla](int fila) { return rejilla->fila_seleccionada(fila); };
    connect(&m_consola->sala(), &TSala::puesto_cambiado, rejilla->modelo(), &TModeloPuestos::puesto_cambiado);
    connect(&m_consola->sala(), &TSala::conexion_cambiada, m_vista_supervision, &TVistaSupervision::conexion_cambiada);
    connect(&m_consola->supervision(), &TSupervision::refrescar_acciones, m_vista_supervision, &TVistaSupervision::actualizar_acciones);
    connect(&m_consola->acciones(), &TAccionesPuesto::refrescar_acciones, m_vista_supervision, &TVistaSupervision::actualizar_acciones);

    m_acciones_supervision = new TAccionesSupervision(
        m_consola->acciones(), m_consola->sala().lista_puestos, *m_datos, *m_vista_supervision, m_traductor,
        [this](OperacionAccion op) { return comprobar_permiso_accion(op); },
        [this] { return JvNavegacion->grupo_supervision(); }, this);
    m_acciones_supervision->registrar(m_registro);
    (new TAccionesEquipos({this, m_datos, m_consola.get(), JvNavegacion, m_contenido, JvAcciones, m_vista_supervision, &m_traductor, [this] { return comprobar_permiso_puestos(); }, [this] { return comprobar_permiso_grupos(); }}, this))->registrar(m_registro);
    auto *movimientos = new TAccionesMovimientos(*m_contenido, *m_datos, [this](bool sel, bool items, bool inf) {
        m_acciones_ventana->estado_acciones_movimientos(sel, items, inf);
    }, this);
    movimientos->imprimir_ticket_movimiento = [this](const QStringList &campos) {
        if (Tfrmopciones *frmopciones = opciones())
            frmopciones->imprimir_ticket_movimiento(campos, this);
    };
    movimientos->registrar(m_registro);
    auto *operadores = new TAccionesOperadores(m_datos->db(), *m_contenido, m_traductor, [this] { return operador(); }, this);
    operadores->registrar(m_registro);
    m_registro.registrar(QStringLiteral("mostrar_listados"), [this] {
        mostrar_listados(*m_datos, operador(), m_contenido->lista()->seleccionado(), this);
    });
    // Counts the stations of a group while the station list is locked; an empty group name counts
    // every station. Example: with three stations, two of them in "Bar", "Bar" gives 2 and ""
    // gives 3.
    m_contenido->setContar([this](const QString &grupo) {
        int cuenta = 0;
        auto bloqueo = m_consola->sala().lista_puestos.bloquear();
        for (const TTareaCliente *p : bloqueo)
            cuenta += grupo.isEmpty() || p->grupo_nombre == grupo ? 1 : 0;
        return cuenta;
    });
    m_vista_supervision->rotular();
    JvNavegacion->setSala(&m_consola->sala().lista_puestos, m_vista_supervision);
    m_columnas->setRejillaSupervision(rejilla);
    // The state pictures and the row height the settings chose.
    const IniFile config(Paths::configIni());
    m_iconos_estado.cargar(config);
    rejilla->poner_iconos_estado(&m_iconos_estado.iconos);
    rejilla->poner_altura_filas(config.readInteger(QStringLiteral("JvContenidoStringGrid"), QStringLiteral("RowHeight"), 21));
    m_teclado->setAlEntrarRejilla([this] { m_vista_supervision->JvContenidoStringGridEnter(); });
    // Focus moves between these only as the keyboard filter directs.
    JvNavegacion->arbol(Pagina::Supervision)->setFocusPolicy(Qt::ClickFocus);
    rejilla->vista()->setFocusPolicy(Qt::ClickFocus);
    JvNavegacion->preparar();
    m_columnas->leer_cabecera_supervision();
}

void TFrmMain::preparar_cuentas()
{
    TCuentasConsola::Entorno e;
    e.ventana = this;
    e.datos = m_datos;
    e.consola = m_consola.get();
    e.traductor = &m_traductor;
    e.contenido = m_contenido;
    e.columnas = m_columnas.get();
    e.popup = JvContenidoPopupMenu;
    // Like the settings, the accounts part gets this window's pointers and callbacks: permission
    // checks, the operator name, action states and errors all go back through this window.
    e.permiso = [this](uint op) { return comprobar_permiso_cuentas(op); };
    e.operador = [this] { return operador(); };
    e.estado = [this](bool filas, int orden) { m_acciones_ventana->estado_acciones_cuentas(filas, orden); };
    e.opciones = [this] { return opciones(); };
    e.error = [this](const QString &error) { mostrar_error(error); };
    m_cuentas = new TCuentasConsola(std::move(e), m_registro);
}

void TFrmMain::columnas_predeterminadas()
{
    m_columnas->predeterminadas(JvNavegacion->arbol(Pagina::Supervision), m_escritorio->ventana_mensajes());
}

void TFrmMain::mostrar_error(const QString &error)
{
    MessageBox::show(this, m_traductor.text(QStringLiteral("Atencion")), error, MessageBox::Icon::Error);
}

void TFrmMain::mostrar_login_frenado(qint32 puesto, qint32 segundos)
{
    // One line that the next block replaces: a guessing station never floods the operator.
    poner_textos_estado(QString(), QString(),
                        m_traductor.text(QStringLiteral("LoginFrenado")).arg(puesto).arg(segundos_a_texto(segundos)),
                        QString(), 0);
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    // Once FormClose has run, later close events skip the question. The count of stations in use
    // is 0 when the console never started.
    if (!m_cerrada &&
        !CierreConsola::confirmar(this, m_traductor, m_consola ? m_consola->acciones().puestos_en_uso() : 0)) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TFrmMain::FormClose()
{
    if (m_cerrada)
        return;
    m_cerrada = true;
    // Stations are saved while Frmprogress shows progress. A failure is reported but does not stop
    // the close.
    if (QString error; m_consola && !CierreConsola::guardar_puestos(*m_consola, *Frmprogress, &error))
        mostrar_error(error);
    // The end notice, waited for at most 31 x 100 ms.
    if (Tfrmopciones *frmopciones = opciones())
        frmopciones->avisos().cerrar();
    if (m_cargado) {
        m_escritorio->guardar();
        guardar_columnas_al_cerrar();
    }
    // Set before the close event is accepted, so Qt deletes the window once it has closed, after
    // the desktop and columns have been saved.
    setAttribute(Qt::WA_DeleteOnClose);
}

void TFrmMain::guardar_columnas_al_cerrar()
{
    // Columns are saved only for the views that are visible at closing.
    if (m_vista_supervision && m_vista_supervision->rejilla().vista()->isVisible())
        m_columnas->guardar_cabecera_supervision();
    if (m_contenido->lista()->isVisible())
        m_columnas->guardar_columnas_contenido();
    if (rejilla_cuentas() && rejilla_cuentas()->isVisible())
        m_columnas->guardar_columnas_cuentas();
    if (frm_cola())
        frm_cola()->guardar_columnas();
}
