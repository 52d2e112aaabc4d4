/*
 * Reads one run's settings from the command line into the fields of OpcionesAbusos and builds the
 * shorter argument list handed to the console child. leer checks each numeric option against its
 * own bounds through entero. It stops at the first failure, or at a stray positional argument or
 * an unknown phase name, and leaves a message in *error. argumentosConsola carries --console, so
 * the child parses its list with this same leer and takes the console side.
 */
#include "OpcionesAbusos.h"

#include "EnlaceOpciones.h"

#include <QCommandLineParser>

bool OpcionesAbusos::leer(const QStringList &argumentos, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "What stations can press on the console with: a SETPASS flood, administrator mode on and off, a "
        "customer's logins and ends, a room's chat, stations sending 80 KB a second, password guessing; each "
        "phase beside a baseline phase, with the stations pinged and a probe's logins timed throughout."));
    parser.addHelpOption();
    const QCommandLineOption oPuestos(QStringList{QStringLiteral("stations")},
                                      QStringLiteral("Pinged stations (1000)."), QStringLiteral("N"));
    const QCommandLineOption oFase(QStringList{QStringLiteral("phase-s")},
                                   QStringLiteral("Seconds each phase lasts (20)."), QStringLiteral("S"));
    const QCommandLineOption oPeriodo(QStringList{QStringLiteral("period-ms")},
                                      QStringLiteral("Ping period in ms (1000)."), QStringLiteral("P"));
    const QCommandLineOption oEmisores(QStringList{QStringLiteral("senders")},
                                       QStringLiteral("Stations that send 80 KB a second (all the pinged ones)."),
                                       QStringLiteral("F"));
    const QCommandLineOption oHilos(QStringList{QStringLiteral("agent-threads")},
                                    QStringLiteral("Threads running the pinged agents (1)."), QStringLiteral("T"));
    const QCommandLineOption oFases(
        QStringList{QStringLiteral("phases")},
        QStringLiteral("The phases to run, comma-separated: setpass, adm, chat100, chat4000, bytes, guess (all)."),
        QStringLiteral("LIST"));
    QCommandLineOption oConsola(QStringList{QStringLiteral("console")},
                                QStringLiteral("Run the console side (used by the benchmark itself)."));
    // Kept out of --help because the parent adds this flag itself through argumentosConsola.
    oConsola.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({oPuestos, oFase, oPeriodo, oEmisores, oHilos, oFases, oConsola});
    // process() exits the program on --help or on an unrecognised option instead of returning.
    parser.process(argumentos);
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().constFirst());
        return false;
    }
    consola = parser.isSet(oConsola);
    // Starts at -1 so that, unless entero stores a value, the check below makes every pinged
    // station a sender.
    emisores = -1;
    // The stations bound leaves 64 indices above the pinged ones, more than the 13 that total()
    // adds for probes and pressure stations. The && chain stops at the first option out of range.
    if (!(entero(parser, oPuestos, 1, kMaxPuestos - 64, &puestos, error) &&
          entero(parser, oFase, 5, 600, &faseS, error) && entero(parser, oPeriodo, 100, 600000, &periodoMs, error) &&
          entero(parser, oEmisores, 0, kMaxPuestos, &emisores, error) && entero(parser, oHilos, 1, 64, &hilos, error)))
        return false;
    // For example, --stations 200 --senders 500 gives emisores 200.
    if (emisores < 0 || emisores > puestos)
        emisores = puestos;
    if (parser.isSet(oFases)) {
        const QStringList conocidas{QStringLiteral("setpass"), QStringLiteral("adm"), QStringLiteral("chat100"),
                                    QStringLiteral("chat4000"), QStringLiteral("bytes"), QStringLiteral("guess")};
        // Empty pieces are dropped, so "setpass,,adm" gives two phases. Duplicates are kept as
        // they are.
        fases = parser.value(oFases).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &f : std::as_const(fases)) {
            if (!conocidas.contains(f)) {
                *error = QStringLiteral("Unknown phase: %1").arg(f);
                return false;
            }
        }
    }
    return true;
}

QStringList OpcionesAbusos::argumentosConsola() const
{
    // Only the station count and the ping period cross over. The phase length, senders, threads
    // and phases stay at the child's defaults.
    return {QStringLiteral("--console"), QStringLiteral("--stations"), QString::number(puestos),
            QStringLiteral("--period-ms"), QString::number(periodoMs)};
}
