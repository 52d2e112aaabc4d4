/*
 * Builds station records for the grid tests. A DatosPuesto holds the fields a test sets, and
 * agregar_puesto copies them onto a new TTareaCliente at address 127.0.0.N (N the station number)
 * before adding it to the list. agregar_libres does this for a run of consecutive numbers.
 */
#pragma once

#include "ListaPuestos.h"
#include "Uclient.h"

#include <QMetaType>
#include <QString>

// A station record as the grid tests need it.
struct DatosPuesto {
    qint32 num = 0;
    quint8 estado = LIBRE;
    quint8 guardado = LIBRE;
    qint32 tiempo_ms = 0;
    QString cuenta;
    bool aviso = false;
    bool desconectado = false;
    QString grupo;
};
// Registers the record with Qt's metatype system so it can travel in a QVariant, as data-driven
// test rows need.
Q_DECLARE_METATYPE(DatosPuesto)

inline TTareaCliente *agregar_puesto(TListaPuestos &lista, const DatosPuesto &d)
{
    auto *p = new TTareaCliente(QStringLiteral("127.0.0.%1").arg(d.num));
    p->num_puesto = d.num;
    p->estado_puesto = d.estado;
    p->estado_guardado = d.guardado;
    p->tiempo_ms = d.tiempo_ms;
    p->cuenta_sesion = d.cuenta;
    p->aviso_tiempo = d.aviso;
    p->desconectado = d.desconectado;
    p->grupo_nombre = d.grupo;
    lista.agregar(p);
    return p;
}

// Stations numbered desde .. desde + n - 1, free, in one group.
inline void agregar_libres(TListaPuestos &lista, int desde, int n, const QString &grupo = {})
{
    for (int i = 0; i < n; ++i) {
        DatosPuesto d;
        d.num = desde + i;
        d.grupo = grupo;
        agregar_puesto(lista, d);
    }
}
