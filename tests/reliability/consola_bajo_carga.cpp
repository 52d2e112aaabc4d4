// The console's station side in a process of its own, for the crash test: the core objects
// wired as the main window wires them (registry, supervision tick, save timer, station
// actions, login check, server socket), on a manual clock that runs fast: every --tick-ms of
// real time the clock moves one second and the supervision tick runs; every 60 ticks the
// stations are saved. With --operador the operator acts now and then at random moments (opens
// a free station prepaid, closes a use, deactivates a station and activates it again).
//
//   consola-bajo-carga --puerto P [--tick-ms 10] [--ping-ms 40] [--inicio 2026-12-16T08:00:00]
//                      [--semilla N] [--operador]
//
// The program folder is $MENHIRVISTA_DIR; the database password comes from its store, as the
// console reads it. Prints "LISTO" once the server socket listens; every error the console
// would show goes to stderr as one "ERROR ..." line.
#include "AccionesPuesto.h"
#include "Clock.h"
#include "IniFile.h"
#include "LoginPuesto.h"
#include "Paths.h"
#include "RegistroPuestos.h"
#include "Sala.h"
#include "ManejadorPuesto.h"
#include "ServidorPuestos.h"
#include "Supervision.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Ufichpass.h"
#include "Umdatos.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QTimer>

#include <csignal>
#include <cstdio>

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
    parser.addOptions({puertoOpt, tickOpt, pingOpt, inicioOpt, semillaOpt, operadorOpt});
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

    TSala sala;
    sala.operador = QStringLiteral("ADMIN");
    sala.modo_host = datos.opcion(QStringLiteral("Host")).toInt() != 0;
    TRegistroPuestos registro(sala, datos);
    if (!registro.cargar_puestos(false, &error))
        return fallar(error);
    TCuentas cuentas(datos);
    TSupervision supervision(sala, datos, cuentas);
    TAccionesPuesto acciones(sala, supervision);
    TLoginPuesto login(sala, datos);
    TManejadorPuesto manejador(sala, login, supervision);
    QObject::connect(&sala, &TSala::error, avisar);
    QObject::connect(&supervision, &TSupervision::error, avisar);
    QObject::connect(&login, &TLoginPuesto::error, avisar);

    intervalo_ping = qMax(1, parser.value(pingOpt).toInt());
    sala.arrancar_puestos();
    TServidorPuestos servidor(sala, manejador);
    if (!servidor.activar(quint16(parser.value(puertoOpt).toUInt()), QHostAddress::LocalHost, &error))
        return fallar(QStringLiteral("cannot listen: ") + error);

    // TimerPuestos and TimerAutoGuardar, one console second per tick.
    int segundos = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        reloj.advance(1000);
        supervision.TimerPuestosTimer();
        if (++segundos % 60 == 0 && !registro.guardar_puestos(&error))
            avisar(error);
    });
    tick.start(qMax(1, parser.value(tickOpt).toInt()));

    // The operator acts between ticks, not in step with them.
    Operador operador(sala, acciones, parser.value(semillaOpt).toUInt());
    QTimer mano;
    if (parser.isSet(operadorOpt)) {
        QObject::connect(&mano, &QTimer::timeout, [&] { operador.actuar(); });
        mano.start(qMax(1, parser.value(tickOpt).toInt() * 7 / 10));
    } else {
        operador.reactivar_vencidos(0);
    }

    std::printf("LISTO %u\n", unsigned(servidor.puerto()));
    std::fflush(stdout);
    return app.exec();
}
