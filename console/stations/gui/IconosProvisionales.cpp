/*
 * Draws the placeholder pictures at run time. Each state picture is a 16 x 16 pixmap painted from
 * its kModelos entry, with the fill colour, the shape, and an outline in that colour darkened. The
 * sort arrows are 12 x 12 filled triangles. iconos_estado() builds a new set on each call in
 * kModelos order, so a picture's number is its index there.
 */
#include "IconosProvisionales.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace IconosProvisionales {

namespace {

enum class Forma { Circulo, Cuadrado, Rombo, Triangulo, Pausa };

struct Modelo {
    QRgb color;
    Forma forma;
};

// 0 connected, 1 offline, 2 deactivated, 3 administrator, 4 free, 5 in use, 6 stopped,
// 7 free use, 8 unused, 9 low-time alarm, 10 prepaid.
constexpr std::array<Modelo, 11> kModelos{{
    {0x2E9E44, Forma::Circulo},
    {0xD62F2F, Forma::Circulo},
    {0x6E6E6E, Forma::Cuadrado},
    {0x8E44AD, Forma::Cuadrado},
    {0x7CCB5B, Forma::Cuadrado},
    {0xE67E22, Forma::Cuadrado},
    {0xE8C21A, Forma::Pausa},
    {0x17A2A8, Forma::Rombo},
    {0x202020, Forma::Cuadrado},
    {0xE0245E, Forma::Triangulo},
    {0x2D6CDF, Forma::Triangulo},
}};

QIcon dibujar(const Modelo &m)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor relleno = QColor::fromRgb(m.color);
    // The outline is one pixel wide, in the fill colour darkened by the factor 160.
    p.setPen(QPen(relleno.darker(160), 1));
    p.setBrush(relleno);
    switch (m.forma) {
    case Forma::Circulo:
        // Antialiasing is turned on only for the round and slanted shapes; squares sit on whole
        // pixels and stay sharp.
        p.setRenderHint(QPainter::Antialiasing);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        break;
    case Forma::Cuadrado:
        // A 13 x 13 rectangle with a 1-pixel pen covers pixels 1 to 14, leaving a one-pixel
        // transparent border.
        p.drawRect(1, 1, 13, 13);
        break;
    case Forma::Rombo:
        p.setRenderHint(QPainter::Antialiasing);
        p.drawPolygon(QPolygonF({QPointF(8, 0.5), QPointF(15.5, 8), QPointF(8, 15.5), QPointF(0.5, 8)}));
        break;
    case Forma::Triangulo:
        p.setRenderHint(QPainter::Antialiasing);
        p.drawPolygon(QPolygonF({QPointF(8, 0.5), QPointF(15.5, 15), QPointF(0.5, 15)}));
        break;
    case Forma::Pausa:
        p.drawRect(1, 1, 13, 13);
        // The pause bars use the fill darkened further, drawn over the square.
        p.fillRect(4, 4, 2, 8, relleno.darker(200));
        p.fillRect(10, 4, 2, 8, relleno.darker(200));
        break;
    }
    return QIcon(pixmap);
}

QIcon flecha(bool ascendente)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    if (ascendente)
        p.drawPolygon(QPolygonF({QPointF(6, 2), QPointF(11, 9), QPointF(1, 9)}));
    else
        p.drawPolygon(QPolygonF({QPointF(1, 3), QPointF(11, 3), QPointF(6, 10)}));
    return QIcon(pixmap);
}

} // namespace

QColor color(int n)
{
    // Outside 0..10 an invalid QColor is returned.
    if (n < 0 || n >= int(kModelos.size()))
        return {};
    return QColor::fromRgb(kModelos[size_t(n)].color);
}

std::array<QIcon, 11> iconos_estado()
{
    std::array<QIcon, 11> iconos;
    for (size_t i = 0; i < iconos.size(); ++i)
        iconos[i] = dibujar(kModelos[i]);
    return iconos;
}

std::array<QIcon, 2> flechas_orden()
{
    return {flecha(true), flecha(false)};
}

} // namespace IconosProvisionales
