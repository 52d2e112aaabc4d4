#include "USplash.h"

#include "Paths.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

QPixmap imagen_presentacion()
{
    const QString ruta = Paths::resolve(QStringLiteral("Icon/SplashMenhirvista.bmp"));
    return ruta.isEmpty() ? QPixmap() : QPixmap(ruta);
}

void centrar_en_pantalla(QWidget *w)
{
    if (QScreen *s = QGuiApplication::primaryScreen())
        w->move(s->availableGeometry().center() - QPoint(w->width() / 2, w->height() / 2));
}

namespace {

QLabel *etiqueta(QWidget *parent, const char *nombre, const QRect &r)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(nombre));
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    l->setGeometry(r);
    return l;
}

} // namespace

TFrmSplash::TFrmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_traductor(QStringLiteral("FrmSplash"))
{
    setObjectName(QStringLiteral("FrmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(359, 266);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(rect());
    Image->setPixmap(imagen_presentacion());
    lbl_program = etiqueta(this, "lbl_program", QRect(16, 150, 327, 24));
    lbl_info = etiqueta(this, "lbl_info", QRect(16, 178, 327, 18));
    lbl_comp = etiqueta(this, "lbl_comp", QRect(16, 236, 240, 18));
    lbl_version = etiqueta(this, "lbl_version", QRect(256, 236, 95, 18));
    QFont f = lbl_program->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    lbl_program->setFont(f);
    lbl_program->setText(m_traductor.text(QStringLiteral("lbl_program")));
    lbl_info->setText(m_traductor.text(QStringLiteral("lbl_info")));
    lbl_comp->setText(m_traductor.text(QStringLiteral("lbl_comp")));
    lbl_version->setText(QStringLiteral("(01.00.0001) "));
    centrar_en_pantalla(this);
}

void TFrmSplash::poner_encima(bool encima)
{
    m_encima = encima;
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
    poner_encima(m_encima);
}
