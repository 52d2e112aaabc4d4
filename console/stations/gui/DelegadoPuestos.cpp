/*
 * Paints each grid cell by hand from the model's TContenidoCelda. It draws the row stripe first,
 * then the selection fill for rows that fila_marcada reports, then centred text and up to two
 * 16-pixel pictures taken from iconos.
 */
#include "DelegadoPuestos.h"

#include "ModeloPuestos.h"

#include <QPainter>
#include <QWidget>

namespace {
constexpr int kLadoImagen = 16;
constexpr int kMargenImagen = 2;
} // namespace

const QColor TDelegadoPuestos::kFilaPar = QColor(0xFF, 0xFF, 0xFF);
const QColor TDelegadoPuestos::kFilaImpar = QColor(0xF1, 0xF1, 0xF3);
const QColor TDelegadoPuestos::kSeleccion = QColor(0x8F, 0xA3, 0xE7);
const QColor TDelegadoPuestos::kSeleccionSinFoco = QColor(0x80, 0x80, 0x80);

TDelegadoPuestos::TDelegadoPuestos(QObject *parent) : QStyledItemDelegate(parent) {}

void TDelegadoPuestos::dibujar_imagen(QPainter *painter, int numero, const QRect &destino) const
{
    // With no icon set, with -1, or with a number past the array, nothing is drawn.
    if (iconos && numero >= 0 && numero < int(iconos->size()))
        (*iconos)[size_t(numero)].paint(painter, destino);
}

void TDelegadoPuestos::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const auto *modelo = qobject_cast<const TModeloPuestos *>(index.model());
    // Cells of any other model are left unpainted.
    if (!modelo)
        return;
    // Rows count from 1 here, as contenido() and fila_marcada expect, so view row 0 becomes row 1,
    // which is odd and gets kFilaImpar.
    const int fila = index.row() + 1;
    const QRect r = option.rect;
    // Saving, clipping and restoring keep text and pictures inside the cell and leave the painter
    // unchanged for the next cell.
    painter->save();
    painter->setClipRect(r);
    painter->fillRect(r, fila % 2 == 0 ? kFilaPar : kFilaImpar);

    TContenidoCelda celda;
    // Rows with no station behind them keep only their stripe, even when marked.
    if (modelo->contenido(fila, index.column(), &celda)) {
        QFont fuente = option.font;
        fuente.setBold(celda.negrita);
        fuente.setItalic(false);
        fuente.setUnderline(false);
        fuente.setStrikeOut(false);
        QColor color_texto = option.palette.color(QPalette::Active, QPalette::Text);
        if (fila_marcada && fila_marcada(fila)) {
            const bool con_foco = option.widget && option.widget->hasFocus();
            painter->fillRect(r, con_foco ? kSeleccion : kSeleccionSinFoco);
            color_texto = Qt::white;
        }
        if (!celda.texto.isEmpty()) {
            painter->setFont(fuente);
            painter->setPen(color_texto);
            painter->drawText(r, Qt::AlignCenter, celda.texto);
        }
        // Offsets halve toward zero; a centred picture needs both above 0 (cells of 18 px).
        const int dy = (r.height() - kLadoImagen) / 2;
        if (celda.imagen_centrada >= 0) {
            const int dx = (r.width() - kLadoImagen) / 2;
            if (dx > 0 && dy > 0)
                dibujar_imagen(painter, celda.imagen_centrada,
                               QRect(r.x() + dx, r.y() + dy, kLadoImagen, kLadoImagen));
        }
        // The left picture is drawn over the text, 2 px in from the edge, at the same vertical
        // offset as the centred one.
        if (celda.imagen_izquierda >= 0)
            dibujar_imagen(painter, celda.imagen_izquierda,
                           QRect(r.x() + kMargenImagen, r.y() + dy, kLadoImagen, kLadoImagen));
    }
    painter->restore();
}
