/*
 * Draws a status bar panel that, once given a language file, shows its text as a translated key
 * after an optional picture chosen by its tag. When that text is cut, the panel offers the whole
 * of it as a tooltip. Without a language file it paints and handles tooltips as a plain QLabel.
 */
#include "PanelEstado.h"

#include "LanguageFile.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

DisposicionPanel disponer_panel_estado(const QRect &panel, const QSize &icono)
{
    DisposicionPanel d;
    // A 100×20 panel with a 16×16 picture puts the picture at left+1, top+2 and starts the text at
    // 18; a panel 17 wide gets no picture and keeps the text at 1.
    if (panel.width() - icono.width() >= 2 && panel.height() - icono.height() >= 2) {
        d.con_icono = true;
        d.icono = QRect(panel.left() + 1, panel.top() + (panel.height() - icono.height()) / 2, icono.width(),
                        icono.height());
        d.x_texto = icono.width() + 2;
    }
    return d;
}

void TPanelEstado::setDibujado(const LanguageFile *traductor, QList<QIcon> imagenes)
{
    m_traductor = traductor;
    m_imagenes = std::move(imagenes);
    update();
}

void TPanelEstado::setTag(int tag)
{
    m_tag = tag;
    update();
}

QString TPanelEstado::textoMostrado() const
{
    const QString clave = text().trimmed();
    // Without a language file or with a blank key, the trimmed text itself is shown.
    if (!m_traductor || clave.isEmpty())
        return clave;
    return m_traductor->text(clave);
}

void TPanelEstado::paintEvent(QPaintEvent *event)
{
    if (!m_traductor) {
        QLabel::paintEvent(event);
        return;
    }
    JvStatusBarDrawPanel();
}

void TPanelEstado::JvStatusBarDrawPanel()
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().window());
    int x = 1;
    // A tag outside the picture list draws no picture and leaves the text at x 1.
    if (m_tag >= 0 && m_tag < m_imagenes.size()) {
        const QSize tam(16, 16);
        const DisposicionPanel d = disponer_panel_estado(r, tam);
        if (d.con_icono)
            m_imagenes.at(m_tag).paint(&p, d.icono);
        x = d.x_texto;
    }
    p.setPen(palette().color(QPalette::WindowText));
    const QRect zona = r.adjusted(x, 0, 0, 0);
    p.drawText(zona, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(textoMostrado(), Qt::ElideRight, zona.width()));
}

bool TPanelEstado::event(QEvent *event)
{
    if (m_traductor && event->type() == QEvent::ToolTip) {
        const QString texto = textoMostrado();
        if (fontMetrics().horizontalAdvance(texto) > width())
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), texto, this);
        else
            QToolTip::hideText();
        // The tooltip event is consumed whether the tip is shown or hidden.
        return true;
    }
    return QLabel::event(event);
}
