#include "ConsolaBench.h"

#include "Despertares.h"
#include "EnlaceOpciones.h"
#include "EntornoConsola.h"
#include "Medidas.h"

#include "ConsolaSala.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "Supervision.h"
#include "Ucuentas.h"
#include "Uclient.h"
#include "Umdatos.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

using Medidas::relojUs;

bool crearPuestos(Database &db, int n, QString *error)
{
    Transaction transaccion(db);
    for (int i = 0; i < n; ++i) {
        // State 11 is a free station, as a fresh row has it.
        if (!db.exec(QStringLiteral("INSERT INTO puestos (npuesto, ip, estado, sinconex) "
                                    "VALUES (?, ?, 11, '0')"),
                     {i + 1, direccionPuesto(i).toString()})) {
            *error = db.lastError();
            return false;
        }
    }
    if (!transaccion.commit()) {
        *error = db.lastError();
        return false;
    }
    return true;
}

} // namespace

int ejecutarConsola(const EnlaceOpciones &opciones)
{
    EntornoConsola entorno;
    if (!entorno.abrir())
        return 1;
    TDatos &datos = entorno.datos();
    QString error;
    if (!crearPuestos(datos.db(), opciones.puestos, &error))
        return falloConsola(error);

    // The station side as the console runs it; the link alone is measured, so no tick.
    TConsolaSala consola(datos);
    TConsolaSala::Arranque arranque = TConsolaSala::Arranque::local(opciones.periodoMs);
    if (!consola.arrancar(arranque, &error))
        return falloConsola(error);
    TServidorPuestos &servidor = consola.servidor();
    servidor.enlace().registrar_despertares();
    std::printf("PORT %u\n", unsigned(servidor.puerto()));
    std::fflush(stdout);

    // The window thread's longest stall: the most processor time one turn of its event loop
    // took, read each time the loop is about to block (no extra wake-ups; time spent blocked
    // in the loop's wait uses none).
    QElapsedTimer pared;
    pared.start();
    qint64 vueltaCpu = relojUs(CLOCK_THREAD_CPUTIME_ID);
    qint64 paradaMaxUs = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] {
        const qint64 ahora = relojUs(CLOCK_THREAD_CPUTIME_ID);
        paradaMaxUs = qMax(paradaMaxUs, ahora - vueltaCpu);
        vueltaCpu = ahora;
    });

    // The sampler runs on the main thread, so the thread clock it reads is the console's.
    qint64 paredAnterior = 0;
    qint64 hiloAnterior = relojUs(CLOCK_THREAD_CPUTIME_ID);
    qint64 procesoAnterior = relojUs(CLOCK_PROCESS_CPUTIME_ID);
    QTimer muestreo;
    muestreo.setTimerType(Qt::PreciseTimer);
    QObject::connect(&muestreo, &QTimer::timeout, [&] {
        const qint64 ahora = pared.nsecsElapsed() / 1000;
        const qint64 hilo = relojUs(CLOCK_THREAD_CPUTIME_ID);
        const qint64 proceso = relojUs(CLOCK_PROCESS_CPUTIME_ID);
        std::printf("CPU %lld %lld %lld %lld %lld\n", static_cast<long long>(ahora - paredAnterior),
                    static_cast<long long>(hilo - hiloAnterior),
                    static_cast<long long>(proceso - procesoAnterior),
                    static_cast<long long>(Medidas::rssKiB()), static_cast<long long>(paradaMaxUs));
        std::fflush(stdout);
        paradaMaxUs = 0;
        paredAnterior = ahora;
        hiloAnterior = hilo;
        procesoAnterior = proceso;
    });
    muestreo.start(1000);

    QTimer::singleShot(opciones.segundos * 1000, qApp, &QCoreApplication::quit);
    entorno.terminarAlCerrarEntrada();
    const int resultado = QCoreApplication::exec();
    Despertares::imprimir(servidor.enlace().despertares(), servidor.enlace().envios_registrados());
    return resultado;
}
