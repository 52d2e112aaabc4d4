#pragma once

#include "Escritorio.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <array>
#include <functional>
#include <optional>

class LanguageFile;
class QAction;
class QMainWindow;
class QMenu;
class QSplitter;
class QWidget;

// The main window's desktop: the panes and their splitters, the "Ver" items that show and
// hide them, the default desktop, the two dock sites (the print monitor's and the
// conversation list's) and the layout kept in Config.ini, restored when the window is first
// shown and saved when it closes. How a change of size is shared out is Escritorio's.
class TEscritorioPrincipal : public QObject
{
    Q_OBJECT
public:
    // The panes the window made, placed by the desktop: the navigation pane on the left, the
    // content over the print monitor's pane in the middle, the action bars over the
    // conversations' pane on the right, and status panels 0 to 2 sized from them.
    struct Componentes {
        QWidget *navegacion = nullptr;
        QWidget *contenido = nullptr;
        QWidget *acciones = nullptr;
        std::array<QWidget *, 3> estado{};
    };

    TEscritorioPrincipal(QMainWindow &ventana, const LanguageFile &traductor, const Componentes &componentes);

    // The "Ver" menu's items, each clicking its handler below.
    void crear_ver(QMenu *ver);
    // The headers' and the dock sites' texts in the active language.
    void aplicar_textos();
    // The print monitor into JvMonitor and the conversation list into JvMensajes (objectNames
    // "FrmMonitor" and "FrmColaMensajes"); either may be nullptr.
    void acoplar_ventanas(QWidget *frmMonitor, QWidget *frmColaMensajes);
    QWidget *ventana_monitor() const { return m_monitor.ventana; }
    QWidget *ventana_mensajes() const { return m_mensajes.ventana; }

    // The layout of Config.ini, or the default desktop when none is saved there.
    void restaurar();
    // Every section of the layout, written to Config.ini at once; the operator is told when
    // it cannot be written.
    void guardar();
    // No layout was saved: the grids made later take the default columns too.
    bool primer_arranque() const { return m_primer_arranque; }
    // Every list's default column widths, which the default desktop sets; given by the window.
    void setColumnasPredeterminadas(std::function<void()> f) { m_columnas_predeterminadas = std::move(f); }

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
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
    // The splitter shares a change of its size: the resize rule for a change of the window's,
    // the content alone for a change of the client area (the status bar shown or hidden).
    bool redimensionar_divisor(QEvent *event);
    void aplicar_redimension(const Escritorio::Redimension &r);
    void crecer_ventana(int ancho, int alto);
    void ajustar_paneles_estado();
    void panel_lateral(QWidget *panel, int alto_otro);
    // The panes as restored (the default desktop's shares when predeterminado), laid out now
    // and again at each change of the window's size until the operator first touches the
    // desktop: the window manager's maximize or placement arrives after the restore.
    void restaurar_paneles(const Escritorio::Paneles &paneles, bool predeterminado);
    void poner_paneles();
    void terminar_restauracion();
    // The print monitor window's actions panel (JvAccionesMonitor), when the window is there.
    QWidget *acciones_monitor() const;
    // A floating window's rectangle moved onto the window's screen.
    QRect flotante_en_pantalla(const QRect &ventana) const;

    QMainWindow &m_ventana;
    const LanguageFile &m_traductor;
    QWidget *JvNavegacion = nullptr;
    QWidget *m_contenido = nullptr;
    std::array<QWidget *, 3> m_paneles_estado{};
    QSplitter *m_divisor = nullptr;            // navigation | middle | side column
    QSplitter *JvContenidoMonitor = nullptr;   // content over the print monitor
    QSplitter *JvAccionesMensajes = nullptr;   // actions over the conversations
    QWidget *m_panel_acciones = nullptr;       // the actions pane: header and bars
    QAction *m_item_navegacion = nullptr;
    QAction *m_item_acciones = nullptr;
    QAction *m_item_barra = nullptr;
    SitioAnclaje m_monitor;
    SitioAnclaje m_mensajes;
    std::function<void()> m_columnas_predeterminadas;
    bool m_regla = true;                       // the resize rule is on
    QSize m_tamano_ventana;                    // the window's size the panes were last shared for
    bool m_primer_arranque = false;
    int m_ancho_acciones_monitor = 100;        // FrmMonitor.JvAcciones when the window has none
    std::optional<Escritorio::Paneles> m_paneles_restaurados;   // set while the restore holds
    bool m_paneles_predeterminados = false;
    QPointer<QObject> m_primer_toque;          // ends the restore at the first key or button pressed
    int m_ancho_navegacion = 0;                // the hidden panes' sizes
    int m_ancho_lateral = 0;
    int m_alto_monitor = 0;
};
