// Crash test: the console's station side runs in a child process under a load of station
// agents that log accounts in, use them and end them (now and then going into administrator
// mode right after), while the operator opens, closes and deactivates stations; the child is killed with SIGKILL at random moments and started again,
// many times. Afterwards:
//  - no use is charged twice and none that was seen running is left uncharged; every time
//    credit equals its starting value less what its journal charged, movement by movement;
//  - after each restart a use goes on with at most the second since the last tick lost;
//  - a station that was told it is free is never sent that use again;
//  - PRAGMA integrity_check answers "ok" after every kill and the activity logs read back.
// Beside it, the same promises one by one: a restart counts each running use up to the last
// tick, stations told free stay free, and a sale of time or copies to an account in use
// survives a kill with the balance and the journal in step.
//
// MV_CAIDAS sets the number of kills (20 by default; a long run by hand: MV_CAIDAS=500).
// MV_SEMILLA repeats a run with the seed that a failed run printed.
#include "ConsolaHija.h"
#include "FakeAgent.h"
#include "ProgramFolderFixture.h"

#include "DayNumber.h"
#include "URegistroActividad.h"
#include "Ufichpass.h"
#include "Umdatos.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kPuestos = 8;
constexpr int kCuentasPorMuerte = 50;   // more than the agents ever log in between two kills
constexpr int kPerdidos = 1;       // console seconds a kill may take from a running use
constexpr int kHolgura = 10;       // console seconds a message or a send may lag behind
const QString kClave = QStringLiteral("clave de la sala");

// An account as the test knows it; each is logged in once at most.
struct Cuenta {
    QString login;
    QString pass;
    bool prepago = true;      // type "2": prepaid from its credit; else type "0", counted
    int credito = 0;          // BonoTiempo at the start
    int maxTranscurrido = -1; // the longest use seen in a PING, console seconds (-1: never seen)
    int reinicios = 0;        // kills while the account was on a station
    QStringList visto;        // per run and station: the first and the last time used seen
};

// One station as its agent sees it.
struct Puesto {
    int numero = 0;
    std::unique_ptr<FakeAgent> agente;
    QString cuenta;            // the account of the last use PING, empty when none
    // The account of the last use the station was told is over (PING LIBRE): it is never
    // sent again, also after a restart.
    QString liberada;
    int transcurrido = 0;      // its time used then
    bool reiniciado = false;   // no use PING since the console was started again
    int esperandoLogin = 0;    // PINGs left to wait for the answer to a CLI
    QString loginEnviado;      // the account of that CLI
    int finTras = 0;           // counted use: seconds after which the agent ends it
};

int segundos(const QByteArray &hms)
{
    const QList<QByteArray> p = hms.split(':');
    return p.size() == 3 ? p[0].toInt() * 3600 + p[1].toInt() * 60 + p[2].toInt() : -1;
}

} // namespace

class TestCaidas : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFolderFixture> folder;
    std::vector<Cuenta> cuentas;
    std::map<QString, int> porLogin;
    std::array<Puesto, kPuestos> puestos;
    int siguienteCuenta = 0;
    bool vaciando = false;
    QRandomGenerator azar;
    QStringList fallos;
    QStringList erroresConsola;
    quint16 puerto = 0;
    int vuelta = 0;

    void fallo(const QString &texto)
    {
        if (fallos.size() < 50)
            fallos << texto;
    }

    void preparar(int numeroCuentas)
    {
        folder = std::make_unique<ProgramFolderFixture>();
        folder->makeDatabase(QStringLiteral("Orvel.mdb"), kClave);
        QString error;
        QVERIFY2(guardar_pass_bd(kClave, &error), qPrintable(error));
        TDatos datos;
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), kClave), Database::OpenResult::Ok);
        Database &db = datos.db();
        QVERIFY(db.exec(QStringLiteral("UPDATE opciones SET ping = 1, alarmaprepago = 60, cad_cue = 2")));
        QVERIFY(db.begin());
        for (int n = 1; n <= kPuestos; ++n) {
            QVERIFY(db.exec(QStringLiteral("INSERT INTO puestos (npuesto, ip, sinconex) VALUES (?, ?, '1')"),
                            {n, FakeAgent::address(n).toString()}));
            puestos[n - 1].numero = n;
        }
        for (int i = 0; i < numeroCuentas; ++i) {
            Cuenta c;
            c.login = QStringLiteral("c%1").arg(i, 4, 10, QLatin1Char('0'));
            c.pass = QStringLiteral("p%1").arg(i);
            c.prepago = i % 3 != 0;
            c.credito = 90 + (i * 37) % 311;
            QVERIFY(db.exec(QStringLiteral("INSERT INTO cuentas (Login, Pass, Tipo, BonoTiempo, Alta) "
                                           "VALUES (?, ?, ?, ?, ?)"),
                            {c.login, c.pass, c.prepago ? QStringLiteral("2") : QStringLiteral("0"),
                             c.credito, DayNumber::fromDate(QDate(2026, 12, 16))}));
            porLogin[c.login] = i;
            cuentas.push_back(c);
        }
        QVERIFY(db.commit());
    }

    // What an agent does with each text the console sends it.
    void recibido(Puesto &p, const QByteArray &texto)
    {
        const QList<QByteArray> f = texto.split('\t');
        if (texto.startsWith("NOCLI\t")) {
            p.esperandoLogin = 0;
            p.loginEnviado.clear();
            return;
        }
        if (f.value(0) != "PING")
            return;
        if (f.value(1) == "ADM") {
            if (vaciando || azar.bounded(8) == 0)
                p.agente->sendPayload("FINADM");
            return;
        }
        if (f.value(1) == "LIBRE") {
            if (!p.cuenta.isEmpty())
                p.liberada = p.cuenta;
            p.cuenta.clear();
            p.reiniciado = false;
            if (p.esperandoLogin > 0 && --p.esperandoLogin > 0)
                return;
            if (!vaciando && siguienteCuenta < int(cuentas.size()) && azar.bounded(4) == 0) {
                const Cuenta &c = cuentas[size_t(siguienteCuenta++)];
                p.esperandoLogin = 10;
                p.loginEnviado = c.login;
                p.finTras = 30 + int(azar.bounded(300));
                p.agente->sendPayload("CLI\t" + c.login.toLatin1() + '\t' + c.pass.toLatin1());
            }
            return;
        }
        if (f.value(1) != "PREPAGO" && f.value(1) != "OCUPADO")
            return;
        p.esperandoLogin = 0;
        const QString login = QString::fromLatin1(f.value(5));
        const int tiempo = segundos(f.value(3));
        if (login.isEmpty()) {
            // A use the operator opened: nothing to charge.
            if (vaciando || azar.bounded(100) == 0)
                p.agente->sendPayload("CLINO\t");
            p.cuenta.clear();
            p.reiniciado = false;
            return;
        }
        const auto it = porLogin.find(login);
        if (it == porLogin.end() || tiempo < 0) {
            fallo(QStringLiteral("station %1 shows an unknown use: %2").arg(p.numero).arg(QString::fromLatin1(texto)));
            return;
        }
        Cuenta &c = cuentas[size_t(it->second)];
        if (login == p.liberada)
            fallo(QStringLiteral("station %1 was told it is free of %2, then sent that use again: %3")
                      .arg(p.numero).arg(login, QString::fromLatin1(texto)));
        int transcurrido = c.prepago ? c.credito - tiempo : tiempo;
        if (login == p.loginEnviado) {
            // Until its first tick a new use shows no time yet (a prepaid one shows 0 left). The
            // sends go on while the console is busy, so that text may come more than once.
            const bool sinTiempo = c.prepago && tiempo == 0;
            if (sinTiempo)
                transcurrido = 0;
            if (transcurrido > kHolgura)
                fallo(QStringLiteral("station %1 shows a new use of %2 with %3 s already used")
                          .arg(p.numero).arg(login).arg(transcurrido));
            if (!sinTiempo)
                p.loginEnviado.clear();
        }
        if (p.reiniciado && p.cuenta == login && transcurrido < p.transcurrido - kPerdidos - 1)
            fallo(QStringLiteral("station %1 lost %2 s of the use of %3 at a restart")
                      .arg(p.numero).arg(p.transcurrido - transcurrido).arg(login));
        p.reiniciado = false;
        p.cuenta = login;
        p.transcurrido = transcurrido;
        c.maxTranscurrido = qMax(c.maxTranscurrido, transcurrido);
        const QString donde = QStringLiteral("run %1 station %2: ").arg(vuelta).arg(p.numero);
        if (c.visto.isEmpty() || !c.visto.last().startsWith(donde))
            c.visto << donde + QString::number(transcurrido);
        c.visto.last() = c.visto.last().section(QLatin1Char(' '), 0, 4) + QStringLiteral(" to %1 s").arg(transcurrido);
        const bool terminar = vaciando || (!c.prepago && transcurrido >= p.finTras) ||
                              (c.prepago && azar.bounded(150) == 0);
        if (terminar) {
            p.agente->sendPayload("CLINO\t");
            // Now and then someone enters administrator mode right after the user left.
            if (!vaciando && azar.bounded(4) == 0)
                p.agente->sendPayload("ADM");
        }
    }

    void conectar_agentes()
    {
        for (Puesto &p : puestos) {
            p.agente = std::make_unique<FakeAgent>(FakeAgent::address(p.numero));
            QVERIFY(p.agente->connectTo(puerto));
            connect(p.agente.get(), &FakeAgent::textReceived, this,
                    [this, &p](const QByteArray &t) { recibido(p, t); });
            // Any message makes the console take the connection for the station.
            QVERIFY(p.agente->sendPayload("HOLA\t"));
        }
    }

    // Starts the console and waits until it listens.
    void arrancar(QProcess &consola, int vuelta, bool operador)
    {
        // A console second every 20 ms: a send or a message that a busy machine holds up for
        // up to 200 ms stays within kHolgura.
        QStringList args{QStringLiteral("--puerto"), QString::number(puerto), QStringLiteral("--tick-ms"),
                         QStringLiteral("20"),
                         QStringLiteral("--inicio"),
                         QDateTime(QDate(2026, 12, 16), QTime(6, 0)).addSecs(vuelta * 600).toString(Qt::ISODate),
                         QStringLiteral("--semilla"), QString::number(azar.generate())};
        if (operador)
            args << QStringLiteral("--operador");
        QByteArray error;
        QVERIFY2(arrancar_consola_hija(consola, args, &error), error.constData());
    }

    void matar(QProcess &consola)
    {
        consola.kill();
        QVERIFY(consola.waitForFinished(10000));
        for (const QByteArray &linea : consola.readAllStandardError().split('\n')) {
            if (!linea.isEmpty())
                erroresConsola << QString::fromUtf8(linea);
        }
        for (Puesto &p : puestos) {
            p.agente.reset();
            p.esperandoLogin = 0;
            p.loginEnviado.clear();
            p.reiniciado = true;
            if (!p.cuenta.isEmpty())
                ++cuentas[size_t(porLogin[p.cuenta])].reinicios;
        }
        comprobar_integridad();
    }

    void comprobar_integridad()
    {
        TDatos datos;
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), kClave), Database::OpenResult::Ok);
        QCOMPARE(datos.db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    bool todos_libres(int veces)
    {
        for (const Puesto &p : puestos) {
            const QList<QByteArray> t = p.agente->texts();
            if (t.size() < veces)
                return false;
            for (int i = int(t.size()) - veces; i < t.size(); ++i) {
                if (t.at(i) != "PING\tLIBRE\t")
                    return false;
            }
        }
        return true;
    }

    // The journal against what the agents saw.
    void comprobar_cargos()
    {
        TDatos datos;
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), kClave), Database::OpenResult::Ok);
        int usosCobrados = 0;
        for (const Cuenta &c : cuentas) {
            Statement q = datos.db().query(QStringLiteral(
                "SELECT SALDOTI_ANT_BONO, SALDOTI_MOV_BONO, SALDOTI_FIN_BONO FROM movcuentas "
                "WHERE CUENTA = ? AND TIPOMOV = 0 ORDER BY ID"), {c.login});
            int cobrado = 0;
            int movimientos = 0;
            int saldo = c.credito;
            while (q.next()) {
                ++movimientos;
                cobrado += int(q.intValue(1));
                if (c.prepago && (q.intValue(0) != saldo || q.intValue(2) != saldo - q.intValue(1)))
                    fallo(QStringLiteral("%1: movement %2 does not follow the balance %3")
                              .arg(c.login).arg(movimientos).arg(saldo));
                saldo -= int(q.intValue(1));
            }
            QVERIFY2(q.ok(), qPrintable(q.error()));
            const qsizetype fallosAntes = fallos.size();
            usosCobrados += movimientos > 0;
            if (c.prepago) {
                const int credito = datos.db().scalar(
                    QStringLiteral("SELECT BonoTiempo FROM cuentas WHERE Login = ?"), {c.login}).toInt();
                if (credito != c.credito - cobrado)
                    fallo(QStringLiteral("%1: credit %2, journal says %3").arg(c.login).arg(credito).arg(c.credito - cobrado));
                if (cobrado > c.credito)
                    fallo(QStringLiteral("%1: charged %2 s of a use of %3 s").arg(c.login).arg(cobrado).arg(c.credito));
            } else if (cobrado > qMax(0, c.maxTranscurrido) + kHolgura) {
                fallo(QStringLiteral("%1: charged %2 s, seen using %3 s").arg(c.login).arg(cobrado).arg(c.maxTranscurrido));
            }
            // A use seen running was stored by the tick that took it up, so its end is charged.
            const int debido = c.maxTranscurrido - (kPerdidos + 1) * c.reinicios - kHolgura;
            if (c.maxTranscurrido > kPerdidos + kHolgura && (movimientos == 0 || cobrado < debido))
                fallo(QStringLiteral("%1: seen using %2 s over %3 restarts, charged %4 s (%5)")
                          .arg(c.login).arg(c.maxTranscurrido).arg(c.reinicios).arg(cobrado)
                          .arg(c.visto.join(QStringLiteral("; "))));
            if (fallos.size() > fallosAntes)
                fallos << QStringLiteral("%1 in the activity log:\n%2").arg(c.login, lineas_de(c.login));
        }
        qInfo("%d accounts charged", usosCobrados);
        QVERIFY2(usosCobrados >= 10, "too few uses to prove anything");
    }

    // The activity-log lines of one account, for a failure's message.
    QString lineas_de(const QString &login) const
    {
        QStringList suyas;
        const QDir carpeta(folder->databaseFolder());
        for (const QString &f : carpeta.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
            QStringList lineas;
            if (!RegistroActividad::leer_registro(carpeta.filePath(f), &lineas))
                continue;
            for (const QString &l : std::as_const(lineas)) {
                if (l.split(QLatin1Char('\t')).contains(login))
                    suyas << l;
            }
        }
        return suyas.join(QLatin1Char('\n'));
    }

    void comprobar_registros()
    {
        const QStringList logs = QDir(folder->databaseFolder()).entryList({QStringLiteral("*.log")});
        QVERIFY(!logs.isEmpty());
        for (const QString &f : logs) {
            QStringList lineas;
            QString error;
            QVERIFY2(RegistroActividad::leer_registro(folder->databaseFolder() + QLatin1Char('/') + f,
                                                      &lineas, &error), qPrintable(error));
        }
    }

    // The tests one by one: agents that only collect what they are sent.
    std::array<std::unique_ptr<FakeAgent>, kPuestos> sueltos;

    void preparar_sala(const QStringList &cuentasSala, const char *tipo)
    {
        cuentas.clear();
        porLogin.clear();
        erroresConsola.clear();
        folder.reset();   // a program folder's end clears what the next one set
        preparar(0);
        TDatos datos;
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), kClave), Database::OpenResult::Ok);
        for (const QString &login : cuentasSala) {
            QVERIFY(datos.db().exec(QStringLiteral("INSERT INTO cuentas (Login, Pass, Tipo, BonoTiempo, Alta) "
                                                   "VALUES (?, 'x', ?, 600, ?)"),
                                    {login, QLatin1String(tipo), DayNumber::fromDate(QDate(2026, 12, 16))}));
        }
        QTcpServer libre;
        QVERIFY(libre.listen(QHostAddress::LocalHost, 0));
        puerto = libre.serverPort();
    }

    void arrancar_con(QProcess &consola, int tickMs, int vez, const QStringList &mas = {})
    {
        const QStringList args = QStringList{QStringLiteral("--puerto"), QString::number(puerto),
                                             QStringLiteral("--tick-ms"), QString::number(tickMs),
                                             QStringLiteral("--inicio"),
                                             QDateTime(QDate(2026, 12, 16), QTime(6, 0)).addSecs(vez * 3600).toString(Qt::ISODate)}
                                 + mas;
        QByteArray error;
        QVERIFY2(arrancar_consola_hija(consola, args, &error), error.constData());
        for (int i = 0; i < kPuestos; ++i) {
            sueltos[size_t(i)] = std::make_unique<FakeAgent>(FakeAgent::address(i + 1));
            QVERIFY(sueltos[size_t(i)]->connectTo(puerto));
            QVERIFY(sueltos[size_t(i)]->sendPayload("HOLA\t"));
        }
        // A message sent before the first text could reach the console in one read with HOLA.
        for (auto &a : sueltos)
            QVERIFY(a->waitForTexts(1, 10000));
    }

    void matar_sueltos(QProcess &consola)
    {
        consola.kill();
        QVERIFY(consola.waitForFinished(10000));
        for (const QByteArray &linea : consola.readAllStandardError().split('\n')) {
            if (!linea.isEmpty())
                erroresConsola << QString::fromUtf8(linea);
        }
        for (auto &a : sueltos)
            a.reset();
        comprobar_integridad();
    }

    // Station i's texts from desde on: the first that cumple accepts, or empty after ms.
    QByteArray esperar_texto(int i, qsizetype desde, const std::function<bool(const QList<QByteArray> &)> &cumple,
                             int ms = 15000)
    {
        FakeAgent &a = *sueltos[size_t(i)];
        QElapsedTimer t;
        t.start();
        do {
            const QList<QByteArray> textos = a.texts();
            for (qsizetype k = desde; k < textos.size(); ++k) {
                if (cumple(textos.at(k).split('\t')))
                    return textos.at(k);
            }
            a.waitForTexts(int(textos.size()) + 1, 50);
        } while (t.elapsed() < ms);
        return {};
    }

    static bool es_uso(const QList<QByteArray> &f, const QString &login)
    {
        return f.value(0) == "PING" && (f.value(1) == "OCUPADO" || f.value(1) == "PREPAGO")
               && QString::fromLatin1(f.value(5)) == login;
    }

    static QString cuenta_de(int i) { return QStringLiteral("u%1").arg(i + 1); }

    int cobrado(const QString &login, int tipomov = 0)
    {
        TDatos datos;
        if (datos.conectar(QStringLiteral("Orvel.mdb"), kClave) != Database::OpenResult::Ok)
            return -1;
        return datos.db().scalar(QStringLiteral("SELECT coalesce(sum(SALDOTI_MOV_BONO), 0) FROM movcuentas "
                                                "WHERE CUENTA = ? AND TIPOMOV = ?"), {login, tipomov}).toInt();
    }

private slots:
    // Every station's use runs a while, the console is killed: after the restart each use goes
    // on from the last tick before the kill, and its end charges that time and what came after.
    void aRestartCountsEachRunningUseUpToTheLastTick()
    {
        QStringList logins;
        for (int i = 0; i < kPuestos; ++i)
            logins << cuenta_de(i);
        preparar_sala(logins, "0");
        QProcess consola;
        arrancar_con(consola, 20, 0);
        for (int i = 0; i < kPuestos; ++i)
            QVERIFY(sueltos[size_t(i)]->sendPayload("CLI\t" + cuenta_de(i).toLatin1() + "\tx"));
        std::array<int, kPuestos> visto{};
        for (int i = 0; i < kPuestos; ++i) {
            const QByteArray t = esperar_texto(i, 0, [&](const QList<QByteArray> &f) {
                return es_uso(f, cuenta_de(i)) && segundos(f.value(3)) >= 90;
            });
            QVERIFY2(!t.isEmpty(), qPrintable(cuenta_de(i)));
        }
        for (int i = 0; i < kPuestos; ++i) {
            for (const QByteArray &t : sueltos[size_t(i)]->texts()) {
                const QList<QByteArray> f = t.split('\t');
                if (es_uso(f, cuenta_de(i)))
                    visto[size_t(i)] = qMax(visto[size_t(i)], segundos(f.value(3)));
            }
        }
        matar_sueltos(consola);

        arrancar_con(consola, 20, 1);
        std::array<int, kPuestos> final{};
        for (int i = 0; i < kPuestos; ++i) {
            const QByteArray t = esperar_texto(i, 0, [&](const QList<QByteArray> &f) { return es_uso(f, cuenta_de(i)); });
            const int tras = segundos(t.split('\t').value(3));
            QVERIFY2(tras >= visto[size_t(i)] && tras <= visto[size_t(i)] + kHolgura,
                     qPrintable(QStringLiteral("%1: seen at %2 s before the kill, goes on from %3 s")
                                    .arg(cuenta_de(i)).arg(visto[size_t(i)]).arg(tras)));
        }
        for (int i = 0; i < kPuestos; ++i) {
            const qsizetype desde = sueltos[size_t(i)]->texts().size();
            for (const QByteArray &t : sueltos[size_t(i)]->texts()) {
                const QList<QByteArray> f = t.split('\t');
                if (es_uso(f, cuenta_de(i)))
                    final[size_t(i)] = qMax(final[size_t(i)], segundos(f.value(3)));
            }
            QVERIFY(sueltos[size_t(i)]->sendPayload("CLINO\t"));
            QVERIFY(!esperar_texto(i, desde, [](const QList<QByteArray> &f) { return f.value(1) == "LIBRE"; }).isEmpty());
        }
        matar_sueltos(consola);
        for (int i = 0; i < kPuestos; ++i) {
            const int c = cobrado(cuenta_de(i));
            QVERIFY2(c >= final[size_t(i)] && c <= final[size_t(i)] + kHolgura,
                     qPrintable(QStringLiteral("%1: seen using %2 s, charged %3 s").arg(cuenta_de(i)).arg(final[size_t(i)]).arg(c)));
        }
        QVERIFY2(erroresConsola.isEmpty(), qPrintable(erroresConsola.join(QLatin1Char('\n'))));
    }

    // Every user leaves and the console is killed as soon as every station has been told it is
    // free, well before the next tick: after the restart no station is sent its use again.
    void stationsToldFreeAreNeverSentTheirUseAgain()
    {
        QStringList logins;
        for (int i = 0; i < kPuestos; ++i)
            logins << cuenta_de(i);
        preparar_sala(logins, "0");
        QProcess consola;
        // A console second every 1.5 s: the kill comes long before the tick after the logouts.
        arrancar_con(consola, 1500, 0);
        for (int i = 0; i < kPuestos; ++i)
            QVERIFY(sueltos[size_t(i)]->sendPayload("CLI\t" + cuenta_de(i).toLatin1() + "\tx"));
        // Taken up and counted by a tick, so stored as in use.
        for (int i = 0; i < kPuestos; ++i) {
            QVERIFY(!esperar_texto(i, 0, [&](const QList<QByteArray> &f) {
                         return es_uso(f, cuenta_de(i)) && segundos(f.value(3)) >= 1;
                     }).isEmpty());
        }
        std::array<qsizetype, kPuestos> desde{};
        for (int i = 0; i < kPuestos; ++i) {
            desde[size_t(i)] = sueltos[size_t(i)]->texts().size();
            QVERIFY(sueltos[size_t(i)]->sendPayload("CLINO\t"));
        }
        for (int i = 0; i < kPuestos; ++i) {
            QVERIFY(!esperar_texto(i, desde[size_t(i)], [](const QList<QByteArray> &f) {
                         return f.value(0) == "PING" && f.value(1) == "LIBRE";
                     }).isEmpty());
        }
        matar_sueltos(consola);

        arrancar_con(consola, 1500, 1);
        QTest::qWait(2000);
        for (int i = 0; i < kPuestos; ++i) {
            const QList<QByteArray> textos = sueltos[size_t(i)]->texts();
            for (const QByteArray &t : textos)
                QVERIFY2(!es_uso(t.split('\t'), cuenta_de(i)), t.constData());
            QVERIFY2(textos.contains("PING\tLIBRE\t"), qPrintable(cuenta_de(i)));
        }
        matar_sueltos(consola);
        QVERIFY2(erroresConsola.isEmpty(), qPrintable(erroresConsola.join(QLatin1Char('\n'))));
    }

    // An hour sold to ANA while she uses 600 s of credit, a kill at once; ten copies sold, a
    // kill at once; a job of 12 copies charged, a kill at once; then a job of 2 copies and the
    // end of her use: the balances are what was sold less what was used, and each journal
    // chains, every row starting from the last.
    void aSaleToAnAccountInUseSurvivesAKill()
    {
        preparar_sala({QStringLiteral("ANA")}, "2");
        {
            TDatos datos;
            QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), kClave), Database::OpenResult::Ok);
            QVERIFY(datos.db().exec(QStringLiteral("UPDATE cuentas SET BonoCopias_act = 1, BonoCopias = 5, PausarCopias = 0")));
            QVERIFY(datos.db().exec(QStringLiteral("UPDATE opciones SET Activar_Monitor = 1")));
            QVERIFY(datos.db().exec(QStringLiteral("INSERT INTO impresoras (Nom) VALUES ('HP')")));
        }
        const QStringList mas{QStringLiteral("--monitor"), QStringLiteral("--ordenes")};
        const QString ana = QStringLiteral("ANA");
        auto vender = [&](QProcess &consola, const QByteArray &orden) {
            consola.write(orden + '\n');
            QElapsedTimer t;
            t.start();
            while (!consola.canReadLine() && t.elapsed() < 10000)
                consola.waitForReadyRead(50);
            return consola.readLine().trimmed();
        };
        TDatos lector;
        QCOMPARE(lector.conectar(QStringLiteral("Orvel.mdb"), kClave), Database::OpenResult::Ok);
        auto copias = [&lector] {
            return lector.db().scalar(QStringLiteral("SELECT BonoCopias FROM cuentas")).toInt();
        };
        auto restante = [&](int desde) {
            const QByteArray t = esperar_texto(0, desde, [&](const QList<QByteArray> &f) { return es_uso(f, ana); });
            return t.isEmpty() ? -1 : segundos(t.split('\t').value(3));
        };
        QProcess consola;
        arrancar_con(consola, 20, 0, mas);
        QVERIFY(sueltos[0]->sendPayload("CLI\tANA\tx"));
        QVERIFY(!esperar_texto(0, 0, [&](const QList<QByteArray> &f) {
                     return es_uso(f, ana) && segundos(f.value(3)) > 0 && segundos(f.value(3)) <= 570;
                 }).isEmpty());
        QCOMPARE(vender(consola, "TIEMPO ANA 60"), QByteArray("VENDIDO 4200"));
        matar_sueltos(consola);

        arrancar_con(consola, 20, 1, mas);
        const int tras = restante(0);
        QVERIFY2(tras > 3600 && tras <= 4200 - 30, qPrintable(QStringLiteral("%1 s left after the sale").arg(tras)));
        QCOMPARE(vender(consola, "COPIAS ANA 10"), QByteArray("VENDIDO 15"));
        matar_sueltos(consola);

        arrancar_con(consola, 20, 2, mas);
        QVERIFY(restante(0) > 3600);
        QVERIFY(sueltos[0]->sendPayload("IMPPAU\tHP\t7\tdoc\t1\t12"));
        QVERIFY2(!esperar_texto(0, 0, [](const QList<QByteArray> &f) {
                      return f.value(0) == "IMPCON" && f.value(1) == "2" && f.value(3) == "7";
                  }).isEmpty(), "the job of 12 copies was not released");
        QVERIFY(sueltos[0]->sendPayload("IMPCON\t2\tHP\t7\t1"));
        QTRY_COMPARE_WITH_TIMEOUT(copias(), 3, 10000);
        matar_sueltos(consola);

        // The print charge left the use 3 copies: a job of 2 is released and charged from them.
        arrancar_con(consola, 20, 3, mas);
        QVERIFY(restante(0) > 3600);
        QVERIFY(sueltos[0]->sendPayload("IMPPAU\tHP\t8\tdoc\t1\t2"));
        QVERIFY(!esperar_texto(0, 0, [](const QList<QByteArray> &f) {
                     return f.value(0) == "IMPCON" && f.value(1) == "2" && f.value(3) == "8";
                 }).isEmpty());
        QVERIFY(sueltos[0]->sendPayload("IMPCON\t2\tHP\t8\t1"));
        QTRY_COMPARE_WITH_TIMEOUT(copias(), 1, 10000);
        const qsizetype desde = sueltos[0]->texts().size();
        QVERIFY(sueltos[0]->sendPayload("CLINO\t"));
        QVERIFY(!esperar_texto(0, desde, [](const QList<QByteArray> &f) { return f.value(1) == "LIBRE"; }).isEmpty());
        // The time left that the station was last shown before it was told it is free.
        int ultimo = -1;
        for (const QByteArray &t : sueltos[0]->texts()) {
            const QList<QByteArray> f = t.split('\t');
            if (f.value(1) == "LIBRE" && ultimo >= 0)
                break;
            if (es_uso(f, ana))
                ultimo = segundos(f.value(3));
        }
        matar_sueltos(consola);

        TDatos datos;
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), kClave), Database::OpenResult::Ok);
        const int usado = cobrado(ana);
        QVERIFY2(usado >= 4200 - ultimo && usado <= 4200 - ultimo + kHolgura,
                 qPrintable(QStringLiteral("used %1 s, last seen %2 s left").arg(usado).arg(ultimo)));
        QCOMPARE(datos.db().scalar(QStringLiteral("SELECT BonoTiempo FROM cuentas")).toInt(), 4200 - usado);
        QCOMPARE(datos.db().scalar(QStringLiteral("SELECT BonoCopias FROM cuentas")).toInt(), 1);
        for (int tipomov : {0, 1}) {
            Statement q = datos.db().query(QStringLiteral(
                "SELECT SALDOTI_ANT_BONO, SALDOTI_FIN_BONO FROM movcuentas WHERE TIPOMOV = ? ORDER BY ID"), {tipomov});
            QList<QPair<int, int>> filas;
            while (q.next())
                filas.append({int(q.intValue(0)), int(q.intValue(1))});
            QVERIFY(filas.size() >= 2);
            QCOMPARE(filas.first().first, tipomov == 0 ? 600 : 5);
            for (qsizetype k = 1; k < filas.size(); ++k)
                QCOMPARE(filas.at(k).first, filas.at(k - 1).second);
            QCOMPARE(filas.last().second, tipomov == 0 ? 4200 - usado : 1);
        }
        QVERIFY2(erroresConsola.isEmpty(), qPrintable(erroresConsola.join(QLatin1Char('\n'))));
    }

    void killedAtRandomMomentsTheConsoleNeverLosesOrDoublesACharge()
    {
        const quint32 semilla = qEnvironmentVariableIsSet("MV_SEMILLA")
                                    ? quint32(qEnvironmentVariableIntValue("MV_SEMILLA"))
                                    : QRandomGenerator::global()->generate();
        qInfo("MV_SEMILLA=%u", semilla);
        azar.seed(semilla);
        cuentas.clear();
        porLogin.clear();
        erroresConsola.clear();
        folder.reset();
        const int muertes = qEnvironmentVariableIsSet("MV_CAIDAS") ? qEnvironmentVariableIntValue("MV_CAIDAS") : 20;
        preparar(kCuentasPorMuerte * (muertes + 1));
        {
            QTcpServer libre;
            QVERIFY(libre.listen(QHostAddress::LocalHost, 0));
            puerto = libre.serverPort();
        }
        QProcess consola;
        consola.setProcessChannelMode(QProcess::SeparateChannels);
        for (vuelta = 0; vuelta < muertes; ++vuelta) {
            arrancar(consola, vuelta, true);
            conectar_agentes();
            QTest::qWait(800 + int(azar.bounded(3200)));
            matar(consola);
        }
        // The last run: no new logins, every use ended, then one last kill.
        vaciando = true;
        arrancar(consola, vuelta, false);
        conectar_agentes();
        QElapsedTimer t;
        t.start();
        while (!todos_libres(6) && t.elapsed() < 60000)
            QTest::qWait(50);
        QVERIFY2(todos_libres(6), "the stations did not all come free");
        matar(consola);

        comprobar_cargos();
        comprobar_registros();
        QVERIFY2(erroresConsola.isEmpty(), qPrintable(erroresConsola.join(QLatin1Char('\n'))));
        QVERIFY2(fallos.isEmpty(), qPrintable(fallos.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char **argv)
{
    // A long run by hand outlasts Qt Test's limit of five minutes per test function.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    QCoreApplication app(argc, argv);
    TestCaidas test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_caidas.moc"
