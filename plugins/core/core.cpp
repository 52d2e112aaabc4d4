// The console's picture lists, drawn in code.

#include "IconosCore.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <cmath>

// Gives each export C linkage and default visibility, so its symbol is found under the plain name
// the console asks for.
#define MV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Dibujo = void (*)(QPainter &p, int indice, double s);

// Draws cuantos pictures, one per index, and hands each to agregar in index order; a null list, a
// missing callback or a non-positive size gives no picture at all. Each image lives for one turn
// of the loop, so agregar must copy the pixels before it returns.
void llenar(MvListaIconos *lista, int cuantos, Dibujo dibujo)
{
    if (!lista || !lista->agregar || lista->ancho <= 0 || lista->alto <= 0)
        return;
    for (int i = 0; i < cuantos; ++i) {
        // ARGB32 takes four bytes a pixel with no row padding, so constBits gives the
        // row-after-row layout the interface asks for.
        QImage img(lista->ancho, lista->alto, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        {
            // The painter lives in its own scope so that it has finished drawing before the bits
            // are read.
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            // Drawn on a 16-unit square, scaled to the list's size.
            const double s = lista->ancho / 16.0;
            // The scale comes from the width alone: a 32x32 list gives s = 2 on both axes, while a
            // list taller than it is wide keeps the drawing in its top square.
            p.scale(s, s);
            dibujo(p, i, s);
        }
        lista->agregar(lista->contexto, reinterpret_cast<const uint32_t *>(img.constBits()), img.width(), img.height());
    }
}

// An unused slot: a faint grey dot.
void neutro(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 190, 190, 160));
    p.drawEllipse(QRectF(6, 6, 4, 4));
}

void monitor(QPainter &p, QColor pantalla)
{
    p.setPen(QPen(QColor(50, 50, 60), 0.8));
    p.setBrush(QColor(70, 70, 80));
    p.drawRoundedRect(QRectF(1.5, 2, 13, 9.5), 1, 1);
    p.setBrush(pantalla);
    p.drawRect(QRectF(3, 3.5, 10, 6.5));
    p.setBrush(QColor(90, 90, 100));
    p.drawRect(QRectF(6, 11.5, 4, 1.5));
    p.drawRect(QRectF(4, 13, 8, 1.5));
}

void carpeta(QPainter &p)
{
    p.setPen(QPen(QColor(150, 110, 20), 0.8));
    p.setBrush(QColor(240, 200, 80));
    p.drawPolygon(QPolygonF({QPointF(1, 4), QPointF(6, 4), QPointF(7.5, 5.5), QPointF(15, 5.5), QPointF(15, 13.5),
                             QPointF(1, 13.5)}));
}

void documento(QPainter &p, QColor lineas)
{
    p.setPen(QPen(QColor(90, 90, 90), 0.8));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(3, 1), QPointF(10, 1), QPointF(13, 4), QPointF(13, 15), QPointF(3, 15)}));
    p.setPen(QPen(lineas, 1));
    // Lines at y 6, 8.5, 11 and 13.5: four of them.
    for (double y = 6; y < 14; y += 2.5)
        p.drawLine(QPointF(5, y), QPointF(11, y));
}

void persona(QPainter &p, QColor ropa)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 180, 140));
    p.drawEllipse(QRectF(5, 1, 6, 6));
    p.setBrush(ropa);
    // Angles are in sixteenths of a degree, so 0 to 180*16 is the upper half of the ellipse, its
    // flat side at y 15.
    p.drawChord(QRectF(2, 8, 12, 14), 0, 180 * 16);
}

void engranaje(QPainter &p, QColor c, int dientes)
{
    p.setPen(QPen(c.darker(150), 0.8));
    p.setBrush(c);
    QPainterPath camino;
    // The 2*dientes points alternate between radius 7 and radius 5 about (8, 8), one step of
    // π/dientes apart, so the outline closes after a full turn with dientes teeth; k = 0 starts at
    // (15, 8).
    for (int k = 0; k < dientes * 2; ++k) {
        const double a = k * 3.14159265 / dientes;
        const double r = k % 2 ? 5.0 : 7.0;
        const QPointF q(8 + r * std::cos(a), 8 + r * std::sin(a));
        if (k == 0)
            camino.moveTo(q);
        else
            camino.lineTo(q);
    }
    camino.closeSubpath();
    p.drawPath(camino);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6, 6, 4, 4));
}

// The action pictures: a coloured tile with one of eight signs.
void accion(QPainter &p, int i, double)
{
    // The hue steps by 47 degrees: index 19 gets (19*47) % 360 = 173.
    const QColor fondo = QColor::fromHsv((i * 47) % 360, 150, 200);
    p.setPen(QPen(fondo.darker(160), 0.8));
    p.setBrush(fondo);
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::white);
    // The eight signs repeat: index 19 takes sign 3, the triangle.
    switch (i % 8) {
    case 0: p.drawLine(QPointF(8, 4), QPointF(8, 12)); p.drawLine(QPointF(4, 8), QPointF(12, 8)); break;
    case 1: p.drawLine(QPointF(4, 8), QPointF(12, 8)); break;
    case 2: p.drawLine(QPointF(4, 4), QPointF(12, 12)); p.drawLine(QPointF(12, 4), QPointF(4, 12)); break;
    case 3: p.drawPolygon(QPolygonF({QPointF(5, 4), QPointF(12, 8), QPointF(5, 12)})); break;
    case 4: p.setBrush(Qt::NoBrush); p.drawEllipse(QRectF(4.5, 4.5, 7, 7)); break;
    case 5: p.drawLine(QPointF(5, 5), QPointF(5, 11)); p.drawLine(QPointF(11, 5), QPointF(11, 11)); break;
    case 6: p.drawLine(QPointF(4, 8.5), QPointF(7, 11.5)); p.drawLine(QPointF(7, 11.5), QPointF(12, 4.5)); break;
    default: p.drawRect(QRectF(5, 5, 6, 6)); break;
    }
    // Tiles of the same sign differ by a corner mark for each sixteen.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    // The count is (i / 8) % 6: index 19 gets 2 marks and index 40 gets 5, so the 48 indices give
    // each sign with 0 to 5 marks.
    for (int k = 0; k < (i / 8) % 6; ++k)
        p.drawRect(QRectF(2.5 + k * 2, 13, 1.2, 1.2));
}

void accion_gris(QPainter &p, int i, double s)
{
    accion(p, i, s);
    // Greyed: the picture turned to light grey in place.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.fillRect(QRectF(0, 0, 16, 16), QColor(200, 200, 200, 200));
}

void contenido(QPainter &p, int i, double)
{
    // Indices 2 to 10 are gears with hue (i - 2) * 40 and 5 + i % 4 teeth: index 3 gets hue 40 and
    // 8 teeth. Index 1 and indices past 12 fall to the neutral dot.
    if (i == 0)
        monitor(p, QColor(80, 150, 230));
    else if (i >= 2 && i <= 10)
        engranaje(p, QColor::fromHsv(((i - 2) * 40) % 360, 120, 210), 5 + (i % 4));
    else if (i == 11)
        persona(p, QColor(60, 100, 170));
    else if (i == 12)
        documento(p, QColor(60, 120, 60));
    else
        neutro(p);
}

// The main menu's View pictures: odd a shown pane (open eye), even a hidden one.
[[maybe_unused]] void menu(QPainter &p, int i, double)
{
    // Index 0 is a neutral slot; only 1 to 10 carry eyes. The attribute above keeps builds with
    // MV_SIN_MENU, where no export uses this function, free of an unused-function warning.
    if (i < 1 || i > 10) {
        neutro(p);
        return;
    }
    // Each shown/hidden pair shares a hue: indices 1 and 2 get 0, 3 and 4 get 70, and 9 and 10 get
    // 280.
    const QColor c = QColor::fromHsv(((i - 1) / 2) * 70 % 360, 160, 170);
    p.setPen(QPen(c, 1.2));
    p.setBrush(Qt::white);
    QPainterPath ojo;
    ojo.moveTo(1, 8);
    ojo.quadTo(8, 1, 15, 8);
    ojo.quadTo(8, 15, 1, 8);
    p.drawPath(ojo);
    p.setBrush(c);
    p.drawEllipse(QRectF(6, 6, 4, 4));
    // Even indices get a slash across the eye.
    if (i % 2 == 0) {
        p.setPen(QPen(QColor(200, 40, 40), 1.8));
        p.drawLine(QPointF(2, 14), QPointF(14, 2));
    }
}

void panel(QPainter &p, int i, double)
{
    // Index 1 is a dark screen with a line trace; indices past 3 are neutral.
    switch (i) {
    case 0: monitor(p, QColor(80, 150, 230)); break;
    case 1:
        monitor(p, QColor(40, 40, 40));
        p.setPen(QPen(QColor(80, 230, 80), 1));
        p.drawPolyline(QPolygonF({QPointF(3.5, 9), QPointF(6, 6), QPointF(8, 8), QPointF(12.5, 4)}));
        break;
    case 2: engranaje(p, QColor(150, 150, 170), 6); break;
    case 3: documento(p, QColor(60, 120, 60)); break;
    default: neutro(p); break;
    }
}

void panel_pequeno(QPainter &p, int i, double s)
{
    // Only 12 to 20 are drawn; 13 and 20 share the folder, and 12 reuses picture 1 of the panel
    // list.
    switch (i) {
    case 12: panel(p, 1, s); break;
    case 13:
    case 20: carpeta(p); break;
    case 14: documento(p, QColor(200, 120, 30)); break;
    case 15: engranaje(p, QColor(150, 150, 170), 6); break;
    case 16: persona(p, QColor(60, 100, 170)); break;
    case 17:
        p.setPen(QPen(QColor(40, 70, 130), 0.8));
        p.setBrush(QColor(90, 140, 220));
        p.drawRoundedRect(QRectF(1, 3.5, 14, 9), 1.5, 1.5);
        p.fillRect(QRectF(3, 6, 3, 2.5), QColor(240, 200, 80));
        break;
    case 18: documento(p, QColor(60, 120, 60)); break;
    case 19: monitor(p, QColor(80, 150, 230)); break;
    default: neutro(p); break;
    }
}

// State pictures 0..10 at 4..14: 0 connected, 1 offline, 2 deactivated, 3 administrator,
// 4 free, 5 in use, 6 stopped, 7 free use, 8 unused, 9 low-time alarm, 10 prepaid.
void rejilla(QPainter &p, int i, double)
{
    enum Forma { Circulo, Cuadrado, Rombo, Triangulo, Pausa };
    static constexpr std::array<std::pair<QRgb, Forma>, 11> kEstados{{
        {0x2E9E44, Circulo}, {0xD62F2F, Circulo}, {0x6E6E6E, Cuadrado}, {0x8E44AD, Cuadrado},
        {0x7CCB5B, Cuadrado}, {0xE67E22, Cuadrado}, {0xE8C21A, Pausa}, {0x17A2A8, Rombo},
        {0x202020, Cuadrado}, {0xE0245E, Triangulo}, {0x2D6CDF, Triangulo},
    }};
    // Only 4 to 14 map onto kEstados, at i - 4: index 13 takes entry 9, a triangle.
    if (i < 4 || i > 14) {
        neutro(p);
        return;
    }
    const auto [rgb, forma] = kEstados[size_t(i - 4)];
    const QColor relleno = QColor::fromRgb(rgb);
    p.setPen(QPen(relleno.darker(160), 1));
    p.setBrush(relleno);
    switch (forma) {
    case Circulo: p.drawEllipse(QRectF(1.5, 1.5, 13, 13)); break;
    case Cuadrado: p.drawRect(QRectF(1.5, 1.5, 13, 13)); break;
    case Rombo: p.drawPolygon(QPolygonF({QPointF(8, 0.5), QPointF(15.5, 8), QPointF(8, 15.5), QPointF(0.5, 8)})); break;
    case Triangulo: p.drawPolygon(QPolygonF({QPointF(8, 0.5), QPointF(15.5, 15), QPointF(0.5, 15)})); break;
    case Pausa:
        // The pause sign: two bars in a darker shade on the square.
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.fillRect(QRectF(4, 4, 2, 8), relleno.darker(200));
        p.fillRect(QRectF(10, 4, 2, 8), relleno.darker(200));
        break;
    }
}

} // namespace

// 48 = eight signs times six mark counts, so every action picture differs.
MV_EXPORT void LOAD_ICONS_ACCIONES(uintptr_t, MvListaIconos *lista) { llenar(lista, 48, accion); }
MV_EXPORT void LOAD_ICONS_ACCIONES_MENU(uintptr_t, MvListaIconos *lista) { llenar(lista, 48, accion); }
// The disabled menu list: the same 48 pictures, greyed.
MV_EXPORT void LOAD_ICONS_ACCIONES_MENU_DES(uintptr_t, MvListaIconos *lista) { llenar(lista, 48, accion_gris); }
MV_EXPORT void LOAD_ICONS_CONTENIDO(uintptr_t, MvListaIconos *lista) { llenar(lista, 13, contenido); }
#ifndef MV_SIN_MENU
// Eleven slots: the neutral 0 and five shown/hidden pairs.
MV_EXPORT void LOAD_ICONS_MENU(uintptr_t, MvListaIconos *lista) { llenar(lista, 11, menu); }
#endif
MV_EXPORT void LOAD_ICONS_PANEL(uintptr_t, MvListaIconos *lista) { llenar(lista, 4, panel); }
MV_EXPORT void LOAD_ICONS_PANEL_SMALL(uintptr_t, MvListaIconos *lista) { llenar(lista, 21, panel_pequeno); }
// Fifteen entries, so indices 4 to 14 reach every state in kEstados.
MV_EXPORT void LOAD_ICONS_STRING_GRID(uintptr_t, MvListaIconos *lista) { llenar(lista, 15, rejilla); }
