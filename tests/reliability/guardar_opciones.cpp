// Saves the settings again and again for the kill test of the settings saves: save n writes n
// into every key and column it touches (the general page: Config.ini and opciones; the receipt
// page: printer.ini and opciones), and prints n once both are saved.
//
//     guardar-opciones CLAVE_BD PRIMERO [VECES]
//
// The program folder is $MENHIRVISTA_DIR, the database database/Orvel.mdb keyed with CLAVE_BD.
// VECES saves and the program ends; without it, it saves until it is killed.
#include "AjustesOpciones.h"
#include "Umdatos.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    TDatos datos;
    if (datos.conectar(QStringLiteral("Orvel.mdb"), QString::fromUtf8(argv[1])) != Database::OpenResult::Ok) {
        std::fprintf(stderr, "%s\n", qPrintable(datos.ultimoError()));
        return 2;
    }
    TAjustesOpciones ajustes(datos);
    const long long primero = std::atoll(argv[2]);
    const long long veces = argc > 3 ? std::atoll(argv[3]) : -1;
    for (long long n = primero; veces < 0 || n < primero + veces; ++n) {
        TCopiaOpciones copia = ajustes.cargar();
        copia.idioma = 1 + int(n % 2);
        for (int i = 0; i < 8; ++i)
            copia.iconos[i] = QStringLiteral("icono%1.ico,%2").arg(n).arg(i);
        copia.alto_fila = int(n);
        copia.fuente = QStringLiteral("Fuente %1").arg(n);
        copia.tamano = int(n);
        copia.opciones[QStringLiteral("alarmaprepago")] = n;
        QString error = ajustes.guardar(EntradaOpciones::Generales, copia, {});
        for (int i = 0; error.isEmpty() && i < 15; ++i)
            copia.codigos[i] = QString::number((n + i) % 256);
        copia.opciones[QStringLiteral("impresoratick")] = QStringLiteral("Impresora %1").arg(n);
        if (error.isEmpty())
            error = ajustes.guardar(EntradaOpciones::Tickets, copia, {});
        if (!error.isEmpty()) {
            std::fprintf(stderr, "save %lld: %s %s\n", n, qPrintable(error), qPrintable(ajustes.motivo_fallo));
            return 1;
        }
        std::printf("%lld\n", n);
        std::fflush(stdout);
    }
    return 0;
}
