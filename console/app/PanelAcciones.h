#pragma once

#include "TablasAcciones.h"

#include <QWidget>

#include <functional>

class QMenu;
class QScrollBar;
class QToolButton;
class QVBoxLayout;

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
    using Ejecutar = std::function<void(const QString &manejador)>;

    explicit TPanelAcciones(QWidget *parent = nullptr);

    // Rebuilds the bars and the popup of a view. A handler the console does not have yet
    // leaves its item disabled.
    void construir(const ConjuntoAcciones &acciones, const Texto &texto, const Icono &icono,
                   const Ejecutar &ejecutar, const std::function<bool(const QString &)> &existe,
                   QMenu *popup);

    const ConjuntoAcciones *conjunto() const { return m_conjunto; }
    TBarraXP *barra(int i) const;
    QToolButton *item(int barra, const QString &clave) const;
    // The popup action of the same item.
    QAction *entrada(const QString &clave) const;

    // Visibility of one item; its popup entry is enabled alike.
    void setItemVisible(int barra, const QString &clave, bool visible);
    bool itemVisible(int barra, const QString &clave) const;

    // Layout flag: 0 while a builder runs, 1 once the bars are final.
    int tag = 0;
    void ajustar_botones_plegado();
    void JvAccionesResize();
    void JvAccionesScrollBarChange(int posicion);
    QScrollBar *JvAccionesScrollBar = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Linea {
        TBarraXP *barra;
        QToolButton *item;   // nullptr for the bar's header
    };
    QList<Linea> lineas() const;

    QWidget *m_contenedor = nullptr;
    QVBoxLayout *m_capa = nullptr;
    QList<TBarraXP *> m_barras;
    const ConjuntoAcciones *m_conjunto = nullptr;
    QMenu *m_popup = nullptr;
    QList<QAction *> m_entradas;
    QHash<QToolButton *, bool> m_ocultoPorRegla;
};
