#pragma once

#include <QStringList>

// What one run of bench_sala does; the parent hands the same values to its console child.
struct OpcionesSala {
    int puestos = 5000;
    int logins = 1000;
    int periodoMs = 1000;
    int asentarS = 5;        // seconds between two events
    int guardarMs = 60000;   // the save timer's period
    int hilos = 1;           // agent threads in the parent
    bool consola = false;    // this process is the console side

    // Probe stations beyond the others: three logins timed in each of the four events.
    static constexpr int kSondas = 12;

    bool leer(const QStringList &argumentos, QString *error);
    QStringList argumentosConsola() const;
};
