#pragma once

#include "Medidas.h"

#include <QApplication>
#include <QCoreApplication>
#include <QString>

#include <ctime>
#include <functional>

// What an event of the window thread was: "Timer:TimerPuestos", "MetaCall:TEnlacePuestos" ...
QString queEvento(const QObject *receptor, const QEvent *evento);

// The application of a console child: times every event the window thread delivers (a timer,
// a queued call, a socket, a paint), each one a stall of everything waiting behind it. Base is
// QCoreApplication, or QApplication where the child shows windows.
template <typename Base>
class Cronometrada : public Base
{
public:
    Cronometrada(int &argc, char **argv) : Base(argc, argv) {}

    // Called after each event delivered at the outermost level: its wall time in us and what
    // it was (queEvento).
    std::function<void(qint64 duracionUs, const QObject *receptor, const QEvent *evento)> entregado;

    bool notify(QObject *receptor, QEvent *evento) override
    {
        if (m_nivel > 0 || !entregado)
            return Base::notify(receptor, evento);
        ++m_nivel;
        const qint64 inicio = Medidas::relojUs(CLOCK_MONOTONIC);
        const bool r = Base::notify(receptor, evento);
        const qint64 duracion = Medidas::relojUs(CLOCK_MONOTONIC) - inicio;
        --m_nivel;
        entregado(duracion, receptor, evento);
        return r;
    }

private:
    int m_nivel = 0;
};

using AplicacionCronometrada = Cronometrada<QCoreApplication>;
