// What stations can press on the console with, each beside a baseline in the same run: N
// stations pinged on loopback addresses with fake agents, probes whose logins are timed, and a
// station for each kind of pressure, against the console's station side with its tick, saves,
// grid model and conversation queue (offscreen) in a child process of this same executable.

#include "ConductorAbusos.h"
#include "ConsolaAbusos.h"
#include "EnlaceOpciones.h"
#include "OpcionesAbusos.h"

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
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        AplicacionVentanas app(argc, argv);
        OpcionesAbusos opciones;
        QString error;
        if (!opciones.leer(QCoreApplication::arguments(), &error)) {
            std::fprintf(stderr, "bench_abusos: %s\n", qPrintable(error));
            return 2;
        }
        return ejecutarConsolaAbusos(app, opciones);
    }
    QCoreApplication app(argc, argv);
    OpcionesAbusos opciones;
    QString error;
    if (!opciones.leer(QCoreApplication::arguments(), &error)) {
        std::fprintf(stderr, "bench_abusos: %s\n", qPrintable(error));
        return 2;
    }
    ConductorAbusos conductor(opciones, limite);
    return conductor.ejecutar();
}
