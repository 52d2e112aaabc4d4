#pragma once

#include <QStringList>

// What one run of bench_abusos does; the parent hands the same values to its console child.
// The stations: the pinged ones (indices 0 .. puestos - 1, addresses as direccionPuesto),
// then the probes, then one station for each kind of pressure.
struct OpcionesAbusos {
    int puestos = 1000;
    int faseS = 20;           // length of each phase
    int periodoMs = 1000;
    int emisores = 1000;      // pinged stations that send 80 KB a second in that phase
    int hilos = 1;            // agent threads in the parent
    QStringList fases;        // the phases to run, all when empty
    bool consola = false;     // this process is the console side

    static constexpr int kSondas = 8;

    int sonda(int k) const { return puestos + k; }
    int setpass() const { return puestos + kSondas; }
    int administrador() const { return puestos + kSondas + 1; }
    int cliente() const { return puestos + kSondas + 2; }
    int rociador() const { return puestos + kSondas + 3; }
    int pausado() const { return puestos + kSondas + 4; }
    int total() const { return puestos + kSondas + 5; }

    bool leer(const QStringList &argumentos, QString *error);
    QStringList argumentosConsola() const;
};
