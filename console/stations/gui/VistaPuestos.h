#pragma once

#include <QTableView>

#include <functional>

// The grid of the supervision view. A click or a keyboard move to a row asks `seleccionar`
// (grid row from 1, Shift held) and moves the cursor only when it is accepted; the view's own
// item selection is not used.
class TVistaPuestos : public QTableView
{
    Q_OBJECT
public:
    explicit TVistaPuestos(QWidget *parent = nullptr);

    std::function<bool(int fila, bool mayusculas)> seleccionar;

    // The first column shown (Left and Right move it); the view itself never scrolls
    // sideways: the columns left of it are collapsed instead.
    int primera_columna() const { return m_primera; }
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    // Repaints only the part of the changed cells that is in view.
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;

signals:
    // The focus went to another control (not to a popup menu).
    void salida();
    void redimensionada();
    void desplazamientoHorizontal(int primera);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ir_a(const QModelIndex &index, bool mayusculas);

    int m_primera = 0;
};
