// Station link benchmark: N stations on loopback addresses, each with a fake agent, against
// the console's station server running in a child process of this same executable.

#include "ConductorBench.h"
#include "ConsolaBench.h"
#include "EnlaceOpciones.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    const long limite = elevarLimiteFicheros();
    QCoreApplication app(argc, argv);
    EnlaceOpciones opciones;
    QString error;
    if (!opciones.leer(QCoreApplication::arguments(), &error)) {
        std::fprintf(stderr, "bench_enlace: %s\n", qPrintable(error));
        return 2;
    }
    if (opciones.consola)
        return ejecutarConsola(opciones);
    ConductorBench conductor(opciones, limite);
    return conductor.ejecutar();
}
