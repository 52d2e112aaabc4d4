/*
 * Builds the splash window and the picture-and-labels layout it shares with the about box.
 * poner_presentacion lays a full-size picture label under four labels that are transparent to both
 * painting and the mouse. TFrmSplash fixes its size first, because the picture label and the
 * centring both read the window's size at the moment they run. poner_encima switches the topmost
 * flag without moving the window, and showEvent applies the remembered choice again on each show.
 */
#include "USplash.h"

#include "Paths.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

QPixmap imagen_presentacion()
{
    const QString ruta = Paths::resolve(QStringLiteral("Icon/SplashMenhirvista.bmp"));
    // An empty path gives a null pixmap, so a missing file leaves the picture label blank rather
    // than failing.
    return ruta.isEmpty() ? QPixmap() : QPixmap(ruta);
}

void centrar_en_pantalla(QWidget *w)
{
    // With no primary screen the window stays where it is; the offset uses the current size, so it
    // must follow setFixedSize.
    if (QScreen *s = QGuiApplication::primaryScreen())
        w->move(s->availableGeometry().center() - QPoint(w->width() / 2, w->height() / 2));
}

Presentacion poner_presentacion(QWidget *w, const LanguageFile &textos)
{
    // Each label lets the picture show through and passes clicks on to the window below it.
    const auto etiqueta = [w](const char *nombre, const QRect &r) {
        auto *l = new QLabel(w);
        l->setObjectName(QLatin1String(nombre));
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->setStyleSheet(QStringLiteral("background: transparent;"));
        l->setGeometry(r);
        return l;
    };
    Presentacion p;
    p.Image = new QLabel(w);
    p.Image->setObjectName(QStringLiteral("Image"));
    // The picture label takes w's rectangle as it is now, so w must already have its final size.
    p.Image->setGeometry(w->rect());
    p.Image->setPixmap(imagen_presentacion());
    p.lbl_program = etiqueta("lbl_program", QRect(16, 150, 327, 24));
    p.lbl_info = etiqueta("lbl_info", QRect(16, 178, 327, 18));
    p.lbl_comp = etiqueta("lbl_comp", QRect(16, 236, 240, 18));
    p.lbl_version = etiqueta("lbl_version", QRect(256, 236, 95, 18));
    QFont f = p.lbl_program->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    p.lbl_program->setFont(f);
    p.lbl_program->setText(textos.text(QStringLiteral("lbl_program")));
    p.lbl_info->setText(textos.text(QStringLiteral("lbl_info")));
    p.lbl_comp->setText(textos.text(QStringLiteral("lbl_comp")));
    p.lbl_version->setText(QStringLiteral("(01.00.0001) "));
    return p;
}

TFrmSplash::TFrmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_traductor(QStringLiteral("FrmSplash"))
{
    setObjectName(QStringLiteral("FrmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Both poner_presentacion_en and centrar_en_pantalla read this size, so it is set before them.
    setFixedSize(359, 266);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    poner_presentacion_en(this, m_traductor);
    centrar_en_pantalla(this);
}

void TFrmSplash::poner_encima(bool encima)
{
    m_encima = encima;
    // When the flag already matches there is nothing to redo; changing a window flag hides a shown
    // window, so the position is kept and the window is shown again.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == encima)
        return;
    const bool visible = isVisible();
    const QPoint donde = pos();
    setWindowFlag(Qt::WindowStaysOnTopHint, encima);
    move(donde);
    if (visible)
        show();
}

void TFrmSplash::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Applies the remembered choice on each show; when the flag already matches it returns at
    // once.
    poner_encima(m_encima);
}
