// A disk that fills up while a use ends: the console's station side runs in a child process
// with its database on a small file system of its own. A user logs in at a station, the use
// is stored by the save, the user leaves, and the disk fills just before one statement of the
// end of that use, each statement in turn. The disk is then freed and the child killed with
// SIGKILL (before or after the freeing) and started again. Every use is charged exactly once:
// one journal row, the credit less what it charged, the station's row free afterwards.
#include "ConsolaHija.h"
#include "DiscoLleno.h"
#include "FakeAgent.h"
#include "ProgramFolderFixture.h"

#include "Database.h"
#include "TextosConsola.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include <functional>
#include <memory>

namespace {

constexpr int kPuesto = 5;
constexpr int kCredito = 3600;
constexpr int kSentenciasMax = 16;   // an end of use has fewer statements than this

bool en_ci()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

} // namespace

class TestDiscoLleno : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFolderFixture> folder;
    std::unique_ptr<Montaje> disco;
    Database db;               // the test's own connection, for what the rows say
    quint16 puerto = 0;
    QString relleno;
    std::unique_ptr<FakeAgent> agente;
    QString cuenta;            // the account of this round
    QStringList errores;

    QVariant valor(const QString &sql, const QVariantList &params = {})
    {
        return db.scalar(sql, params);
    }

    QString cuenta_en_puesto()
    {
        return valor(QStringLiteral("SELECT cuenta FROM puestos WHERE npuesto = ?"), {kPuesto}).toString();
    }

    int movimientos()
    {
        return valor(QStringLiteral("SELECT count(*) FROM movcuentas WHERE CUENTA = ?"), {cuenta}).toInt();
    }

    bool esperar(const std::function<bool()> &hecho, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!hecho()) {
            if (t.elapsed() > ms)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    // The agent logs cuenta in when it sees its station free (if iniciar) and leaves at once
    // when it sees a use of it (if dejar).
    void conectar(bool iniciar, const bool &dejar)
    {
        agente = std::make_unique<FakeAgent>(FakeAgent::address(kPuesto));
        QVERIFY(agente->connectTo(puerto));
        connect(agente.get(), &FakeAgent::textReceived, this, [this, iniciar, &dejar](const QByteArray &t) {
            if (t.startsWith("PING\tLIBRE") && iniciar && cuenta_en_puesto().isEmpty() && movimientos() == 0)
                agente->sendPayload("CLI\t" + cuenta.toLatin1() + "\tclave");
            else if ((t.startsWith("PING\tPREPAGO") || t.startsWith("PING\tOCUPADO")) && dejar)
                agente->sendPayload("CLINO\t");
        });
        QVERIFY(agente->sendPayload("HOLA\t"));
    }

    void arrancar(QProcess &consola, int llenarEn)
    {
        QStringList args{QStringLiteral("--puerto"), QString::number(puerto), QStringLiteral("--tick-ms"),
                         QStringLiteral("10"), QStringLiteral("--ping-ms"), QStringLiteral("30")};
        if (llenarEn >= 0)
            args << QStringLiteral("--llenar-en") << QString::number(llenarEn) << QStringLiteral("--relleno")
                 << relleno;
        QByteArray error;
        QVERIFY2(arrancar_consola_hija(consola, args, &error), error.constData());
    }

    void matar(QProcess &consola)
    {
        agente.reset();
        consola.kill();
        QVERIFY(consola.waitForFinished(10000));
        for (const QByteArray &linea : consola.readAllStandardError().split('\n')) {
            if (!linea.isEmpty())
                errores << QString::fromUtf8(linea);
        }
        QCOMPARE(valor(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // One round: the end of the use of cuenta meets a full disk at statement en. Returns
    // whether the disk was filled (false once en lies beyond the end's last statement).
    bool ronda(int en, bool matarLleno, bool *lleno)
    {
        *lleno = false;
        QProcess consola;
        arrancar(consola, en);
        bool dejar = false;
        conectar(true, dejar);
        if (QTest::currentTestFailed())
            return false;
        // The use begins and a save stores it.
        if (!esperar([&] { return cuenta_en_puesto() == cuenta; })) {
            qWarning("the use of %s was never stored", qPrintable(cuenta));
            return false;
        }
        dejar = true;
        // The end: either the disk fills on its way, or it is written whole.
        esperar([&] {
            consola.waitForReadyRead(5);
            *lleno = consola.readAllStandardOutput().contains("LLENO") || *lleno;
            return *lleno || cuenta_en_puesto().isEmpty();
        });
        if (*lleno)
            QTest::qWait(100);   // a few ticks try the end again on the full disk
        if (matarLleno)
            matar(consola);
        QFile::remove(relleno);
        if (!matarLleno)
            matar(consola);

        // Started again on a disk with room: the use ends, once.
        bool siempre = true;
        arrancar(consola, -1);
        conectar(false, siempre);
        const bool terminado = esperar([&] { return cuenta_en_puesto().isEmpty() && movimientos() > 0; });
        QTest::qWait(200);
        matar(consola);
        if (!terminado)
            qWarning("the use of %s never ended after the restart", qPrintable(cuenta));
        return true;
    }

private slots:
    void initTestCase()
    {
        folder = std::make_unique<ProgramFolderFixture>();
        disco = std::make_unique<Montaje>();
        if (!disco->tmpfs(folder->databaseFolder(), "size=1m,mode=0700")) {
            if (en_ci())
                QFAIL(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + disco->error()));
            QSKIP("cannot mount a small file system here (not root)");
        }
        const QString fichero = folder->makeDatabase();
        relleno = folder->databaseFolder() + QStringLiteral("/relleno");
        QCOMPARE(db.open(fichero, QString()), Database::OpenResult::Ok);
        QVERIFY(db.exec(QStringLiteral("UPDATE opciones SET ping = 1, cad_cue = 2")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO puestos (npuesto, ip) VALUES (?, ?)"),
                        {kPuesto, FakeAgent::address(kPuesto).toString()}));
        QTcpServer libre;
        QVERIFY(libre.listen(QHostAddress::LocalHost, 0));
        puerto = libre.serverPort();
    }

    void cleanupTestCase()
    {
        db.close();
        disco.reset();
        folder.reset();
    }

    void everyUseIsChargedOnceWhateverStatementMeetsTheFullDisk()
    {
        int llenos = 0;
        int rondas = 0;
        bool mas = true;
        for (int en = 0; mas && en < kSentenciasMax; ++en) {
            for (const bool matarLleno : {true, false}) {
                cuenta = QStringLiteral("c%1%2").arg(en, 2, 10, QLatin1Char('0')).arg(matarLleno ? 'k' : 'f');
                QVERIFY(db.exec(QStringLiteral("INSERT INTO cuentas (Login, Pass, Tipo, BonoTiempo) "
                                               "VALUES (?, 'CLAVE', '2', ?)"), {cuenta, kCredito}));
                bool lleno = false;
                const bool hecha = ronda(en, matarLleno, &lleno);
                if (QTest::currentTestFailed())
                    return;
                QVERIFY2(hecha, qPrintable(cuenta));
                ++rondas;
                llenos += lleno;
                mas = mas && lleno;
                const QString donde = QStringLiteral("%1 (full disk at statement %2, killed %3 freeing it)")
                                          .arg(cuenta).arg(en).arg(matarLleno ? QStringLiteral("before") : QStringLiteral("after"));
                QVERIFY2(movimientos() == 1, qPrintable(donde + QStringLiteral(": %1 charges").arg(movimientos())));
                const int cobrado = valor(QStringLiteral("SELECT SALDOTI_MOV_BONO FROM movcuentas WHERE CUENTA = ?"),
                                          {cuenta}).toInt();
                QVERIFY2(cobrado >= 0, qPrintable(donde));
                QCOMPARE(valor(QStringLiteral("SELECT BonoTiempo FROM cuentas WHERE Login = ?"), {cuenta}).toInt(),
                         kCredito - cobrado);
                QVERIFY2(cuenta_en_puesto().isEmpty(), qPrintable(donde));
            }
        }
        qInfo("%d rounds, the disk filled in %d of them", rondas, llenos);
        QVERIFY2(!mas, "the end of a use never got past the full disk");
        QVERIFY2(llenos >= 6, "too few ends of a use met the full disk");
        // The full disk was seen and told.
        QVERIFY2(errores.join(QLatin1Char('\n')).contains(texto_datos("DiscoLleno")), qPrintable(errores.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestDiscoLleno)
#include "test_disco_lleno.moc"
