#pragma once

#include <QString>
#include <QtGlobal>

// One print job held at a station and reported to the console (IMPPAU).
struct TTrabajo
{
    qint32 num_puesto = 0;
    QString nombre_grupo;
    // The account on the station when the job was reported; empty: anonymous.
    QString cuenta_trabajo;
    QString nombre_impresora;
    qint32 id_trabajo = 0;
    QString nombre_documento;
    qint32 num_paginas = 0;
    qint32 copias_pedidas = 0;
    QString fecha_texto;
    QString hora_texto;
    // Print a summary sheet when the job is confirmed.
    bool con_resumen = false;
    // IMPCON action sent when the job is removed (0 operator cancel, 1 no credit); in a
    // record's trabajo_actual, the type of the station's last IMPCON.
    qint32 accion_puesto = 0;
    // Held, and its release (IMPCON 2) queued for its station or sent: it waits for the
    // station's confirmation.
    bool liberado = false;
    // Moved to the printed list.
    bool impreso = false;
    // Printed: a reprint was asked since, so the next confirmation charges again.
    bool reimprimir = false;
    // Printed: the day it was printed (a day number).
    qint32 dia_impreso = 0;
    // The monitor's own number of the job, unique in a run; its row in the database (0: none).
    quint64 serie = 0;
    qint64 fila = 0;

    qint64 copias_totales() const { return qint64(num_paginas) * copias_pedidas; }
};
