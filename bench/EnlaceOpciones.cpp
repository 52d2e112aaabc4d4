/*
 * Turns the bench's command line into EnlaceOpciones, checking each whole-number option against
 * its range, and rebuilds from those values the command line the console child is started with. It
 * also gives each station index its own loopback address, and raises the process's open-file soft
 * limit as far as the hard limit allows.
 */
#include "EnlaceOpciones.h"

#include <QCommandLineParser>

#include <sys/resource.h>

// An option that is not set leaves *valor at the default already there and succeeds. A value that
// does not parse, or that lies outside minimo to maximo, writes a message naming the option's
// first name and leaves *valor untouched.
bool entero(const QCommandLineParser &parser, const QCommandLineOption &opcion, int minimo,
            int maximo, int *valor, QString *error)
{
    if (!parser.isSet(opcion))
        return true;
    bool ok = false;
    const int v = parser.value(opcion).toInt(&ok);
    if (!ok || v < minimo || v > maximo) {
        *error = QStringLiteral("--%1 must be a whole number from %2 to %3.")
                     .arg(opcion.names().constFirst())
                     .arg(minimo)
                     .arg(maximo);
        return false;
    }
    *valor = v;
    return true;
}

bool EnlaceOpciones::leer(const QStringList &argumentos, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Station link benchmark: fake agents on loopback against the console's server."));
    parser.addHelpOption();
    const QCommandLineOption oPuestos(QStringList{QStringLiteral("stations")},
                                      QStringLiteral("Number of stations (1000)."), QStringLiteral("N"));
    const QCommandLineOption oPeriodo(QStringList{QStringLiteral("period-ms")},
                                      QStringLiteral("Ping period in ms (1000)."), QStringLiteral("P"));
    const QCommandLineOption oSegundos(QStringList{QStringLiteral("seconds")},
                                       QStringLiteral("Length of the run in s (20)."), QStringLiteral("S"));
    const QCommandLineOption oHilos(QStringList{QStringLiteral("agent-threads")},
                                    QStringLiteral("Threads running the agents (1)."), QStringLiteral("T"));
    const QCommandLineOption oTraza(QStringList{QStringLiteral("trace")},
                                    QStringLiteral("Write every wake-up and send of the network thread to FILE."),
                                    QStringLiteral("FILE"));
    QCommandLineOption oConsola(QStringList{QStringLiteral("console")},
                                QStringLiteral("Run the console side (used by the benchmark itself)."));
    oConsola.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({oPuestos, oPeriodo, oSegundos, oHilos, oTraza, oConsola});
    // QCommandLineParser::process handles --help and unknown options itself by ending the process,
    // so after it only stray positional arguments and the ranges are left to check.
    parser.process(argumentos);
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().constFirst());
        return false;
    }
    consola = parser.isSet(oConsola);
    traza = parser.value(oTraza);
    // The checks run left to right and stop at the first bad value, so error names only that
    // option. Options checked before it keep the values they read.
    return entero(parser, oPuestos, 1, kMaxPuestos, &puestos, error) &&
           entero(parser, oPeriodo, 10, 600000, &periodoMs, error) &&
           entero(parser, oSegundos, 1, 3600, &segundos, error) &&
           entero(parser, oHilos, 1, 64, &hilos, error);
}

// The agent thread count and the trace file are not passed on; the child gets only what both sides
// need to agree on.
QStringList EnlaceOpciones::argumentosConsola() const
{
    return {QStringLiteral("--console"),
            QStringLiteral("--stations"), QString::number(puestos),
            QStringLiteral("--period-ms"), QString::number(periodoMs),
            QStringLiteral("--seconds"), QString::number(segundos)};
}

QHostAddress direccionPuesto(int i)
{
    return QHostAddress(QStringLiteral("127.0.%1.%2").arg(1 + i / 254).arg(1 + i % 254));
}

long elevarLimiteFicheros()
{
    rlimit limite{};
    if (getrlimit(RLIMIT_NOFILE, &limite) != 0)
        return -1;
    // Only the soft limit moves. The result of setrlimit is ignored and the limit is read again,
    // so the value returned is the one actually in force.
    if (limite.rlim_cur < limite.rlim_max) {
        limite.rlim_cur = limite.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limite);
        getrlimit(RLIMIT_NOFILE, &limite);
    }
    // An unlimited soft limit is returned as -1, the same value as a failed first read.
    return limite.rlim_cur == RLIM_INFINITY ? -1 : long(limite.rlim_cur);
}
