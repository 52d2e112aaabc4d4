#pragma once

#include <QTest>

#include "ConnectedDatabase.h"
#include "FakeAgent.h"

#include "Clock.h"
#include "ConsolaSala.h"
#include "DayNumber.h"
#include "LoginPuesto.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "Supervision.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Umdatos.h"

#include <QSignalSpy>

#include <map>
#include <memory>

// The console's side of logins at stations (the main window's TConsolaSala), with fake agents
// on 127.0.0.N talking to its server over loopback and a manual clock. The stations wait an
// hour before their first send, so every text an agent gets is the one responder() sends.
//
// Stations: 1 and 2 free, 3 free-use (state 8), 4 in use by account OTRA, 5 free with its
// last use not yet charged. The catalogue: options expire accounts 30 days after creation;
// schedule 1 allows Wednesdays 09:00-14:00 and 14:00-18:00; schedule 2 allows Sundays
// 20:00-22:00 and 22:00-00:00 and Mondays 00:00-01:00; limit 1 is 60 minutes a day, limit 2
// the same and 120 minutes a week, limit 3 100 minutes a month (its daily limits switched off).
struct LoginEnRed : ConnectedDatabase
{
    static QDate miercoles() { return QDate(2026, 12, 16); }
    static QDate domingo() { return QDate(2026, 12, 20); }
    static int hoy() { return DayNumber::fromDate(miercoles()); }

    // One account row; alta is days from miercoles().
    struct Cuenta {
        const char *login;
        const char *pass;
        const char *tipo;
        int bono = 0;
        int alta = 0;
        int esquema = 0;
        int limite = 0;
        bool desactivada = false;
        bool intropass = false;
        bool nomodpass = false;
        int nivel = 0;
        bool copiasAct = false;
        int copias = 0;
    };

    ManualClock reloj{QDateTime(miercoles(), QTime(10, 0))};
    TConsolaSala consola{datos};
    TSala &sala = consola.sala();
    TSupervision &supervision = consola.supervision();
    TServidorPuestos &servidor = consola.servidor();
    TLoginPuesto &login = consola.login();
    QStringList errores;
    std::map<int, std::unique_ptr<FakeAgent>> agentes;

    LoginEnRed()
    {
        qRegisterMetaType<TTareaCliente *>();
        Clock::set(&reloj);
        QObject::connect(&consola, &TConsolaSala::error, [this](const QString &e) { errores << e; });
    }
    ~LoginEnRed()
    {
        agentes.clear();
        Clock::set(nullptr);
    }

    bool agregar(const Cuenta &c)
    {
        return sql("INSERT INTO cuentas (Login, Pass, Tipo, BonoTiempo, Alta, Ultima, ID_ESQUEMA, "
                   "ID_LIMITE, Desactivada, Intropass, Nomodpass, ID_LEVEL, BonoCopias_act, BonoCopias) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {QString::fromUtf8(c.login), QString::fromUtf8(c.pass), QString::fromUtf8(c.tipo),
                    c.bono, hoy() + c.alta, hoy() + c.alta, c.esquema, c.limite, c.desactivada,
                    c.intropass, c.nomodpass, c.nivel, c.copiasAct, c.copias});
    }

    bool movimiento(const char *cuenta, int tipomov, int dias, int segundos)
    {
        return sql("INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, SALDOTI_MOV_BONO) VALUES (?, ?, ?, ?)",
                   {QString::fromUtf8(cuenta), tipomov, hoy() + dias, segundos});
    }

    bool franja(int esquema, int dia, int ini_h, int fin_h, int acceso)
    {
        return sql("INSERT INTO franjas (id_esq, dia, franja_ini, franja_fin, acceso) VALUES (?, ?, ?, ?, ?)",
                   {esquema, dia, ini_h * 3600, fin_h * 3600, acceso});
    }

    // Database, catalogue and stations; the server listens on a free loopback port.
    bool preparar(QString *error)
    {
        if (!datos.db().isOpen()) {
            *error = datos.ultimoError();
            return false;
        }
        Transaction lote(datos.db());
        bool ok = sql("UPDATE opciones SET cad_cue = 0, dias_cad_cue = 30") &&
                  sql("INSERT INTO puestos (npuesto, ip) VALUES (1, '127.0.0.1'), (2, '127.0.0.2'), "
                      "(3, '127.0.0.3'), (4, '127.0.0.4'), (5, '127.0.0.5')") &&
                  sql("INSERT INTO esquemas (ID_ESQ, NOM) VALUES (1, 'tardes'), (2, 'domingos')") &&
                  franja(1, 2, 18, 9, 1) && franja(1, 2, 9, 14, 0) && franja(1, 2, 14, 18, 0) &&
                  franja(2, 6, 0, 20, 1) && franja(2, 6, 20, 22, 0) && franja(2, 6, 22, 0, 0) &&
                  franja(2, 0, 0, 1, 0) && franja(2, 0, 1, 0, 1) &&
                  sql("INSERT INTO limites (ID, des, lim_dia_0, lim_dia_1, lim_dia_2, lim_dia_3, "
                      "lim_dia_4, lim_dia_5, lim_dia_6, lim_sem, lim_men, act_lim_dia) VALUES "
                      "(1, 'diario', 60, 60, 60, 60, 60, 60, 60, 0, 0, 1), "
                      "(2, 'semanal', 60, 60, 60, 60, 60, 60, 60, 120, 0, 1), "
                      "(3, 'mensual', 60, 60, 60, 60, 60, 60, 60, 0, 100, 0)");
        const Cuenta catalogo[] = {
            {"ANA", "CLAVE", "2", 3600, 0, 0, 0, false, false, false, 3, true, 5},
            {"DESACT", "X", "2", 3600, 0, 0, 0, true},
            {"VIEJA30", "X", "0", 0, -30},
            {"VIEJA31", "X", "0", 0, -31},
            {"CODIGO9", "X", "9", 0, -400},
            {"LIBRE1", "X", "1"},
            {"SINBONO", "X", "2", 0},
            {"HORARIO", "X", "2", 7200, 0, 1},
            {"HORAS1", "X", "1", 0, 0, 1},
            {"DOMINGO", "X", "1", 0, 0, 2},
            {"DIARIO", "X", "1", 0, 0, 0, 1},
            {"SEMANAL", "X", "1", 0, 0, 0, 2},
            {"MENSUAL", "X", "1", 0, 0, 0, 3},
            {"AGOTADO", "X", "1", 0, 0, 0, 1},
            {"ENUSO", "X", "2", 3600},
            {"OTRA", "X", "0"},
            {"CAMBIO", "VIEJA", "2", 3600, 0, 0, 0, false, true},
            {"FIJA", "FIJA", "2", 3600, 0, 0, 0, false, false, true},
            {"O'BRIEN", "A'B\"C", "0"},
            {"TABS", "P\tQ", "0"},
            {"MUÑOZ", "ÑANDÚ", "0"},
        };
        for (const Cuenta &c : catalogo)
            ok = ok && agregar(c);
        ok = ok && movimiento("DIARIO", 0, 0, 3000) && movimiento("DIARIO", 1, 0, 999) &&
             movimiento("DIARIO", 0, -1, 3000) &&
             movimiento("SEMANAL", 0, 0, 3000) && movimiento("SEMANAL", 0, -2, 3900) &&
             movimiento("SEMANAL", 0, -3, 5000) &&
             movimiento("MENSUAL", 0, -15, 5700) && movimiento("MENSUAL", 0, -16, 9999) &&
             movimiento("AGOTADO", 0, 0, 3600) && lote.commit();
        if (!ok) {
            *error = datos.ultimoError();
            return false;
        }
        TConsolaSala::Arranque arranque = TConsolaSala::Arranque::local();
        arranque.operador = QStringLiteral("ADMIN");
        if (!consola.arrancar(arranque, error))
            return false;
        puesto(3)->estado_puesto = puesto(3)->estado_guardado = USOLIBRE;
        puesto(4)->estado_puesto = puesto(4)->estado_guardado = OCUPADO;
        puesto(4)->cuenta_sesion = QStringLiteral("OTRA");
        sala.agregar_cuenta_activa(QStringLiteral("OTRA"));
        sala.agregar_cuenta_activa(QStringLiteral("ENUSO"));
        puesto(5)->estado_guardado = PREPAGO;
        puesto(5)->segundos_concedidos = 600;
        return true;
    }

    TTareaCliente *puesto(int n) { return sala.lista_puestos.buscar(n); }

    FakeAgent *agente(int n)
    {
        auto &a = agentes[n];
        if (!a) {
            a = std::make_unique<FakeAgent>(FakeAgent::address(n));
            if (!a->connectTo(servidor.puerto()))
                return nullptr;
        }
        return a.get();
    }

    // Station n sends carga; one supervision tick passes; the station's next text is sent at once,
    // and is returned as the station received it (empty on a failure).
    QByteArray responder(int n, const QByteArray &carga)
    {
        FakeAgent *a = agente(n);
        QSignalSpy leidos(&servidor, &TServidorPuestos::mensajeLeido);
        if (!a || !a->sendPayload(carga) || !leidos.wait(5000))
            return {};
        supervision.TimerPuestosTimer();
        TTareaCliente *p = puesto(n);
        const int antes = int(a->texts().size());
        servidor.enviar_ahora(p);
        if (!a->waitForTexts(antes + 1))
            return {};
        return a->texts().at(antes);
    }

    QString pass_guardada(const QString &cuenta)
    {
        return datos.db().scalar(QStringLiteral("SELECT Pass FROM cuentas WHERE Login = ?"), {cuenta}).toString();
    }

    bool intropass(const QString &cuenta)
    {
        return datos.db().scalar(QStringLiteral("SELECT Intropass FROM cuentas WHERE Login = ?"), {cuenta}).toBool();
    }
};

// What every login test shares: a fresh room, database and fake agents for each test.
class PruebaLoginEnRed : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<LoginEnRed> red;

private slots:
    void init()
    {
        red = std::make_unique<LoginEnRed>();
        QString error;
        QVERIFY2(red->preparar(&error), qPrintable(error));
    }
    void cleanup() { red.reset(); }
};
