#pragma once

#include "FakeAgent.h"
#include "ConnectedDatabase.h"

#include "AccionesPuesto.h"
#include "Clock.h"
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

#include <QSignalSpy>
#include <QStringList>

#include <map>
#include <memory>

// The room as it records what the dispatch hands to the print monitor.
class SalaConImpresion : public TSala
{
public:
    QList<QStringList> trabajos;
    QList<QStringList> confirmaciones;
    void escuchar(TManejadorPuesto &manejador)
    {
        QObject::connect(&manejador, &TManejadorPuesto::trabajo_recibido, this,
                         [this](TTareaCliente *, const Protocolo::Imppau &t) {
                             trabajos << QStringList{t.impresora, t.trabajo, t.documento, t.paginas, t.copias};
                         });
        QObject::connect(&manejador, &TManejadorPuesto::trabajo_confirmado, this,
                         [this](TTareaCliente *, const Protocolo::Impcon &c) {
                             confirmaciones << QStringList{c.tipo, c.impresora, c.trabajo, c.marca};
                         });
    }
};

// The console's station side wired as the main window wires it (registry, supervision, actions,
// login check, server socket on a free loopback port), over a keyed database in a throw-away
// program folder, on a manual clock; fake agents on 127.0.0.N talk to it over TCP.
struct SalaEnRed : ConnectedDatabase
{
    ManualClock reloj{QDateTime(QDate(2026, 12, 16), QTime(10, 0))};
    std::unique_ptr<SalaConImpresion> sala;
    std::unique_ptr<TCuentas> cuentas;
    std::unique_ptr<TSupervision> supervision;
    std::unique_ptr<TAccionesPuesto> acciones;
    std::unique_ptr<TLoginPuesto> login;
    std::unique_ptr<TManejadorPuesto> manejador;
    std::unique_ptr<TServidorPuestos> servidor;
    std::map<int, std::unique_ptr<FakeAgent>> agentes;
    QStringList errores;

    static QString clave() { return QStringLiteral("clave de la sala"); }

    SalaEnRed() : ConnectedDatabase(clave())
    {
        qRegisterMetaType<TTareaCliente *>();
        Clock::set(&reloj);
        sql("UPDATE opciones SET ping = 1, alarmaprepago = 60, cad_cue = 2");
    }
    ~SalaEnRed()
    {
        agentes.clear();
        servidor.reset();
        manejador.reset();
        login.reset();
        acciones.reset();
        supervision.reset();
        sala.reset();
        Clock::set(nullptr);
    }

    // Loads the stations and starts the room; false with the reason in errores.
    bool arrancar()
    {
        sala = std::make_unique<SalaConImpresion>();
        sala->operador = QStringLiteral("ADMIN");
        sala->modo_host = datos.opcion(QStringLiteral("Host")).toInt() != 0;
        QString error;
        if (!TRegistroPuestos(*sala, datos).cargar_puestos(false, &error)) {
            errores << error;
            return false;
        }
        cuentas = std::make_unique<TCuentas>(datos);
        supervision = std::make_unique<TSupervision>(*sala, datos, *cuentas);
        acciones = std::make_unique<TAccionesPuesto>(*sala, *supervision);
        login = std::make_unique<TLoginPuesto>(*sala, datos);
        manejador = std::make_unique<TManejadorPuesto>(*sala, *login, *supervision);
        sala->escuchar(*manejador);
        auto anotar = [this](const QString &e) { errores << e; };
        QObject::connect(sala.get(), &TSala::error, anotar);
        QObject::connect(supervision.get(), &TSupervision::error, anotar);
        QObject::connect(login.get(), &TLoginPuesto::error, anotar);
        intervalo_ping = 20;
        sala->arrancar_puestos();
        servidor = std::make_unique<TServidorPuestos>(*sala, *manejador);
        if (!servidor->activar(0, QHostAddress::LocalHost, &error)) {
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

    // Sends one message and waits until the server has handled it; the station that took it.
    TTareaCliente *enviar(FakeAgent &a, const QByteArray &mensaje)
    {
        QSignalSpy leido(servidor.get(), &TServidorPuestos::mensajeLeido);
        if (!a.send(mensaje) || !leido.wait(5000))
            return nullptr;
        return leido.first().first().value<TTareaCliente *>();
    }

    // One supervision tick, s console seconds after the last.
    void segundos(int s)
    {
        reloj.advance(qint64(s) * 1000);
        supervision->TimerPuestosTimer();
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
