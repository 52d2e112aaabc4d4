#pragma once

#include <QLabel>
#include <QPoint>

// The bar on top of a dockable window, showing its caption. Dragging it out of its pane
// floats the window, dragging it further moves it, and releasing it over the pane docks it.
class TAsaAnclaje : public QLabel
{
    Q_OBJECT
public:
    explicit TAsaAnclaje(QWidget *ventana);

signals:
    // The mouse, held on the bar, is at global; agarre is where it took the window, in the
    // window's coordinates.
    void arrastrada(const QPoint &global, const QPoint &agarre);
    void soltada(const QPoint &global);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *m_ventana;
    QPoint m_inicio;          // global point of the press
    QPoint m_agarre;          // the press in the window's coordinates
    bool m_pulsada = false;
    bool m_arrastrando = false;
};
