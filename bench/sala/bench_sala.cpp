// A whole room at once: N stations on loopback addresses, each with a fake agent, against the
// console's station side with its tick, its saves and the grid's model, in a child process of
// this same executable.

#include "ConductorSala.h"
#include "ConsolaSalaBench.h"
#include "EnlaceOpciones.h"
#include "OpcionesSala.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    const long limite = elevarLimiteFicheros();
    bool consola = false;
    for (int i = 1; i < argc; ++i)
        consola = consola || std::strcmp(argv[i], "--console") == 0;
    if (consola) {
        AplicacionCronometrada app(argc, argv);
        OpcionesSala opciones;
        QString error;
        if (!opciones.leer(QCoreApplication::arguments(), &error)) {
            std::fprintf(stderr, "bench_sala: %s\n", qPrintable(error));
            return 2;
        }
        return ejecutarConsolaSala(app, opciones);
    }
    QCoreApplication app(argc, argv);
    OpcionesSala opciones;
    QString error;
    if (!opciones.leer(QCoreApplication::arguments(), &error)) {
        std::fprintf(stderr, "bench_sala: %s\n", qPrintable(error));
        return 2;
    }
    ConductorSala conductor(opciones, limite);
    return conductor.ejecutar();
}
