#pragma once

#include "LanguageFile.h"

#include <QIcon>
#include <QMainWindow>
#include <QTimer>

#include <array>
#include <memory>

class QLabel;
class QMenu;
class QStackedWidget;
class QToolBox;
class QTreeWidget;
class QTreeWidgetItem;
class TDatos;
class TPanelAcciones;
class TRejillaSupervision;
class TVistaContenido;
struct ConjuntoAcciones;
class TFrmAcceso;
class TRegistroPuestos;
class TSala;
class TServidorPuestos;
class TAccionesPuesto;
class TCuentas;
class TDerechos;
class TLoginPuesto;
class TManejadorPuesto;
class TSupervision;

// The main window: the road along which the console comes up (creation, first showing with
// the operator login, the one-shot loading step) and goes down (the close handler).
class TFrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // Set by the program entry before the first showing.
    void setDatos(TDatos *datos) { m_datos = datos; }
    void setAcceso(TFrmAcceso *acceso) { FrmAcceso = acceso; }

    LanguageFile traductor;
    QString texto_version;
    QString pass_bd;
    std::array<QIcon, 11> iconos_estado;
    std::array<QString, 11> iconos_estado_fichero;

    QTimer *TimerLoad = nullptr;
    QTimer *TimerPuestos = nullptr;
    QTimer *TimerAutoGuardar = nullptr;
    TFrmAcceso *FrmAcceso = nullptr;

    void poner_textos_estado(const QString &t0, const QString &t1, const QString &t2,
                             const QString &t3, int numero);
    QString textoPanelEstado(int panel) const;

    bool cargado() const { return m_cargado; }

    // The room: station list and logins in use (exists once loading ran), the registry and
    // the server socket the stations connect to.
    std::unique_ptr<TSala> sala;
    std::unique_ptr<TRegistroPuestos> registro_puestos;
    std::unique_ptr<TServidorPuestos> SS;
    std::unique_ptr<TCuentas> cuentas;
    std::unique_ptr<TSupervision> supervision;
    std::unique_ptr<TAccionesPuesto> acciones;
    std::unique_ptr<TLoginPuesto> login;
    std::unique_ptr<TManejadorPuesto> manejador;
    std::unique_ptr<TDerechos> derechos;

    // Rights checks: false when refused (the operator has been told, unless no operator row
    // exists, which is refused silently).
    bool comprobar_permiso_cuentas(uint operacion);
    bool comprobar_permiso_puestos();
    bool comprobar_permiso_grupos();
    bool comprobar_permiso_accion(int operacion);

    void TimerAutoGuardarTimer();

    // Navigation pane, content views and detail panels.
    QToolBox *JvNavegacion = nullptr;
    std::array<QTreeWidget *, 4> arboles{};   // JvNavegacionTreeView0..3
    QLabel *JvContenidoHeader = nullptr;
    QStackedWidget *JvContenido = nullptr;
    QWidget *JvContenidoPanelListView = nullptr;
    TVistaContenido *JvContenidoListView = nullptr;
    QWidget *JvPanelDetalle = nullptr;
    QLabel *JvPanelDetalleLabel1 = nullptr;
    QLabel *JvPanelDetalleLabel2 = nullptr;
    QLabel *JvLabelCambioOperador = nullptr;
    QWidget *JvContenidoPanelStringGrid = nullptr;
    QWidget *JvPanelDetalleSupervision = nullptr;
    QLabel *JvNavPanelHeaderSupervision = nullptr;
    QLabel *JvPanelDetalleSupervisionLabel = nullptr;
    QWidget *JvContenidoPanelDBGrid = nullptr;
    TPanelAcciones *JvAcciones = nullptr;
    QMenu *JvContenidoPopupMenu = nullptr;
    std::unique_ptr<TRejillaSupervision> rejilla;
    std::array<int, 4> tagArbol{};   // each tree's rebuild flag

    void mostrar_puestos(int grupo);
    void mostrar_informes();
    void mostrar_parametros();
    void mostrar_operadores();
    void mostrar_cuentas();
    void mostrar_detalle(int tipo);
    void cargar_grupos_arbol(QTreeWidgetItem *raiz, bool supervision);
    void recargar_grupos_equipos();
    void recargar_grupos_supervision();
    void rotular_administracion();
    void rotular_informes();
    void JvNavegacionChange(int pagina);
    void JvNavegacionTreeView0Change();
    void JvNavegacionTreeView1Change();
    void JvNavegacionTreeView2Change();
    void JvNavegacionTreeView3Change();
    void JvContenidoListViewDblClick();
    void JvLabelCambioOperadorClick();
    void soltar_puesto_en_grupo(QTreeWidgetItem *nodo);
    void cambiar_idioma(int idioma);

    // Action bars and popup menus.
    void acciones_supervision();
    void acciones_puestos();
    void acciones_movimientos();
    void acciones_informes();
    void acciones_parametros();
    void acciones_operadores();
    void acciones_cuentas();
    void actualizar_acciones_supervision();
    void estado_acciones_equipos();
    void estado_acciones_lista();
    // Runs a handler by its name; false when the console has no such handler.
    bool ejecutar(const QString &manejador);
    bool existe_manejador(const QString &manejador) const;

    // Supervision actions (the wizard ones collect the stations, then run the wizard).
    QList<int> indices_seleccionados() const;
public slots:
    void AbrirPuestoClick();
    void CerrarPuestoClick();
    void IncrementarTiempoClick();
    void DetenerContadorClick();
    void ReanudarContadorClick();
    void AbrirAdministradorClick();
    void CerrarAdministradorClick();
    void ApagarEquipoClick();
    void DesactivarPuestoClick();
    void ActivarPuestoClick();
    void ApagarEquiposClick();
    void IniciarVisorClick();
    void IniciarSilencioClick();
    void ConectarVisorClick();
    void FinalizarVisorClick();

public:

    void FormShow();
    void TimerLoadTimer();

signals:
    // The loading step ended; ok is false when one of its steps failed.
    void cargaTerminada(bool ok);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormClose();
    void restaurar_ventana();
    void guardar_ventana();
    bool cargar(QString *error);
    void mostrar_error_unico(const QString &error);
    bool comprobar_permiso(const QString &columna);
    void crear_interfaz();
    void preparar_navegacion();
    void aplicar_textos();
    void construir(const ConjuntoAcciones &conjunto);
    QTreeWidgetItem *nodo_supervision() const;
    int indice_absoluto(QTreeWidgetItem *nodo) const;
    QString nombre_grupo(qint32 id);
    void iniciar_visor(int modo);
    // Collects the selected stations for an action and runs the wizard; derecho is the
    // right asked first (-1: none). Returns the wizard's result.
    int asistente(int accion, int derecho);
    bool eventFilter(QObject *watched, QEvent *event) override;

    TDatos *m_datos = nullptr;
    std::array<QLabel *, 4> m_panelesEstado{};
    bool m_mostrada = false;
    bool m_cargado = false;
    bool m_cerrada = false;
    QString m_ultimoErrorGuardado;
};
