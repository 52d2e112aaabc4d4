// Crash test: the console's station side runs in a child process under a load of station
// agents that log accounts in, use them and end them (now and then going into administrator
// mode right after), while the operator opens, closes and deactivates stations; the child is killed with SIGKILL at random moments and started again,
// many times. Afterwards:
//  - no use is charged twice and none that lasted past a save is left uncharged; every time
//    credit equals its starting value less what its journal charged, movement by movement;
//  - after each restart a use goes on with at most the 60 seconds since the last save lost;
//  - PRAGMA integrity_check answers "ok" after every kill and the activity logs read back.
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
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kPuestos = 8;
constexpr int kCuentasPorMuerte = 50;   // more than the agents ever log in between two kills
constexpr int kGuardado = 60;      // seconds between two saves of the stations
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
    // The account of a use the agent saw end: until the console has charged it, a kill takes
    // the use back to its last save, so it counts as a restart of that account too.
    QString terminada;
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
                p.terminada = p.cuenta;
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
        if (p.reiniciado && p.cuenta == login && transcurrido < p.transcurrido - kGuardado - 1)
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
            else if (!p.terminada.isEmpty())
                ++cuentas[size_t(porLogin[p.terminada])].reinicios;
            p.terminada.clear();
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
            // A use seen past a save was stored, so its end is charged.
            const int debido = c.maxTranscurrido - (kGuardado + 1) * c.reinicios - kHolgura;
            if (c.maxTranscurrido > kGuardado + kHolgura && (movimientos == 0 || cobrado < debido))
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

private slots:
    void killedAtRandomMomentsTheConsoleNeverLosesOrDoublesACharge()
    {
        const quint32 semilla = qEnvironmentVariableIsSet("MV_SEMILLA")
                                    ? quint32(qEnvironmentVariableIntValue("MV_SEMILLA"))
                                    : QRandomGenerator::global()->generate();
        qInfo("MV_SEMILLA=%u", semilla);
        azar.seed(semilla);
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
