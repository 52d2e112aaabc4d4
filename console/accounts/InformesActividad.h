#pragma once

#include "ReportPipeline.h"

#include <QString>

#include <functional>

// The data side of the reports over the daily activity logs: the activity listing (kind 2),
// the user statistics (kind 11, time or copies) and the station statistics (kind 12). The
// days are read and deciphered in parallel and merged in day order; the result is the
// TAB-separated data file of the text pipeline, readable by its owner only. Runs on any thread.
namespace InformesActividad {

struct Opciones
{
    int tipo = 2;        // 2, 11 or 12
    int desde = 0;       // day numbers
    int hasta = 0;
    QString puesto;      // kind 2: the chosen station's text; empty: every station
    bool copias = false; // kind 11: copies charged instead of time used
    int hilos = 0;       // 0: as many as the machine has cores
    // Language texts ("log1", "tiempoilimitado", "NoFicheroDatos" ...).
    std::function<QString(const QString &)> texto;
};

// A day whose log held lines that are not stored lines (damaged): they were left out.
struct DiaIlegible
{
    int dia = 0;             // day number
    QString fichero;
    qint64 lineas = 0;
};

struct Resultado
{
    QString fichero;         // the data file written (removed again on an error)
    QList<DiaIlegible> ilegibles;   // in day order
    qint64 lineas_leidas = 0;
    qint64 lineas_datos = 0;
    int hilos = 0;
    double segundos_lectura = 0;   // read, decipher, select and sum per day (wall time)
    double segundos_fusion = 0;    // merge of the days
    double segundos_orden = 0;
    double segundos_escritura = 0;
};

// Creates the data file in the folder, owner-only: "temp001.txt", then "temp000.txt" ...
// "temp0099.txt"; false with a text naming the folder and the reason when none can be made.
bool crear_fichero_datos(const QString &carpeta, int *fd, QString *ruta, QString *error,
                         const std::function<QString(const QString &)> &texto);

// Builds the data file of a kind in the folder. False with one text for one error box: no
// data file could be made, or a line whose moment or amount is no number (day file and line;
// the data file is then removed). A damaged line (one that is not a stored line) is left out
// and counted in the result's ilegibles, and the rest of its day is read.
bool construir(const Opciones &opciones, const QString &carpeta, Resultado *resultado, QString *error);

// The fields the text pipeline of a kind declares.
QList<TextPipeline::Field> campos(int tipo, bool copias);

// A total of seconds as "H  Horas  M  Min.  S  Seg.  ", the hours counting whole days.
QString Est_cli_GetText(qint64 segundos);

} // namespace InformesActividad
