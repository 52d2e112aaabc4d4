#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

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

// One time line of a quantity other than 0 as the new account's journal writes it: the
// balance before, what the balance moved and the balance after.
struct PasoTiempo
{
    const elementot *linea = nullptr;
    qint64 antes = 0;
    qint64 movido = 0;        // seconds, positive; a deduction takes off no more than there was
    qint64 despues = 0;
    bool deduccion = false;
};

// The time lines walked as the sales they are, in order from a balance of 0: lines of quantity
// 0 are skipped, a balance never falls below 0. False as soon as a balance passes tope (then
// pasos and saldo hold the lines before it).
inline bool pasos_tiempo(const QList<elementot> &lineas, qint64 tope, QList<PasoTiempo> *pasos, qint64 *saldo)
{
    qint64 s = 0;
    if (pasos)
        pasos->clear();
    for (const elementot &l : lineas) {
        if (l.unidades == 0)
            continue;
        PasoTiempo p;
        p.linea = &l;
        p.antes = s;
        p.despues = qMax<qint64>(0, s + qint64(l.minutos_linea) * 60);
        if (p.despues > tope) {
            if (saldo)
                *saldo = s;
            return false;
        }
        p.deduccion = l.unidades < 0;
        p.movido = p.deduccion ? p.antes - p.despues : qint64(l.minutos_linea) * 60;
        s = p.despues;
        if (pasos)
            pasos->append(p);
    }
    if (saldo)
        *saldo = s;
    return true;
}

// The copies of the pending print-credit lines together.
inline qint64 copias_lineas(const QList<elementoc> &lineas)
{
    qint64 s = 0;
    for (const elementoc &l : lineas)
        s += l.copias_total;
    return s;
}

// The pending lines of a new account and whether their credit is written (a display that
// shows nothing writes none).
struct LineasCuenta
{
    QList<elementot> lineas_tiempo;
    QList<elementoc> lineas_copias;
    bool con_tiempo = false;
    bool con_copias = false;

    qint64 copias() const { return copias_lineas(lineas_copias); }
};
