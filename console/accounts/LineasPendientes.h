#pragma once

#include <QList>
#include <QString>

// One pending time line of a new account: a voucher and its quantity (may be negative).
struct elementot
{
    QString codigo_bono;
    QString descripcion_bono;
    int unidades = 0;
    double precio_bono = 0;
    int minutos_linea = 0;   // the voucher's minutes times the quantity
};

// One pending print-credit line of a new account.
struct elementoc
{
    QString codigo_pack;
    QString descripcion_pack;
    int unidades = 0;
    int copias_total = 0;   // NUM_COPIAS times the quantity
};

// The pending lines of a new account and whether their credit is written (a display that
// shows nothing writes none).
struct LineasCuenta
{
    QList<elementot> lineas_tiempo;
    QList<elementoc> lineas_copias;
    bool con_tiempo = false;
    bool con_copias = false;

    qint64 segundos() const
    {
        qint64 s = 0;
        for (const elementot &l : lineas_tiempo)
            s += qint64(l.minutos_linea) * 60;
        return s;
    }
    qint64 copias() const
    {
        qint64 s = 0;
        for (const elementoc &l : lineas_copias)
            s += l.copias_total;
        return s;
    }
};
