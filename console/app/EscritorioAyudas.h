#pragma once

// Small helpers shared by the files of the main window's desktop.
#include "Latin1.h"

#include <QList>
#include <QSplitter>
#include <QString>

namespace EscritorioAyudas {

using ::L;

// The splitter's children take the given sizes; the child at relleno takes what is left.
inline void poner_tamanos(QSplitter *s, QList<int> tamanos, int relleno)
{
    const bool horizontal = s->orientation() == Qt::Horizontal;
    int total = horizontal ? s->width() : s->height();
    for (int i = 0; i < s->count(); ++i) {
        if (i > 0 && !s->widget(i)->isHidden())
            total -= s->handleWidth();
    }
    int resto = total;
    for (int i = 0; i < s->count(); ++i) {
        if (i != relleno && !s->widget(i)->isHidden())
            resto -= tamanos[i];
    }
    tamanos[relleno] = qMax(0, resto);
    s->setSizes(tamanos);
}

} // namespace EscritorioAyudas
