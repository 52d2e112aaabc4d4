#pragma once

#include <QLatin1String>
#include <QObject>
#include <QWidget>

// A window's child by its object name; a missing one ends the test run, naming it.
template <typename T = QWidget>
T *buscar_hijo(const QObject *padre, const char *nombre)
{
    T *hijo = padre->findChild<T *>(QLatin1String(nombre));
    if (!hijo)
        qFatal("no widget %s", nombre);
    return hijo;
}
