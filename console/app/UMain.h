#pragma once

#include "CuentaActual.h"
#include "Derechos.h"
#include "IconosEstado.h"
#include "Escritorio.h"
#include "LanguageFile.h"
#include "RegistroAcciones.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class TAccionesSupervision;
class TAccionesCuentas;
class TAccionesVentana;
class TRejillaCuentas;
class TColumnas;
class TTecladoPrincipal;
class TFrmprogress;
class TXPMenuItemPainter;
class TContenido;
class TDatos;
class TNavegacion;
class TPanelAcciones;
class TPanelEstado;
class TVistaSupervision;
class TFrmAcceso;
class TConsolaSala;
class Tfrmopciones;
class TFrmMonitor;
class TFrmColaMensajes;

// The main window's frame: the road along which the console comes up (creation, first
// showing with the operator login, the one-shot loading step) and goes down (the close
// handler), its menus, its status bar and the operator's rights checks. The navigation
// pane, the content views and the action bars are classes of their own.
class TFrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // Set by the program entry before the first showing.
    void setDatos(TDatos *datos);
    void setAcceso(TFrmAcceso *acceso) { FrmAcceso = acceso; }
    QString &pass_bd() { return m_pass_bd; }

    const LanguageFile &traductor() const { return m_traductor; }
    // The actions by name: each module registers the actions it owns.
    TRegistroAcciones &registro_acciones() { return m_registro; }

    void poner_textos_estado(const QString &t0, const QString &t1, const QString &t2,
                             const QString &t3, int numero);
    QString textoPanelEstado(int panel) const;

    bool cargado() const { return m_cargado; }
    // The version shown in the about box's caption.
    static QString texto_version() { return QStringLiteral("(01.00.0001) "); }
    // The please-wait window of slow work, alive as long as the window.
    TFrmprogress *progreso() const { return Frmprogress; }
    // The menus' painter, for the docked windows' popups.
    TXPMenuItemPainter *pintor_menus() const { return m_pintor_menus; }

    // The station side (room, registry, supervision, actions, login check, server socket and
    // their timers); nullptr until loading ran.
    TConsolaSala *consola() const { return m_consola.get(); }
    // The accounts grid and its actions; nullptr until loading ran.
    TRejillaCuentas *rejilla_cuentas() const { return m_rejilla_cuentas; }
    TAccionesCuentas *acciones_cuentas() const { return m_acciones_cuentas; }

    // Rights checks: false when refused (the operator has been told, unless no operator row
    // exists, which is refused silently).
    bool comprobar_permiso_cuentas(uint operacion);
    bool comprobar_permiso_puestos();
    bool comprobar_permiso_grupos();
    bool comprobar_permiso_accion(OperacionAccion operacion);

    // The accounts grid's current row for the personal-card actions (none given: the accounts
    // query, with no current account).
    void setCuentaActual(TCuentaActual cuenta) { m_cuenta_actual = std::move(cuenta); }

    // The window's font name and size for the bars, the panes' headers and the links.
    void aplicar_fuente();
    // The settings dialog (after loading), for the entry selected in the parameters view.
    Tfrmopciones *opciones() const { return frmopciones; }
    void mostrar_opciones();
    void cambiar_idioma(int idioma);
    // The print monitor's and the conversations' windows, owned by the program entry.
    void poner_ventanas_cola(TFrmMonitor *monitor, TFrmColaMensajes *cola);
    TFrmMonitor *frm_monitor() const;
    TFrmColaMensajes *frm_cola() const;

    // The station-state pictures of the grid and their sources (Config.ini, loaded at loading).
    TIconosEstado &iconos_estado() { return m_iconos_estado; }

    // The print monitor into JvMonitor and the conversation list into JvMensajes (objectNames
    // "FrmMonitor" and "FrmColaMensajes"); either may be nullptr.
    void acoplar_ventanas(QWidget *frmMonitor, QWidget *frmColaMensajes);

    static Escritorio::Reparto repartir_tamano(int total_antiguo, int contenido, int min_contenido, int lateral,
                                              int min_lateral, int &total_nuevo)
    {
        return Escritorio::repartir_tamano(total_antiguo, contenido, min_contenido, lateral, min_lateral,
                                           total_nuevo);
    }

public slots:
    // The docked windows closed: their "Ver" items are clicked.
    void FrmMonitorClose();
    void FrmColaMensajesClose();

    void PanelDeNavegacionClick();
    void AccionesClick();
    void MonitorDeImpresionesClick();
    void MensajesClick();
    void BarraDeEstadoClick();
    void RestaurarEscritorioPredeterminadoClick();
    void AccionesMensajesClick();

    bool JvMonitorGetSiteInfo(QWidget *ventana) const;
    void JvMonitorDockDrop(QWidget *ventana);
    void JvMonitorUnDock(const QRect &flotando);
    void JvMonitorAnclajeLabelClick();
    bool JvMensajesGetSiteInfo(QWidget *ventana) const;
    void JvMensajesDockDrop(QWidget *ventana);
    void JvMensajesUnDock(const QRect &flotando);
    void JvMensajesAnclajeLabelClick();
    void JvContenidoStringGridEnter();

signals:
    // The loading step ended; ok is false when one of its steps failed.
    void cargaTerminada(bool ok);
    // The monitored printers changed: the print monitor reloads them (connected by whoever
    // creates the monitor, to TMonitorImpresion::cargar_impresoras).
    void recargarMonitor();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void TimerLoadTimer();
    void FormClose();
    // False when the operator keeps the console open.
    bool confirmar_cierre();
    // The desktop: panes, splitters, status panels and their Config.ini sections.
    struct SitioAnclaje {
        QWidget *sitio = nullptr;      // the dock site pane
        QWidget *anclaje = nullptr;    // its placeholder
        QSplitter *divisor = nullptr;  // the splitter whose handle 1 sizes it
        QAction *item = nullptr;       // its "Ver" item
        QString nombre;                // the one window it takes
        QPointer<QWidget> ventana;
        bool flotante = false;
        QRect geometria_flotante;
    };
    void crear_paneles();
    void crear_cabeceras();
    QWidget *crear_anclaje(SitioAnclaje &s, const char *nombre);
    void acoplar(SitioAnclaje &s, QWidget *ventana);
    void desacoplar(SitioAnclaje &s, const QRect &flotando);
    // The window's bar dragged to global (floats a docked window, moves a floating one) and
    // released there (docks it back over its own pane).
    void arrastrar(SitioAnclaje &s, const QPoint &global, const QPoint &agarre);
    void soltar(SitioAnclaje &s, const QPoint &global);
    void poner_item_ver(QAction *item, bool mostrado);
    bool mostrado(const QWidget *w) const;
    // A pane's size: as it is when shown, as it was when hidden (a splitter lays a hidden pane
    // out at its minimum).
    int oculto(const QWidget *panel, int recordado, int actual) const;
    Escritorio::Disposicion disposicion() const;
    void aplicar_redimension(const Escritorio::Redimension &r);
    void crecer_ventana(int ancho, int alto);
    void ajustar_paneles_estado();
    void SpNavegacionMoved(int n);
    void SpAccionesMensajesMoved(int n);
    void restaurar_escritorio();
    // The panes as restored (the default desktop's shares when predeterminado), laid out now
    // and again at each change of the window's size until the operator first touches the
    // desktop: the window manager's maximize or placement arrives after the restore.
    void restaurar_paneles(const Escritorio::Paneles &paneles, bool predeterminado);
    void poner_paneles();
    void terminar_restauracion();
    // A floating window's rectangle moved onto the window's screen.
    QRect flotante_en_pantalla(const QRect &ventana) const;
    // Steps 7 and 8 of the default desktop: every list's default column widths.
    void columnas_predeterminadas();
    void guardar_escritorio();
    void panel_lateral(QWidget *panel, int alto_otro);
    void guardar_columnas_al_cerrar();
    bool cargar(QString *error);
    void preparar_navegacion();
    void preparar_cuentas();
    // An error box. The station side's and the panes' errors reach it through the station
    // side's queued delivery, which also keeps work that keeps trying from repeating one.
    void mostrar_error(const QString &error);
    // The status line of a station whose logins are held back.
    void mostrar_login_frenado(qint32 puesto, qint32 segundos);
    bool comprobar_permiso(const QString &columna);
    void crear_menus();
    void crear_ver(QMenu *ver);
    void crear_interfaz();
    void aplicar_textos();
    // The supervision grid's five column headings in the active language.
    void rotular_rejilla();
    void JvMainMenuClick();
    void JvLabelCambioOperadorClick();
    QString operador() const;
    void leer_tarjeta();
    void grabar_tarjeta();
    TCuentaActual cuenta_actual();

    LanguageFile m_traductor;
    TRegistroAcciones m_registro;
    QString m_pass_bd;
    TDatos *m_datos = nullptr;
    TFrmAcceso *FrmAcceso = nullptr;
    std::unique_ptr<TDerechos> m_derechos;

    QTimer *TimerLoad = nullptr;
    std::unique_ptr<TConsolaSala> m_consola;

    TNavegacion *JvNavegacion = nullptr;
    TContenido *m_contenido = nullptr;
    TPanelAcciones *JvAcciones = nullptr;
    QMenu *JvContenidoPopupMenu = nullptr;
    std::unique_ptr<TAccionesVentana> m_acciones_ventana;
    TVistaSupervision *m_vista_supervision = nullptr;
    TAccionesSupervision *m_acciones_supervision = nullptr;
    TRejillaCuentas *m_rejilla_cuentas = nullptr;
    TAccionesCuentas *m_acciones_cuentas = nullptr;
    std::array<TPanelEstado *, 4> m_panelesEstado{};

    bool m_mostrada = false;
    bool m_cargado = false;
    bool m_cerrada = false;
    Tfrmopciones *frmopciones = nullptr;
    QTimer *TimerMail = nullptr;
    void preparar_opciones();
    // The text of the failed e-mail notice that status panel 3 shows (empty: none).
    QString m_aviso_fallido;
    TCuentaActual m_cuenta_actual;
    std::unique_ptr<TColumnas> m_columnas;
    TTecladoPrincipal *m_teclado = nullptr;
    TFrmprogress *Frmprogress = nullptr;
    TXPMenuItemPainter *m_pintor_menus = nullptr;
    TIconosEstado m_iconos_estado;
    QPointer<TFrmMonitor> m_frm_monitor;
    QPointer<TFrmColaMensajes> m_frm_cola;
    void preparar_ventanas_cola();

    QSplitter *m_divisor = nullptr;            // navigation | middle | side column
    QSplitter *JvContenidoMonitor = nullptr;   // content over the print monitor
    QSplitter *JvAccionesMensajes = nullptr;   // actions over the conversations
    QWidget *m_panel_acciones = nullptr;       // the actions pane: header and bars
    SitioAnclaje m_monitor;
    SitioAnclaje m_mensajes;
    bool m_regla = true;                       // the resize rule is on
    QSize m_tamano_ventana;                    // the window's size the panes were last shared for
    bool m_primer_arranque = false;            // no desktop saved: the grids made at loading take the default columns
    int m_ancho_acciones_monitor = 100;        // FrmMonitor.JvAcciones when the window has none
    std::optional<Escritorio::Paneles> m_paneles_restaurados;   // set while the restore holds
    bool m_paneles_predeterminados = false;
    QPointer<QObject> m_primer_toque;          // ends the restore at the first key or button pressed
    int m_ancho_navegacion = 0;                // the hidden panes' sizes
    int m_ancho_lateral = 0;
    int m_alto_monitor = 0;
};
