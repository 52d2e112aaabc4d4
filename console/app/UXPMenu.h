#pragma once

#include <QColor>
#include <QProxyStyle>

class QMenu;
class QMenuBar;

// A flat look for the console's menus: a tinted image column, a framed selection band,
// thin separators, top-level items on button face. One instance, owned by the main window,
// is set on its menu bar and every menu under it and on the docked windows' popups.
class TXPMenuItemPainter : public QProxyStyle
{
    Q_OBJECT
public:
    static inline const QColor kSombra{136, 141, 157};
    static inline const QColor kColumnaImagen{216, 216, 209};
    static inline const QColor kBrochaSeleccion{182, 189, 210};
    static inline const QColor kLapizSeleccion{10, 36, 106};
    static inline const QColor kSeparador{166, 166, 166};
    static inline const QColor kFondoMarcado{212, 213, 216};
    static inline const QColor kFondoMarcadoSeleccion{133, 146, 181};
    static inline const QColor kSeleccionBarra{192, 192, 192};
    static inline const QColor kMarcoSeleccionBarra{128, 128, 128};

    explicit TXPMenuItemPainter(QObject *owner);

    // Sets the painter on a menu bar and every menu under it, or on one popup and its submenus.
    void aplicar(QMenuBar *barra);
    void aplicar(QMenu *menu);

    // The width of the image column (the image margin grown by 6 on the left and 4 on the right).
    int ancho_columna() const;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};
