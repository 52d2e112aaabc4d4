#pragma once

#include "RegistroPuestos.h"

#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class TAccionesPuesto;
class TCuentas;
class TDatos;
class TLoginPuesto;
class TManejadorPuesto;
class TSala;
class TServidorPuestos;
class TSupervision;
class TTareaCliente;

// The station side of the console, with no window: the room, the registry, the accounts, the
// supervision tick, the station actions, the login check, the station link (its sockets and
// sends on a network thread), the one-second tick timer and the 60-second save timer. The main window, the tests and the benchmarks all
// bring the stations up through arrancar().
//
// Errors of the station side (a log line, a charge, a save that cannot be written) and of the
// windows come out through error(), always after the step that met them has returned: never
// from inside the tick, an action, a station message or a transaction, and never while the
// station list is locked. Work that keeps trying reports the same error once: it comes out
// again after a different one, or after work that had failed has succeeded.
class TConsolaSala : public QObject
{
    Q_OBJECT
public:
    // Makes the handler of station messages; a load driver passes one that times it.
    using FabricaManejador =
        std::function<std::unique_ptr<TManejadorPuesto>(TSala &, TLoginPuesto &, TSupervision &)>;

    // relojEnlace: the link's monotonic clock in milliseconds, read on its network thread (a
    // test's manual clock); the system's when empty.
    explicit TConsolaSala(TDatos &datos, const FabricaManejador &fabrica = {}, QObject *parent = nullptr,
                          std::function<qint64()> relojEnlace = {});
    ~TConsolaSala() override;

    // MENHIRVISTA_PORT when set (tests run several consoles at once), else 2230.
    static quint16 puerto_de_entorno();

    struct Arranque {
        // Login name of the operator logged in to the console (for the daily log).
        QString operador;
        quint16 puerto = puerto_de_entorno();
        QHostAddress direccion = QHostAddress::Any;
        // Milliseconds between two sends of a station; 0 reads opciones.ping.
        qint32 intervalo_ping_ms = 0;
        // Start the tick and save timers; off where the caller drives the ticks itself.
        bool temporizadores = true;

        // On loopback, a free port, no timers (the caller drives the ticks); the default
        // period of an hour sends no PING while a driver measures.
        static Arranque local(qint32 intervalo_ping_ms = 3600 * 1000)
        {
            Arranque a;
            a.puerto = 0;
            a.direccion = QHostAddress::LocalHost;
            a.intervalo_ping_ms = intervalo_ping_ms;
            a.temporizadores = false;
            return a;
        }
    };

    // Loads the station records (sends stopped), sets the ping period, starts the sends of
    // the stations not deactivated, starts the timers and makes the server listen, in that
    // order. False with the reason when a step fails; the steps after it do not run.
    bool arrancar(const Arranque &arranque, QString *error);
    bool arrancado() const { return m_arrancado; }

    // Builds the record of a station whose row was added or changed (the station editor) and
    // starts its sends; its host name is looked up at once. nullptr with the reason.
    TTareaCliente *crear_puesto(qint32 npuesto, QString *error);

    // The save at close: the timers stop, then every record is written with the closing flag.
    bool guardar_al_cerrar(QString *error, const TRegistroPuestos::Progreso &progreso = {});

    // A new ping period (the settings): the running links take it from each station's next
    // wait on.
    void poner_intervalo_ping(qint32 ms);

    // Handler of TimerAutoGuardar: every record written; a failure comes out through error().
    // It never waits for another program's lock: a save that meets one is tried again after
    // the next tick, until it is written.
    void TimerAutoGuardarTimer();

    TSala &sala() { return *m_sala; }
    TRegistroPuestos &registro() { return m_registro; }
    TCuentas &cuentas() { return *m_cuentas; }
    TSupervision &supervision() { return *m_supervision; }
    TAccionesPuesto &acciones() { return *m_acciones; }
    TLoginPuesto &login() { return *m_login; }
    TManejadorPuesto &manejador() { return *m_manejador; }
    TServidorPuestos &servidor() { return *m_servidor; }
    QTimer &TimerPuestos() { return m_timerPuestos; }
    QTimer &TimerAutoGuardar() { return m_timerAutoGuardar; }

    // Errors met and not yet handed out.
    int errores_en_espera() const { return int(m_errores.size()); }

    // An error of work that keeps trying (a save, a charge, a log line): delivered unless it
    // is the one delivered last and nothing has succeeded since.
    void anotar_error(const QString &texto);
    // Work that had failed has succeeded: an error that comes back is delivered again.
    void anotar_exito();
    // An error of a step the operator took: always delivered, by the same road.
    void avisar_error(const QString &texto);

signals:
    // An error of the station side, for the operator; delivered from the event loop.
    void error(const QString &texto);

private:
    void cablear();
    // After each tick: a save that met a lock, and the log lines left for later.
    void tras_ciclo();
    void encolar_error(const QString &texto);
    void entregar_errores();

    TDatos &m_datos;
    std::unique_ptr<TSala> m_sala;
    TRegistroPuestos m_registro;
    std::unique_ptr<TCuentas> m_cuentas;
    std::unique_ptr<TSupervision> m_supervision;
    std::unique_ptr<TAccionesPuesto> m_acciones;
    std::unique_ptr<TLoginPuesto> m_login;
    std::unique_ptr<TManejadorPuesto> m_manejador;
    std::unique_ptr<TServidorPuestos> m_servidor;
    QTimer m_timerPuestos;
    QTimer m_timerAutoGuardar;
    QStringList m_errores;
    QString m_ultimoError;
    bool m_guardadoFallido = false;
    bool m_guardadoBloqueado = false;
    bool m_entregaPedida = false;
    bool m_entregando = false;
    bool m_arrancado = false;
};
