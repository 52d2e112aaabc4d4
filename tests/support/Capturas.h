#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QWidget>

// Pictures of a window test, saved as PNG files to MV_SCREENSHOT_DIR (the temporary folder when
// it is unset or empty).
inline QString carpeta_capturas()
{
    QString carpeta = qEnvironmentVariable("MV_SCREENSHOT_DIR");
    if (carpeta.isEmpty())
        carpeta = QDir::tempPath();
    QDir().mkpath(carpeta);
    return carpeta;
}

// Saves a picture as <nombre>.png; false when it could not be written.
inline bool guardar_captura(const QImage &imagen, const QString &nombre)
{
    return !imagen.isNull() && imagen.save(carpeta_capturas() + QLatin1Char('/') + nombre + QStringLiteral(".png"));
}

// What the screen shows in a rectangle of global coordinates (the part of it on the screen),
// once the display's pending events (a window closed over another one) have been handled.
inline QImage imagen_en_pantalla(QScreen *screen, const QRect &deseada)
{
    QGuiApplication::sync();
    const QRect zona = deseada.intersected(screen->geometry());
    return screen->grabWindow(0, zona.x(), zona.y(), zona.width(), zona.height()).toImage();
}

// A shown window as the screen shows it, once it is exposed and repainted so that the picture
// is current; a null image when it does not come up.
inline QImage imagen_en_pantalla(QWidget *w)
{
    if (!w->isVisible() || !QTest::qWaitForWindowExposed(w->window()))
        return QImage();
    w->repaint();
    return imagen_en_pantalla(w->screen(), QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
}

// Saves the window as the screen shows it; false when it could not be written.
inline bool capturar(QWidget *w, const QString &nombre)
{
    return guardar_captura(imagen_en_pantalla(w), nombre);
}
