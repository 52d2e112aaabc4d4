#pragma once

#include "ReglasAcciones.h"
#include "TablasAcciones.h"

#include <QWidget>

#include <functional>

class QMenu;
class QScrollBar;
class QToolButton;
class QVBoxLayout;
class TRegistroAcciones;

// One collapsible bar of actions: a header that folds the body, and one button per item.
class TBarraXP : public QWidget
{
    Q_OBJECT
public:
    TBarraXP(const QString &titulo, QWidget *parent = nullptr);

    QToolButton *cabecera() const { return m_cabecera; }
    QToolButton *agregar(const QString &texto, const QIcon &icono);
    QList<QToolButton *> items() const { return m_items; }
    bool plegada() const { return m_plegada; }
    void setPlegada(bool plegada);
    // Shows the fold button only when the bar has a visible item.
    void ajustarBotonPlegado();

signals:
    void plegadoCambiado();

private:
    QToolButton *m_cabecera;
    QWidget *m_cuerpo;
    QVBoxLayout *m_capa;
    QList<QToolButton *> m_items;
    bool m_plegada = false;
};

// The action panel: up to four bars for the current view, their popup twin and the scroll
// bar that steps over the lines (headers and items) when they don't fit.
class TPanelAcciones : public QWidget
{
    Q_OBJECT
public:
    using Texto = std::function<QString(const QString &clave)>;
    using Icono = std::function<QIcon(int indice)>;

    static constexpr int kBarras = 4;

    TPanelAcciones(const TRegistroAcciones &registro, QWidget *parent = nullptr);

    // Rebuilds the bars and the popup of a view: recrear_barras, the bars' items, the popup,
    // mostrar_barras. An item whose action nobody registered stays disabled.
    void construir(const ConjuntoAcciones &acciones, const Texto &texto, const Icono &icono, QMenu *popup);
    // Freezes painting, hides the scroll bar and creates the four bars again, empty.
    void recrear_barras();
    // Bar i is visible exactly when i < n; painting resumes and the panel is laid out.
    void mostrar_barras(int n);

    const ConjuntoAcciones *conjunto() const { return m_conjunto; }
    TBarraXP *barra(int i) const;
    QToolButton *item(int barra, const QString &clave) const;
    // The popup action of that key.
    QAction *entrada(const QString &clave) const;

    // Visibility of one bar item; with popup, its popup entry of the same key is enabled alike.
    void setItemVisible(int barra, const QString &clave, bool visible, bool popup = true);
    bool itemVisible(int barra, const QString &clave) const;
    // Greys or enables one bar item.
    void setItemHabilitado(int barra, const QString &clave, bool habilitado);
    // A popup entry is enabled only when its action is registered.
    void setEntradaHabilitada(const QString &clave, bool habilitada);
    // Applies a rule, then the fold buttons and the layout.
    void aplicar_regla(const ReglaAcciones &regla);
    // The window's font name and size for the items and headers of the bars present.
    void aplicar_fuente(const QFont &fuente);

    // Layout flag: 0 while a builder runs, 1 once the bars are final.
    enum class Disposicion : int { Pendiente = 0, Final = 1 };
    Disposicion tag = Disposicion::Pendiente;
    void ajustar_botones_plegado();
    void JvAccionesResize();
    void JvAccionesScrollBarChange(int posicion);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Linea {
        TBarraXP *barra;
        QToolButton *item;   // nullptr for the bar's header
    };
    QList<Linea> lineas() const;

    QScrollBar *JvAccionesScrollBar = nullptr;
    QWidget *m_contenedor = nullptr;
    QVBoxLayout *m_capa = nullptr;
    QList<TBarraXP *> m_barras;
    const TRegistroAcciones &m_registro;
    const ConjuntoAcciones *m_conjunto = nullptr;
    QList<QAction *> m_entradas;
    QHash<const QObject *, QString> m_manejadores;
    QHash<QToolButton *, bool> m_ocultoPorRegla;
};
