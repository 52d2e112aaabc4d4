#pragma once

#include "AjustesConsola.h"
#include "BarraEstado.h"
#include "CuentasConsola.h"
#include "Derechos.h"
#include "IconosEstado.h"
#include "LanguageFile.h"
#include "PermisosConsola.h"
#include "RegistroAcciones.h"
#include "VentanasCola.h"

#include <QMainWindow>

#include <memory>

class QMenu;
class QTimer;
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
class TEscritorioPrincipal;
class TMenuPrincipal;
class TNavegacion;
class TPanelAcciones;
class TVistaSupervision;
class TFrmAcceso;
class TConsolaSala;
class Tfrmopciones;
class TFrmMonitor;
class TFrmColaMensajes;

// The main window's frame: the road along which the console comes up (creation, first
// showing with the operator login, the one-shot loading step) and goes down (the close
// handler). The desktop, the menus, the status bar, the rights checks, the navigation pane,
// the content views, the action bars and what loading wires are classes of their own.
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

    void poner_textos_estado(const QString &t0, const QString &t1, const QString &t2, const QString &t3,
                             int numero)
    {
        m_barra_estado->poner_textos(t0, t1, t2, t3, numero);
    }
    QString textoPanelEstado(int panel) const { return m_barra_estado->texto(panel); }

    bool cargado() const { return m_cargado; }
    // The version shown in the about box's caption.
    static QString texto_version() { return QStringLiteral("(01.00.0001) "); }
    // The please-wait window of slow work, alive as long as the window.
    TFrmprogress *progreso() const { return Frmprogress; }
    // The menus' painter, for the docked windows' popups.
    TXPMenuItemPainter *pintor_menus() const;
    // The panes, their layout and the two dock sites.
    TEscritorioPrincipal *escritorio() const { return m_escritorio; }

    // The station side (room, registry, supervision, actions, login check, server socket and
    // their timers); nullptr until loading ran.
    TConsolaSala *consola() const { return m_consola.get(); }
    // The accounts grid and its actions; nullptr until loading ran.
    TRejillaCuentas *rejilla_cuentas() const { return m_cuentas ? m_cuentas->rejilla() : nullptr; }
    TAccionesCuentas *acciones_cuentas() const { return m_cuentas ? m_cuentas->acciones() : nullptr; }

    // Rights checks: false when refused (the operator has been told, unless no operator row
    // exists, which is refused silently).
    bool comprobar_permiso_cuentas(uint operacion)
    {
        return m_permisos.comprobar(TDerechos::columna_cuentas(operacion));
    }
    bool comprobar_permiso_puestos() { return m_permisos.comprobar(QStringLiteral("CONFPUE")); }
    bool comprobar_permiso_grupos() { return m_permisos.comprobar(QStringLiteral("GRUPOS")); }
    bool comprobar_permiso_accion(OperacionAccion operacion)
    {
        return m_permisos.comprobar(TDerechos::columna_accion(operacion));
    }

    // The window's font name and size for the bars, the panes' headers and the links.
    void aplicar_fuente();
    // The settings dialog, made at loading; nullptr before.
    Tfrmopciones *opciones() const { return m_ajustes ? m_ajustes->opciones() : nullptr; }
    void cambiar_idioma(int idioma);
    // The print monitor's and the conversations' windows, owned by the program entry.
    void poner_ventanas_cola(TFrmMonitor *monitor, TFrmColaMensajes *cola);
    TFrmMonitor *frm_monitor() const { return m_ventanas_cola->monitor(); }
    TFrmColaMensajes *frm_cola() const { return m_ventanas_cola->cola(); }

    // The station-state pictures of the grid and their sources (Config.ini, loaded at loading).
    TIconosEstado &iconos_estado() { return m_iconos_estado; }

signals:
    // The loading step ended; ok is false when one of its steps failed.
    void cargaTerminada(bool ok);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void TimerLoadTimer();
    void FormClose();
    bool cargar(QString *error);
    void preparar_navegacion();
    void preparar_cuentas();
    void preparar_opciones();
    // The default desktop's column widths, once the grids are there.
    void columnas_predeterminadas();
    void guardar_columnas_al_cerrar();
    // An error box. The station side's and the panes' errors reach it through the station
    // side's queued delivery, which also keeps work that keeps trying from repeating one.
    void mostrar_error(const QString &error);
    // The status line of a station whose logins are held back.
    void mostrar_login_frenado(qint32 puesto, const QString &cuenta, qint32 segundos);
    void crear_interfaz();
    void aplicar_textos();
    void JvLabelCambioOperadorClick();
    QString operador() const;

    LanguageFile m_traductor;
    TRegistroAcciones m_registro;
    QString m_pass_bd;
    TDatos *m_datos = nullptr;
    TFrmAcceso *FrmAcceso = nullptr;
    TPermisosConsola m_permisos;

    QTimer *TimerLoad = nullptr;
    std::unique_ptr<TConsolaSala> m_consola;

    TNavegacion *JvNavegacion = nullptr;
    TContenido *m_contenido = nullptr;
    TPanelAcciones *JvAcciones = nullptr;
    QMenu *JvContenidoPopupMenu = nullptr;
    std::unique_ptr<TAccionesVentana> m_acciones_ventana;
    TVistaSupervision *m_vista_supervision = nullptr;
    TAccionesSupervision *m_acciones_supervision = nullptr;
    TCuentasConsola *m_cuentas = nullptr;
    std::unique_ptr<TBarraEstado> m_barra_estado;
    TEscritorioPrincipal *m_escritorio = nullptr;
    TMenuPrincipal *m_menu = nullptr;
    TVentanasCola *m_ventanas_cola = nullptr;
    TAjustesConsola *m_ajustes = nullptr;

    bool m_mostrada = false;
    bool m_cargado = false;
    bool m_cerrada = false;
    std::unique_ptr<TColumnas> m_columnas;
    TTecladoPrincipal *m_teclado = nullptr;
    TFrmprogress *Frmprogress = nullptr;
    TIconosEstado m_iconos_estado;
};
