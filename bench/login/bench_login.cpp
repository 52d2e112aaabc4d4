// Login at a station: how long a station waits for the answer to "CLI" when the console holds
// a large account database. Stations are sockets on 127.0.0.N; the console runs on its own
// thread (see ConsolaLogin). Logins are sent one at a time, so each time is the answer time
// of one login on an otherwise idle console.

#include "BaseLogin.h"
#include "ConsolaLogin.h"
#include "ProgramFolderFixture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr qint64 kObjetivoNs = 2000000;

struct Cifras {
    std::vector<qint64> ns;
    qint64 percentil(double p)
    {
        if (ns.empty())
            return 0;
        std::sort(ns.begin(), ns.end());
        const size_t rango = size_t(std::max(1.0, std::ceil(p / 100.0 * double(ns.size()))));
        return ns[std::min(rango, ns.size()) - 1];
    }
};

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

void imprimir(const char *que, Cifras &c)
{
    std::printf("%-22s n=%zu  p50=%.3f ms  p90=%.3f ms  p99=%.3f ms  p99.9=%.3f ms  max=%.3f ms\n",
                que, c.ns.size(), ms(c.percentil(50)), ms(c.percentil(90)), ms(c.percentil(99)),
                ms(c.percentil(99.9)), ms(c.percentil(100)));
}

int fallo(const QString &texto)
{
    std::fprintf(stderr, "bench_login: %s\n", qPrintable(texto));
    return 1;
}

// Sends one message and reads up to the CR of the answer.
bool preguntar(QTcpSocket &s, const QByteArray &mensaje, QByteArray *respuesta)
{
    if (s.write(mensaje) != mensaje.size())
        return false;
    QByteArray leido;
    while (!leido.contains('\r')) {
        if (!s.waitForReadyRead(5000))
            return false;
        leido += s.readAll();
    }
    *respuesta = leido.left(leido.indexOf('\r'));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser opciones;
    opciones.setApplicationDescription(QStringLiteral("Answer time of logins at stations."));
    opciones.addHelpOption();
    const auto opcion = [](const char *nombre, const char *ayuda, const char *valor) {
        return QCommandLineOption(QString::fromLatin1(nombre), QString::fromLatin1(ayuda),
                                  QStringLiteral("n"), QString::fromLatin1(valor));
    };
    const QCommandLineOption cuentas = opcion("cuentas", "Accounts.", "100000");
    const QCommandLineOption movimientos = opcion("movimientos", "Journal rows.", "2000000");
    const QCommandLineOption logins = opcion("logins", "Logins measured.", "20000");
    const QCommandLineOption calentamiento =
        opcion("calentamiento", "Logins sent first, not measured.", "1000");
    const QCommandLineOption puestos = opcion("puestos", "Stations (at most 250).", "32");
    const QCommandLineOption plana(QStringLiteral("sin-clave"),
                                   QStringLiteral("A plain database instead of a keyed one."));
    opciones.addOptions({cuentas, movimientos, logins, calentamiento, puestos, plana});
    opciones.process(app);

    BaseLogin base;
    base.cuentas = qMax(1, opciones.value(cuentas).toInt());
    base.movimientos = qMax(0, opciones.value(movimientos).toInt());
    base.puestos = qBound(1, opciones.value(puestos).toInt(), 250);
    const int medidos = qMax(1, opciones.value(logins).toInt());
    const int previos = qMax(0, opciones.value(calentamiento).toInt());
    const QString clave = opciones.isSet(plana) ? QString() : QStringLiteral("bench-clave");

    ProgramFolderFixture carpeta;
    QString error;
    QElapsedTimer reloj;
    reloj.start();
    const QString fichero = carpeta.makeDatabase(QStringLiteral("Orvel.mdb"), clave);
    if (!base.llenar(fichero, clave, &error))
        return fallo(error);
    std::printf("database: %d accounts, %d journal rows, %s, made in %.1f s\n", base.cuentas,
                base.movimientos, clave.isEmpty() ? "plain" : "keyed", double(reloj.elapsed()) / 1000);

    ConsolaLogin consola(QStringLiteral("Orvel.mdb"), clave);
    quint16 puerto = 0;
    QEventLoop espera;
    QObject::connect(&consola, &ConsolaLogin::lista, &espera, [&](quint16 p, const QString &e) {
        puerto = p;
        error = e;
        espera.quit();
    });
    consola.start();
    espera.exec();
    if (!puerto)
        return fallo(error);

    std::vector<std::unique_ptr<QTcpSocket>> agentes;
    for (int n = 1; n <= base.puestos; ++n) {
        auto s = std::make_unique<QTcpSocket>();
        if (!s->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(n)), 0))
            return fallo(s->errorString());
        s->connectToHost(QHostAddress::LocalHost, puerto);
        if (!s->waitForConnected(5000))
            return fallo(s->errorString());
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        agentes.push_back(std::move(s));
    }

    std::mt19937 azar(2230);
    std::uniform_int_distribution<int> cuenta(0, base.cuentas - 1);
    std::uniform_int_distribution<int> fallida(0, 19);
    Cifras ida_y_vuelta;
    int aceptados = 0, rechazados = 0;
    for (int i = 0; i < previos + medidos; ++i) {
        const int n = i % base.puestos;
        const int c = cuenta(azar);
        const QByteArray id = QByteArrayLiteral("127.0.0.") + QByteArray::number(n + 1);
        // One login in twenty has a wrong password.
        const QByteArray pass =
            fallida(azar) == 0 ? QByteArrayLiteral("X") : BaseLogin::pass(c).toLatin1();
        const QByteArray mensaje =
            id + '\t' + id + "\tCLI\t" + BaseLogin::login(c).toLatin1() + '\t' + pass;
        QByteArray respuesta;
        QElapsedTimer t;
        t.start();
        if (!preguntar(*agentes[size_t(n)], mensaje, &respuesta))
            return fallo(QStringLiteral("no answer from the console"));
        const qint64 ns = t.nsecsElapsed();
        if (i < previos)
            continue;
        ida_y_vuelta.ns.push_back(ns);
        (respuesta.startsWith("PING\tPREPAGO\t") ? aceptados : rechazados)++;
    }
    consola.quit();
    consola.wait();

    Cifras checks;
    const std::vector<qint64> &todos = consola.checks();
    checks.ns.assign(todos.begin() + qint64(std::min(size_t(previos), todos.size())), todos.end());
    std::printf("logins: %d measured after %d (%d accepted, %d refused), %d stations\n", medidos,
                previos, aceptados, rechazados, base.puestos);
    imprimir("answer over loopback", ida_y_vuelta);
    imprimir("check in the console", checks);
    const qint64 p99 = ida_y_vuelta.percentil(99);
    std::printf("goal p99 <= %.1f ms: %s (%.3f ms)\n", ms(kObjetivoNs),
                p99 <= kObjetivoNs ? "met" : "MISSED", ms(p99));
    return 0;
}
