#pragma once

#include "ConnectedDatabase.h"
#include "FakeAgent.h"

#include "AccionesPuesto.h"
#include "Clock.h"
#include "ConsolaSala.h"
#include "DayNumber.h"
#include "LoginPuesto.h"
#include "ManejadorPuesto.h"
#include "RegistroPuestos.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "Supervision.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Umdatos.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

// What the dispatch hands to the print monitor, recorded.
struct ImpresionRecibida
{
    QList<QStringList> trabajos;
    QList<QStringList> confirmaciones;
    void escuchar(TManejadorPuesto &manejador)
    {
        QObject::connect(&manejador, &TManejadorPuesto::trabajo_recibido, &manejador,
                         [this](TTareaCliente *, const Protocolo::Imppau &t) {
                             trabajos << QStringList{t.impresora, t.trabajo, t.documento, t.paginas, t.copias};
                         });
        QObject::connect(&manejador, &TManejadorPuesto::trabajo_confirmado, &manejador,
                         [this](TTareaCliente *, const Protocolo::Impcon &c) {
                             confirmaciones << QStringList{c.tipo, c.impresora, c.trabajo, c.marca};
                         });
    }
};

// The console's station side (TConsolaSala, the main window's own) over a keyed database in a
// throw-away program folder, on a manual clock, its server on a free loopback port; fake agents
// on 127.0.0.N talk to it over TCP. The tick runs when the test says (segundos), not by timer.
struct SalaEnRed : ConnectedDatabase
{
    ManualClock reloj;
    std::unique_ptr<TConsolaSala> consola;
    // Parts of the consola, once it runs.
    TSala *sala = nullptr;
    ImpresionRecibida impresion;
    TSupervision *supervision = nullptr;
    TAccionesPuesto *acciones = nullptr;
    TLoginPuesto *login = nullptr;
    TServidorPuestos *servidor = nullptr;
    std::map<int, std::unique_ptr<FakeAgent>> agentes;
    // Errors as the window would get them: after the step that met them.
    QStringList errores;
    // The link's clock: the system's, unless a test sets enlace_manual before crear(); then
    // the sends go out only as avanzar_enlace() reaches them.
    bool enlace_manual = false;
    std::atomic<qint64> reloj_enlace{1000000};

    static QString clave() { return QStringLiteral("clave de la sala"); }

    explicit SalaEnRed(const QDateTime &inicio = QDateTime(QDate(2026, 12, 16), QTime(10, 0)))
        : ConnectedDatabase(clave()), reloj(inicio)
    {
        qRegisterMetaType<TTareaCliente *>();
        Clock::set(&reloj);
        sql("UPDATE opciones SET ping = 1, alarmaprepago = 60, cad_cue = 2");
    }
    ~SalaEnRed()
    {
        agentes.clear();
        consola.reset();
        Clock::set(nullptr);
    }

    // How the tests start the room: no timers, 20 ms between a station's sends.
    static TConsolaSala::Arranque arranque_de_prueba()
    {
        TConsolaSala::Arranque a = TConsolaSala::Arranque::local(20);
        a.operador = QStringLiteral("ADMIN");
        return a;
    }

    // The room, not started yet (a test may set up its parts first).
    void crear()
    {
        std::function<qint64()> relojEnlace;
        if (enlace_manual)
            relojEnlace = [this] { return reloj_enlace.load(); };
        consola = std::make_unique<TConsolaSala>(datos, TConsolaSala::FabricaManejador{}, nullptr, relojEnlace);
        sala = &consola->sala();
        impresion.escuchar(consola->manejador());
        supervision = &consola->supervision();
        acciones = &consola->acciones();
        login = &consola->login();
        servidor = &consola->servidor();
        QObject::connect(consola.get(), &TConsolaSala::error, [this](const QString &e) { errores << e; });
    }

    // Loads the stations and starts the room; false with the reason in errores.
    bool arrancar(const TConsolaSala::Arranque &arranque = arranque_de_prueba())
    {
        if (!consola)
            crear();
        QString error;
        if (!consola->arrancar(arranque, &error)) {
            errores << error;
            return false;
        }
        return true;
    }

    TTareaCliente *puesto(int n) { return sala->lista_puestos.buscar(n); }

    // An agent on 127.0.0.N, connected; nullptr when it cannot connect.
    FakeAgent *agente(int n)
    {
        auto a = std::make_unique<FakeAgent>(FakeAgent::address(n));
        if (!a->connectTo(servidor->puerto()))
            return nullptr;
        return (agentes[n] = std::move(a)).get();
    }

    // Sends one message and waits until the console has handled it: applied, or dropped by the
    // window thread or by the link; the station that took it.
    TTareaCliente *enviar(FakeAgent &a, const QByteArray &mensaje)
    {
        QSignalSpy leido(servidor, &TServidorPuestos::mensajeLeido);
        const quint64 descartados = servidor->enlace().descartados();
        if (!a.send(mensaje))
            return nullptr;
        QElapsedTimer limite;
        limite.start();
        while (leido.isEmpty() && servidor->enlace().descartados() == descartados && limite.elapsed() < 5000)
            leido.wait(10);
        if (leido.isEmpty())
            return nullptr;
        return leido.first().first().value<TTareaCliente *>();
    }

    // One supervision tick, s console seconds after the last; then what the event loop does
    // once the tick has returned (errors reach the window).
    void segundos(int s)
    {
        reloj.advance(qint64(s) * 1000);
        supervision->TimerPuestosTimer();
        QCoreApplication::sendPostedEvents(consola.get(), QEvent::MetaCall);
    }

    // Moves the link's manual clock, once what was asked of the link before has been done at
    // the time it was asked; the sends that came due have been made when it returns.
    void avanzar_enlace(qint64 ms)
    {
        servidor->enlace().sincronizar();
        reloj_enlace += ms;
        servidor->enlace().despertar();
        servidor->enlace().sincronizar();
    }

    // Waits until the agent receives a text that begins with prefijo; the text, or empty.
    static QByteArray esperar(FakeAgent &a, const QByteArray &prefijo, int timeoutMs = 5000)
    {
        int desde = int(a.texts().size());
        for (int intentos = 0; intentos < timeoutMs / 20; ++intentos) {
            const QList<QByteArray> t = a.texts();
            for (int i = desde; i < t.size(); ++i) {
                if (t.at(i).startsWith(prefijo))
                    return t.at(i);
            }
            desde = int(t.size());
            a.waitForTexts(desde + 1, 20);
        }
        return {};
    }
};
