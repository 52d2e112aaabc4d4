// The console's station side (TConsolaSala, as the main window runs it) in a process of its
// own, for the crash test, on a manual clock that runs fast: every --tick-ms of real time the
// clock moves one second and the supervision tick runs; every 60 ticks the stations are saved.
// With --operador the operator acts now and then at random moments (opens a free station
// prepaid, closes a use, deactivates a station and activates it again).
//
//   consola-bajo-carga --puerto P [--tick-ms 10] [--ping-ms 40] [--inicio 2026-12-16T08:00:00]
//                      [--semilla N] [--operador] [--llenar-en K --relleno FICHERO]
//                      [--monitor] [--ordenes]
//
// With --llenar-en the disk is filled through FICHERO just before statement K (0: its BEGIN)
// of the first transaction that ends a use; "LLENO" is printed then.
//
// With --monitor the print monitor takes the stations' print jobs. With --ordenes it reads sales
// from its standard input, one a line, as the top-up windows make them: "TIEMPO login minutes"
// (one voucher of that many minutes) or "COPIAS login copies" (one pack); it answers each with
// "VENDIDO balance" once the sale is committed.
//
// The program folder is $MENHIRVISTA_DIR; the database password comes from its store, as the
// console reads it. Prints "LISTO" once the server socket listens; every error the console
// would show goes to stderr as one "ERROR ..." line.
#include "DiscoLleno.h"

#include "AccionesPuesto.h"
#include "Clock.h"
#include "ConsolaSala.h"
#include "IniFile.h"
#include "ManejadorPuesto.h"
#include "MonitorImpresion.h"
#include "Paths.h"
#include "ServidorPuestos.h"
#include "Sala.h"
#include "SesionCuenta.h"
#include "Supervision.h"
#include "Uclient.h"
#include "Ufichpass.h"
#include "Umdatos.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

void avisar(const QString &texto)
{
    std::fprintf(stderr, "ERROR %s\n", qPrintable(texto));
    std::fflush(stderr);
}

int fallar(const QString &texto)
{
    avisar(texto);
    return 3;
}

// The operator's hand: one random action now and then, on the station list as the wizard
// leaves it.
class Operador
{
public:
    Operador(TSala &sala, TAccionesPuesto &acciones, quint32 semilla)
        : m_sala(sala), m_acciones(acciones), m_azar(semilla) {}

    void actuar()
    {
        reactivar_vencidos();
        const int n = m_sala.lista_puestos.contar();
        if (n == 0)
            return;
        const int indice = int(m_azar.bounded(n));
        const quint32 dado = m_azar.bounded(1000);
        quint8 estado = 0;
        qint32 numero = 0;
        bool conCuenta = false;
        {
            auto bloqueo = m_sala.lista_puestos.bloquear();
            const TTareaCliente *p = bloqueo.puestos().at(indice);
            estado = p->estado_puesto;
            numero = p->num_puesto;
            conCuenta = !p->cuenta_sesion.isEmpty();
        }
        if (dado < 6 && estado == LIBRE) {
            if (m_acciones.recoger(TAccionesPuesto::Accion::Abrir, {indice}) == 1) {
                m_acciones.puestos_accion[0].segundos = qint32(60 + m_azar.bounded(180));
                m_acciones.abrir_puestos(1);
            }
        } else if (dado < 10 && (estado == OCUPADO || estado == PREPAGO)) {
            if (m_acciones.recoger(TAccionesPuesto::Accion::Cerrar, {indice}) == 1)
                m_acciones.cerrar_puestos();
        } else if (dado < 13 && conCuenta && estado != DESACTIVADO) {
            if (m_acciones.recoger(TAccionesPuesto::Accion::Desactivar, {indice}) == 1) {
                m_acciones.desactivar_puestos();
                m_reactivar.insert(numero, 5 + int(m_azar.bounded(40)));
            }
        }
    }

    // Each deactivated station is activated again after a while (at once with cuanto 0).
    void reactivar_vencidos(int cuanto = 1)
    {
        auto bloqueo = m_sala.lista_puestos.bloquear();
        const auto &lista = bloqueo.puestos();
        for (int i = 0; i < lista.size(); ++i) {
            if (lista.at(i)->estado_puesto != DESACTIVADO)
                continue;
            const qint32 numero = lista.at(i)->num_puesto;
            int &quedan = m_reactivar[numero];
            quedan -= cuanto;
            if (cuanto == 0 || quedan <= 0) {
                m_reactivar.remove(numero);
                if (m_acciones.recoger(TAccionesPuesto::Accion::Activar, {i}) == 1)
                    m_acciones.activar_puestos();
            }
        }
    }

private:
    TSala &m_sala;
    TAccionesPuesto &m_acciones;
    QRandomGenerator m_azar;
    QHash<qint32, int> m_reactivar;
};

} // namespace

int main(int argc, char **argv)
{
    // It goes with the test that started it, however that test ends.
    const pid_t padre = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != padre)
        return 3;
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption puertoOpt(QStringLiteral("puerto"), QStringLiteral("Station port."),
                                       QStringLiteral("n"));
    const QCommandLineOption tickOpt(QStringLiteral("tick-ms"),
                                     QStringLiteral("Real milliseconds per console second."),
                                     QStringLiteral("ms"), QStringLiteral("10"));
    const QCommandLineOption pingOpt(QStringLiteral("ping-ms"),
                                     QStringLiteral("Real milliseconds between two sends."),
                                     QStringLiteral("ms"), QStringLiteral("40"));
    const QCommandLineOption inicioOpt(QStringLiteral("inicio"),
                                       QStringLiteral("Local date and time the clock starts at."),
                                       QStringLiteral("iso"), QStringLiteral("2026-12-16T08:00:00"));
    const QCommandLineOption semillaOpt(QStringLiteral("semilla"), QStringLiteral("Random seed."),
                                        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption operadorOpt(QStringLiteral("operador"),
                                         QStringLiteral("The operator acts at random moments."));
    const QCommandLineOption llenarOpt(QStringLiteral("llenar-en"),
                                       QStringLiteral("Fill the disk at this statement of an end of use."),
                                       QStringLiteral("k"));
    const QCommandLineOption rellenoOpt(QStringLiteral("relleno"),
                                        QStringLiteral("The file that fills the disk."),
                                        QStringLiteral("fichero"));
    const QCommandLineOption monitorOpt(QStringLiteral("monitor"),
                                        QStringLiteral("The print monitor takes the print jobs."));
    const QCommandLineOption ordenesOpt(QStringLiteral("ordenes"),
                                        QStringLiteral("Read sales from the standard input."));
    parser.addOptions({puertoOpt, tickOpt, pingOpt, inicioOpt, semillaOpt, operadorOpt, llenarOpt,
                       rellenoOpt, monitorOpt, ordenesOpt});
    parser.process(app);

    ManualClock reloj(QDateTime::fromString(parser.value(inicioOpt), Qt::ISODate));
    Clock::set(&reloj);

    TDatos datos;
    const QString fichero = IniFile(Paths::configIni())
                                .readString(QStringLiteral("Empresa"), QStringLiteral("ID"),
                                            QStringLiteral("Orvel.mdb"));
    if (datos.conectar(fichero, leer_pass_bd()) != Database::OpenResult::Ok)
        return fallar(QStringLiteral("cannot open the database: ") + datos.ultimoError());
    QString error;
    if (!datos.abrir_tablas(&error))
        return fallar(error);

    TConsolaSala consola(datos);
    QObject::connect(&consola, &TConsolaSala::error, avisar);
    TConsolaSala::Arranque arranque;
    arranque.operador = QStringLiteral("ADMIN");
    arranque.puerto = quint16(parser.value(puertoOpt).toUInt());
    arranque.direccion = QHostAddress::LocalHost;
    arranque.intervalo_ping_ms = qMax(1, parser.value(pingOpt).toInt());
    // The ticks follow the fast clock below, not the console's own timers.
    arranque.temporizadores = false;
    if (!consola.arrancar(arranque, &error))
        return fallar(error);

    std::unique_ptr<LlenadoEnSentencia> llenado;
    if (parser.isSet(llenarOpt)) {
        // Armed by a use that has ended and is not yet charged.
        llenado = std::make_unique<LlenadoEnSentencia>(
            datos.db(), parser.value(llenarOpt).toInt(), parser.value(rellenoOpt), [&consola] {
                auto bloqueo = consola.sala().lista_puestos.bloquear();
                for (const TTareaCliente *p : bloqueo) {
                    if (p->estado_puesto == LIBRE && p->estado_guardado != LIBRE)
                        return true;
                }
                return false;
            });
        llenado->lleno = [] {
            std::printf("LLENO\n");
            std::fflush(stdout);
        };
    }

    // TimerPuestos and TimerAutoGuardar, one console second per tick.
    int segundos = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        reloj.advance(1000);
        consola.supervision().TimerPuestosTimer();
        if (++segundos % 60 == 0)
            consola.TimerAutoGuardarTimer();
    });
    tick.start(qMax(1, parser.value(tickOpt).toInt()));

    // The operator acts between ticks, not in step with them.
    Operador operador(consola.sala(), consola.acciones(), parser.value(semillaOpt).toUInt());
    QTimer mano;
    if (parser.isSet(operadorOpt)) {
        QObject::connect(&mano, &QTimer::timeout, [&] { operador.actuar(); });
        mano.start(qMax(1, parser.value(tickOpt).toInt() * 7 / 10));
    } else {
        operador.reactivar_vencidos(0);
    }

    std::unique_ptr<TMonitorImpresion> monitor;
    if (parser.isSet(monitorOpt)) {
        monitor = std::make_unique<TMonitorImpresion>(consola.sala(), consola.cuentas(), datos);
        monitor->escuchar(consola.manejador());
        if (!monitor->cargar_impresoras(&error))
            return fallar(error);
    }
    QSocketNotifier entrada(STDIN_FILENO, QSocketNotifier::Read);
    entrada.setEnabled(parser.isSet(ordenesOpt));
    QObject::connect(&entrada, &QSocketNotifier::activated, [&] {
        char linea[256];
        const ssize_t n = ::read(STDIN_FILENO, linea, sizeof linea - 1);
        if (n <= 0) {
            entrada.setEnabled(false);
            return;
        }
        const QStringList orden = QString::fromUtf8(linea, int(n)).simplified().split(QLatin1Char(' '));
        QString motivo;
        VentaCredito::Resultado r;
        if (orden.value(0) == QLatin1String("TIEMPO"))
            r = SesionCuenta::vender_tiempo(&consola.sala(), datos, consola.cuentas(), orden.value(1),
                                            QStringLiteral("Bono"), 1, orden.value(2).toLongLong(), &motivo);
        else
            r = SesionCuenta::vender_copias(&consola.sala(), datos, consola.cuentas(), orden.value(1),
                                            QStringLiteral("Pack"), 1, orden.value(2).toLongLong(), &motivo);
        if (r.rechazo != VentaCredito::Rechazo::Ninguno)
            avisar(motivo);
        else
            std::printf("VENDIDO %lld\n", r.despues);
        std::fflush(stdout);
    });

    std::printf("LISTO %u\n", unsigned(consola.servidor().puerto()));
    std::fflush(stdout);
    return app.exec();
}
