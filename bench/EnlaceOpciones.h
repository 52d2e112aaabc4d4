#pragma once

#include <QHostAddress>
#include <QStringList>

class QCommandLineOption;
class QCommandLineParser;

// What one run of bench_enlace measures; the parent hands the same values to its console child.
struct EnlaceOpciones {
    int puestos = 1000;
    int periodoMs = 1000;
    int segundos = 20;
    int hilos = 1;          // agent threads in the parent
    QString traza;          // where the parent writes every wake-up and send of the network thread
    bool consola = false;   // this process is the console side

    // Reads the command line; false with error on a bad value.
    bool leer(const QStringList &argumentos, QString *error);
    // The child's command line.
    QStringList argumentosConsola() const;
};

// The address of station i (0-based): 127.0.1.1, 127.0.1.2, ... skipping .0 and .255.
QHostAddress direccionPuesto(int i);
constexpr int kMaxPuestos = 254 * 254;

// The whole number of an option when it is set, from minimo to maximo; false with error otherwise.
bool entero(const QCommandLineParser &parser, const QCommandLineOption &opcion, int minimo,
            int maximo, int *valor, QString *error);

// Raises the open-file limit to the hard limit; returns the soft limit now in force.
long elevarLimiteFicheros();
