/*
 * Reads the benchmark's options from the command line into the struct's fields, checking each
 * against its range, and turns the fields back into the argument list the console child is started
 * with. leer runs in both processes on their own arguments, so the child parses what
 * argumentosConsola wrote with the same rules and ranges.
 */
#include "OpcionesSala.h"

#include "EnlaceOpciones.h"

#include <QCommandLineParser>

bool OpcionesSala::leer(const QStringList &argumentos, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A whole room at once: the console's station side with its tick, saves and grid model "
        "while N stations connect, L log in and end at once, and all disconnect."));
    parser.addHelpOption();
    const QCommandLineOption oPuestos(QStringList{QStringLiteral("stations")},
                                      QStringLiteral("Number of stations (5000)."), QStringLiteral("N"));
    const QCommandLineOption oLogins(QStringList{QStringLiteral("logins")},
                                     QStringLiteral("Stations that log in and end at once (1000)."),
                                     QStringLiteral("L"));
    const QCommandLineOption oPeriodo(QStringList{QStringLiteral("period-ms")},
                                      QStringLiteral("Ping period in ms (1000)."), QStringLiteral("P"));
    const QCommandLineOption oAsentar(QStringList{QStringLiteral("settle-s")},
                                      QStringLiteral("Seconds between two events (5)."), QStringLiteral("S"));
    const QCommandLineOption oGuardar(QStringList{QStringLiteral("save-ms")},
                                      QStringLiteral("Period of the save of every station (60000)."),
                                      QStringLiteral("MS"));
    const QCommandLineOption oHilos(QStringList{QStringLiteral("agent-threads")},
                                    QStringLiteral("Threads running the agents (1)."), QStringLiteral("T"));
    QCommandLineOption oConsola(QStringList{QStringLiteral("console")},
                                QStringLiteral("Run the console side (used by the benchmark itself)."));
    oConsola.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({oPuestos, oLogins, oPeriodo, oAsentar, oGuardar, oHilos, oConsola});
    // process() handles --help and unknown options itself by exiting the program, so only
    // positional leftovers are left to refuse here.
    parser.process(argumentos);
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().constFirst());
        return false;
    }
    consola = parser.isSet(oConsola);
    // The && chain stops at the first entero that returns false, so the fields after it keep their
    // defaults; the stations' upper bound subtracts kSondas to leave room for the probe stations.
    if (!(entero(parser, oPuestos, 1, kMaxPuestos - kSondas, &puestos, error) &&
          entero(parser, oLogins, 0, 99999, &logins, error) &&
          entero(parser, oPeriodo, 100, 600000, &periodoMs, error) &&
          entero(parser, oAsentar, 1, 600, &asentarS, error) &&
          entero(parser, oGuardar, 1000, 3600000, &guardarMs, error) &&
          entero(parser, oHilos, 1, 64, &hilos, error)))
        return false;
    // Logins are a subset of the stations: 1000 logins with 500 stations is refused, while 0
    // logins passes.
    if (logins > puestos) {
        *error = QStringLiteral("--logins must not exceed --stations.");
        return false;
    }
    return true;
}

QStringList OpcionesSala::argumentosConsola() const
{
    // Only what the console side uses is passed on; settle-s and agent-threads stay with the
    // parent, so the child keeps their defaults.
    return {QStringLiteral("--console"),
            QStringLiteral("--stations"), QString::number(puestos),
            QStringLiteral("--logins"), QString::number(logins),
            QStringLiteral("--period-ms"), QString::number(periodoMs),
            QStringLiteral("--save-ms"), QString::number(guardarMs)};
}
