// The minute save of N station records and the one-second tick with N busy stations, all on
// the calling thread as on the console's window thread: the tick as it runs (its walk and its
// one transaction, which stores the moment it counted up to), that transaction alone, and the
// tick in which a fifth of the uses end at once (closing time: every end charged in it). Prints
// its figures; asserts nothing.
//   bench_supervision [--stations N] [--runs R]
#include "ProgramFolderFixture.h"

#include "Clock.h"
#include "ConsolaSala.h"
#include "Database.h"
#include "RegistroPuestos.h"
#include "Sala.h"
#include "Supervision.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Umdatos.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

struct Cifras {
    double min, mediana, p90, max;
};

Cifras cifras(QList<double> v)
{
    std::sort(v.begin(), v.end());
    auto at = [&v](double q) { return v.at(qMin<qsizetype>(v.size() - 1, qsizetype(q * double(v.size())))); };
    return {v.first(), at(0.5), at(0.9), v.last()};
}

void imprimir(const char *que, const Cifras &c)
{
    std::printf("%-40s min %7.3f ms  median %7.3f ms  p90 %7.3f ms  max %7.3f ms\n", que, c.min,
                c.mediana, c.p90, c.max);
}

int argumento(const QStringList &args, const char *nombre, int def)
{
    const int i = int(args.indexOf(QLatin1String(nombre)));
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : def;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int n = argumento(args, "--stations", 1000);
    const int runs = argumento(args, "--runs", 30);

    ProgramFolderFixture folder;
    folder.makeDatabase();
    TDatos datos;
    if (datos.conectar(QStringLiteral("Orvel.mdb"), QString()) != Database::OpenResult::Ok)
        return 1;
    {
        Transaction t(datos.db());
        for (int i = 1; i <= n; ++i)
            datos.db().exec(QStringLiteral("INSERT INTO puestos (npuesto, ip) VALUES (?, ?)"),
                            {i, QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg((i / 256) % 256).arg(i % 256)});
        t.commit();
    }
    ManualClock reloj;
    Clock::set(&reloj);
    // The station side as the console runs it; the bench drives the tick and the save itself.
    TConsolaSala consola(datos);
    TConsolaSala::Arranque arranque = TConsolaSala::Arranque::local();
    QString error;
    if (!consola.arrancar(arranque, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TSala &sala = consola.sala();
    TRegistroPuestos &registro = consola.registro();
    TSupervision &supervision = consola.supervision();
    {
        // Every station busy: half counted, half prepaid, some with an account.
        auto b = sala.lista_puestos.bloquear();
        int i = 0;
        for (TTareaCliente *p : b) {
            p->estado_puesto = (i % 2) ? PREPAGO : OCUPADO;
            p->segundos_concedidos = 3600;
            if (i % 3 == 0)
                p->cuenta_sesion = QStringLiteral("cuenta%1").arg(i);
            ++i;
        }
    }
    supervision.TimerPuestosTimer();   // starts the uses

    QList<double> ticks;
    for (int r = 0; r < runs; ++r) {
        reloj.advance(1000);
        QElapsedTimer t;
        t.start();
        supervision.TimerPuestosTimer();
        ticks << double(t.nsecsElapsed()) / 1e6;
    }
    // The transaction each tick writes while uses count, on its own.
    QList<double> vivos;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        Transaction unidad(datos.db());
        if (!unidad.ok()
            || !datos.db().exec(QStringLiteral("INSERT OR REPLACE INTO supervision (ID, vivo_hasta) VALUES (1, ?)"),
                                {qint64(r)})
            || !unidad.commit()) {
            std::fprintf(stderr, "%s\n", qPrintable(datos.ultimoError()));
            return 1;
        }
        vivos << double(t.nsecsElapsed()) / 1e6;
    }
    // Closing time: a fifth of the uses end between two ticks; the tick charges them all.
    const int terminan = qMax(1, n / 5);
    const int rondas = qMin(runs, 5);
    QList<double> cierres;
    for (int r = 0; r < rondas; ++r) {
        {
            auto b = sala.lista_puestos.bloquear();
            for (int i = 0; i < terminan && i < b.puestos().size(); ++i) {
                TTareaCliente *p = b.puestos().at(i);
                if (p->cuenta_sesion.isEmpty())
                    p->cuenta_sesion = QStringLiteral("cuenta%1").arg(i);
                p->terminar_uso();
            }
        }
        reloj.advance(1000);
        QElapsedTimer t;
        t.start();
        supervision.TimerPuestosTimer();
        cierres << double(t.nsecsElapsed()) / 1e6;
        {
            // Open again, and taken up, for the next round.
            auto b = sala.lista_puestos.bloquear();
            for (int i = 0; i < terminan && i < b.puestos().size(); ++i) {
                TTareaCliente *p = b.puestos().at(i);
                p->segundos_concedidos = 3600;
                p->abrir_uso((i % 2) ? PREPAGO : OCUPADO);
            }
        }
        reloj.advance(1000);
        supervision.TimerPuestosTimer();
    }
    QList<double> guardados;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        if (!registro.guardar_puestos(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        guardados << double(t.nsecsElapsed()) / 1e6;
    }
    std::printf("%d stations, %d runs each\n", n, runs);
    imprimir("supervision tick, every station busy:", cifras(ticks));
    imprimir("  its transaction alone (vivo_hasta):", cifras(vivos));
    std::printf("%d of the uses ending in one tick, %d runs:\n", terminan, rondas);
    imprimir("  that tick (every end charged in it):", cifras(cierres));
    imprimir("minute save of every record:", cifras(guardados));
    std::printf("goal: minute save at most 20 ms\n");
    Clock::set(nullptr);
    return 0;
}
