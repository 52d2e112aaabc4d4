/*
 * A QProxyStyle over Fusion that repaints menu items and menu-bar items flat and leaves every
 * other element to Fusion. sizeFromContents makes each item wide enough for the image column, a
 * gap and the text, and drawControl paints into that same geometry using ancho_columna, so the two
 * must change together. The pixel metrics remove the menu margins and fix menu icons at 16 pixels.
 * aplicar sets the style on a bar or a popup and on each QMenu found under it at the time of the
 * call; menus made later need another call.
 */
#include "UXPMenu.h"

#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace {

constexpr int kIcono = 16;
// With the 16-pixel icon and the right margin of 6 this gives a column of 8 + 16 + 6 = 30 pixels.
constexpr int kMargenIzquierdo = 2 + 6;   // the image margin grown by 6 on the left
constexpr int kMargenDerecho = 2 + 4;
constexpr int kHueco = 4 + 2;             // between the image column and the text

} // namespace

// Fusion is the base, so elements that are not overridden look the same on every platform;
// setParent makes owner delete the style.
TXPMenuItemPainter::TXPMenuItemPainter(QObject *owner) : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QStringLiteral("TXPMenuItemPainter"));
    setParent(owner);
}

void TXPMenuItemPainter::aplicar(QMenuBar *barra)
{
    barra->setStyle(this);
    // findChildren searches recursively, so submenus at any depth get the style, but only those
    // that exist now.
    for (QMenu *m : barra->findChildren<QMenu *>())
        m->setStyle(this);
}

void TXPMenuItemPainter::aplicar(QMenu *menu)
{
    menu->setStyle(this);
    for (QMenu *m : menu->findChildren<QMenu *>())
        m->setStyle(this);
}

int TXPMenuItemPainter::ancho_columna() const
{
    return kMargenIzquierdo + kIcono + kMargenDerecho;
}

int TXPMenuItemPainter::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    // A one-pixel frame and no inner margins: items reach the panel's edges, so the column tint
    // meets the frame.
    case PM_MenuPanelWidth: return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin: return 0;
    // The 16-pixel icon size applies inside menus only; other widgets keep Fusion's size.
    case PM_SmallIconSize: return widget && qobject_cast<const QMenu *>(widget) ? kIcono : QProxyStyle::pixelMetric(metric, option, widget);
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize TXPMenuItemPainter::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                           const QWidget *widget) const
{
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuItem) {
        const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        // Separators are 3 pixels high whatever the base style asks for.
        if (mi && mi->menuItemType == QStyleOptionMenuItem::Separator)
            return QSize(s.width(), 3);
        // Worked example: a text 60 pixels wide gives 84, so the item is at least 30 + 6 + 84 =
        // 120 pixels wide; its height is at least max(base, 20) + 2 = 22.
        const int texto = mi ? mi->fontMetrics.horizontalAdvance(mi->text) + 24 : s.width();
        s.setWidth(qMax(s.width(), ancho_columna() + kHueco + texto));
        s.setHeight(qMax(s.height(), kIcono + 4) + 2);
    }
    return s;
}

void TXPMenuItemPainter::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
    if (element == CE_MenuBarEmptyArea) {
        // The bar's empty area takes the button colour, the same as its items.
        painter->fillRect(option->rect, option->palette.color(QPalette::Button));
        return;
    }
    if (element == CE_MenuBarItem) {
        const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (!mi)
            return QProxyStyle::drawControl(element, option, painter, widget);
        const QRect r = mi->rect;
        painter->fillRect(r, mi->palette.color(QPalette::Button));
        // A hovered item that is disabled is drawn as unselected.
        const bool seleccionado = (mi->state & State_Selected) && (mi->state & State_Enabled);
        if (seleccionado) {
            painter->setPen(kMarcoSeleccionBarra);
            painter->setBrush(kSeleccionBarra);
            painter->drawRect(r.adjusted(0, 0, -1, -1));
        }
        painter->setPen(mi->palette.color(mi->state & State_Enabled ? QPalette::Active : QPalette::Disabled,
                                          QPalette::ButtonText));
        painter->drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, mi->text);
        return;
    }
    if (element != CE_MenuItem)
        return QProxyStyle::drawControl(element, option, painter, widget);
    const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (!mi)
        return;
    const QRect r = mi->rect;
    const int columna = ancho_columna();
    painter->save();
    // Background white, the image column tinted.
    painter->fillRect(r, Qt::white);
    // The column's tint runs one pixel below the item's rectangle.
    painter->fillRect(QRect(r.left(), r.top(), columna, r.height() + 1), kColumnaImagen);
    if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->setPen(kSeparador);
        painter->drawLine(r.left() + columna, r.top() + 1, r.right(), r.top() + 1);
        painter->restore();
        return;
    }
    const bool habilitado = mi->state & State_Enabled;
    const bool seleccionado = (mi->state & State_Selected) && habilitado;
    if (seleccionado) {
        // The band runs from x 0 to 4 pixels past the item's right edge, over the image column
        // too, and stops one pixel above the bottom, where its lower line is drawn (r.bottom() -
        // 1); the upper line is on the item's top.
        const int derecha = r.right() + 4;
        painter->fillRect(QRect(QPoint(0, r.top()), QPoint(derecha, r.bottom() - 1)), kBrochaSeleccion);
        painter->setPen(kLapizSeleccion);
        painter->drawLine(0, r.top(), derecha, r.top());
        painter->drawLine(0, r.bottom() - 2 + 1, derecha, r.bottom() - 2 + 1);
    }
    // The picture, from the image lists only, 3 pixels left of the column's middle.
    const QRect icono(r.left() + kMargenIzquierdo - 3, r.top() + (r.height() - kIcono) / 2, kIcono, kIcono);
    // A checked item gets a square 2 pixels larger than the icon on each side; with no icon, the
    // check mark is drawn inside it.
    if (mi->checkType != QStyleOptionMenuItem::NotCheckable && mi->checked) {
        painter->fillRect(icono.adjusted(-2, -2, 2, 2), seleccionado ? kFondoMarcadoSeleccion : kFondoMarcado);
        if (mi->icon.isNull()) {
            QStyleOptionMenuItem marca = *mi;
            marca.rect = icono.adjusted(-2, 0, -2, -1);
            marca.state |= State_On;
            proxy()->drawPrimitive(PE_IndicatorMenuCheckMark, &marca, painter, widget);
        }
    }
    if (!mi->icon.isNull())
        mi->icon.paint(painter, icono, Qt::AlignCenter, habilitado ? QIcon::Normal : QIcon::Disabled);
    // The text (and its shortcut), the rectangle one pixel shorter at the bottom.
    QRect texto(r.left() + columna + kHueco, r.top(), r.width() - columna - kHueco - 8, r.height() - 1);
    painter->setPen(mi->palette.color(habilitado ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    QString t = mi->text;
    QString atajo;
    // The text after a tab is the shortcut: drawn right-aligned, the part before it drawn
    // left-aligned with its mnemonic.
    if (const qsizetype tab = t.indexOf(QLatin1Char('\t')); tab >= 0) {
        atajo = t.mid(tab + 1);
        t.truncate(tab);
    }
    painter->drawText(texto, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, t);
    if (!atajo.isEmpty())
        painter->drawText(texto, Qt::AlignVCenter | Qt::AlignRight, atajo);
    if (mi->menuItemType == QStyleOptionMenuItem::SubMenu) {
        QStyleOption flecha = *mi;
        // An 8 × 8 arrow, 12 pixels in from the right edge and centred vertically.
        flecha.rect = QRect(r.right() - 12, r.top() + (r.height() - 8) / 2, 8, 8);
        proxy()->drawPrimitive(PE_IndicatorArrowRight, &flecha, painter, widget);
    }
    painter->restore();
}
