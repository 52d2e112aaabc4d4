#pragma once

#include <QColor>
#include <QIcon>
#include <QStyledItemDelegate>

#include <array>
#include <functional>

// Paints one cell of the supervision grid: stripes by row, the selected rows' highlight
// (brighter while the grid has the focus), the texts and the state pictures.
class TDelegadoPuestos : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Colours of the grid. The form gives them as Delphi colours ($BBGGRR): $F3F1F1 for odd
    // rows, $E7A38F for the selection with the focus, $808080 without it.
    static const QColor kFilaPar;
    static const QColor kFilaImpar;
    static const QColor kSeleccion;
    static const QColor kSeleccionSinFoco;

    explicit TDelegadoPuestos(QObject *parent = nullptr);

    // Whether grid row fila (from 1) is selected in the current node.
    std::function<bool(int fila)> fila_marcada;
    // The eleven state pictures; must outlive the delegate.
    const std::array<QIcon, 11> *iconos = nullptr;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    void dibujar_imagen(QPainter *painter, int numero, const QRect &destino) const;
};
