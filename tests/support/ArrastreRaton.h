#pragma once

#include <QApplication>
#include <QList>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

// A drag with the left button, sent to w by global points: pressed at the first, moved through
// the others, released at the last. Each point is mapped when it is sent, so a widget that moves
// under the mouse (a splitter's handle) gets it where it is then.
inline void arrastrar_raton(QWidget *w, const QList<QPoint> &puntos)
{
    const auto raton = [w](QEvent::Type tipo, const QPoint &global) {
        const Qt::MouseButtons botones = tipo == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(tipo, QPointF(w->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, botones,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    raton(QEvent::MouseButtonPress, puntos.first());
    for (qsizetype i = 1; i < puntos.size(); ++i)
        raton(QEvent::MouseMove, puntos.at(i));
    raton(QEvent::MouseButtonRelease, puntos.last());
}
