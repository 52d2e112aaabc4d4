#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QMainWindow;
class QWidget;
class TBarraXP;
class TPanelAcciones;

// One line of the action panel for the arrow keys: a visible bar's header (elemento -1) or
// one of its visible items (elemento: position among the bar's visible items; indice: its
// position among all of the bar's items).
struct LineaPanel {
    int barra = -1;
    int elemento = -1;
    int indice = -1;
    bool operator==(const LineaPanel &) const = default;
};

// The arrow keys' cursor over the lines: 0 no line, 1..N the line under it, and the line
// outlined last (barra -1: none).
struct CursorPanel {
    int cursor = 0;
    LineaPanel marcada;
};

// The controls Tab moves between.
enum class ControlTab { Ninguno, ArbolSupervision, OtroArbol, Rejilla, Lista, Cuentas, Panel, Monitor, Mensajes };

// What is shown when Tab is pressed: the content panels, the action panel, the two docked
// windows and the navigation pane.
struct VisiblesTab {
    bool rejilla = false;
    bool lista = false;
    bool cuentas = false;
    bool panel = false;
    bool monitor = false;
    bool mensajes = false;
    bool navegacion = false;
};

namespace TecladoPanel {

// One Up or Down press: the cursor moves with wrap-around; the line it lands on (none when
// it lands on 0) becomes the outlined one. Returns true when a line is outlined anew.
bool mover(CursorPanel &c, const QList<LineaPanel> &lineas, bool abajo);

// Where one Tab press takes the focus from a control (ArbolActivo: the tree of the
// navigation pane's active page, given as OtroArbol or ArbolSupervision by the caller).
ControlTab destino_tab(ControlTab desde, const VisiblesTab &v, ControlTab arbol_activo);

} // namespace TecladoPanel

// The main window's keyboard, as an application event filter: Up/Down over the action
// bars' lines, Enter on the outlined line, Tab from pane to pane, the panes' header
// colours on focus changes, and the mouse wheel turned into Up/Down presses. Keys are
// handled only while the main window is the active window.
class TTecladoPrincipal : public QObject
{
    Q_OBJECT
public:
    static inline const QColor kColorFoco{143, 163, 231};
    static inline const QColor kColorSinFoco{95, 95, 95};

    TTecladoPrincipal(QMainWindow &ventana, TPanelAcciones &panel);
    ~TTecladoPrincipal() override;

    // The docked windows' controls (the print monitor's tree, the conversation list).
    void setMonitor(std::function<QWidget *()> f) { m_monitor = std::move(f); }
    void setMensajes(std::function<QWidget *()> f) { m_mensajes = std::move(f); }
    // Runs on entering the supervision grid after its header colour.
    void setAlEntrarRejilla(std::function<void()> f) { m_al_entrar_rejilla = std::move(f); }

    const CursorPanel &cursor() const { return m_cursor; }
    TBarraXP *barra_marcada() const;
    int elemento_marcado() const { return m_cursor.marcada.elemento; }
    int indice_marcado() const { return m_cursor.marcada.indice; }
    QList<LineaPanel> lineas() const;

    // The focus rectangle of a bar's header or of one of its visible item rows; drawing
    // the same rectangle again erases it.
    void marcar_barra(TBarraXP *barra);
    void marcar_elemento(TBarraXP *barra, int elemento);
    // The header of the pane the control belongs to, focused or not.
    void colorear_cabecera(QWidget *control, bool entrando);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool tecla(QObject *watched, int key);
    bool en_panel(const QWidget *w) const;
    bool ventana_propia(const QWidget *activa) const;
    ControlTab control_de(const QWidget *w) const;
    QWidget *widget_de(ControlTab c) const;
    QWidget *arbol_activo() const;
    VisiblesTab visibles() const;
    void tabulador(QWidget *foco);
    void arriba_abajo(bool abajo);
    void intro();
    void borrar_marca();
    void dibujar(const LineaPanel &l);
    void comprobar_reconstruccion();
    void foco_cambiado(QWidget *antes, QWidget *ahora);
    QWidget *w(const char *nombre) const;

    QMainWindow &m_ventana;
    TPanelAcciones &m_panel;
    CursorPanel m_cursor;
    QPointer<TBarraXP> m_barra0;
    QPointer<QWidget> m_marco;     // the outline drawn last   // bar 0 when the cursor was last used: a rebuild replaces it
    std::function<QWidget *()> m_monitor;
    std::function<QWidget *()> m_mensajes;
    std::function<void()> m_al_entrar_rejilla;
    bool m_convirtiendo = false;   // a wheel turn being delivered as a key press
};
