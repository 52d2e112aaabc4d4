// A flood on the station port of the console's station side: 21,000 connections from one
// station's own address, each naming the station, and 21,000 from addresses no station has,
// while 20 stations run. The flood ends without a freeze, the stations keep their sends on
// their period, a login during the flood gets its answer, the connections go back to one per
// station, and the memory comes back. A flood of chat from one station leaves the memory flat.
#include "SalaEnRed.h"

#include "ColaMensajes.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <unistd.h>

namespace {

constexpr int kPuestos = 20;
constexpr int kVictima = 5;
constexpr int kLogin = 7;
constexpr qint32 kPeriodo = 100;

qint64 rss_mb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> campos = f.readAll().split(' ');
    return campos.value(1).toLongLong() * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

} // namespace

class TestInundacion : public QObject
{
    Q_OBJECT

private slots:
    void theFloodEndsWithoutFreezeAndTheStationsKeepTheirSends()
    {
        SalaEnRed red;
        for (int n = 1; n <= kPuestos; ++n)
            QVERIFY(red.sql("INSERT INTO puestos (npuesto, ip) VALUES (?, ?)", {n, FakeAgent::address(n).toString()}));
        QVERIFY(red.sql("INSERT INTO cuentas (Login, Pass, Tipo, BonoTiempo) VALUES ('ana', 'clave', '2', 3600)"));
        QVERIFY2(red.arrancar(TConsolaSala::Arranque::local(kPeriodo)), qPrintable(red.errores.join(QLatin1Char('\n'))));
        TEnlacePuestos &enlace = red.servidor->enlace();
        for (int n = 1; n <= kPuestos; ++n) {
            FakeAgent *a = red.agente(n);
            QVERIFY(a);
            QVERIFY(a->sendPayload("HOLA\t"));
        }
        for (int n = 1; n <= kPuestos; ++n)
            QVERIFY2(red.agentes[n]->waitForTexts(3), qPrintable(QString::number(n)));
        const qint64 reposo = rss_mb();

        std::map<int, quint64> envios_antes;
        std::map<int, qsizetype> textos_antes;
        for (int n = 1; n <= kPuestos; ++n) {
            envios_antes[n] = enlace.envios(n);
            textos_antes[n] = red.agentes[n]->texts().size();
        }
        const QString puerto = QString::number(red.servidor->puerto());
        QProcess propia, ajenas;
        propia.start(QStringLiteral(INUNDADOR),
                     {puerto, QStringLiteral("21000"), FakeAgent::address(kVictima).toString(), QStringLiteral("1"),
                      QStringLiteral("%a\t%a\tMSG\t")});
        ajenas.start(QStringLiteral(INUNDADOR),
                     {puerto, QStringLiteral("21000"), QStringLiteral("127.0.3.1"), QStringLiteral("100"),
                      QStringLiteral("x\ty\tz")});
        QVERIFY(propia.waitForStarted() && ajenas.waitForStarted());
        QElapsedTimer duracion;
        duracion.start();

        // A login during the flood gets its answer from the login check.
        QVERIFY(QTest::qWaitFor([&] { return enlace.conexiones() > 2 * kPuestos; }, 10000));
        FakeAgent &login = *red.agentes[kLogin];
        QVERIFY(login.sendPayload("CLI\tana\tclave"));
        QVERIFY(!SalaEnRed::esperar(login, "PING\tPREPAGO\t", 20000).isEmpty());
        const bool respondido_durante =
            propia.state() != QProcess::NotRunning || ajenas.state() != QProcess::NotRunning;

        QVERIFY(QTest::qWaitFor([&] {
            return propia.state() == QProcess::NotRunning && ajenas.state() == QProcess::NotRunning;
        }, 120000));
        const qint64 ms = duracion.elapsed();
        qInfo("flood of %lld ms; own address: %s others: %s", ms, propia.readAllStandardOutput().trimmed().constData(),
              ajenas.readAllStandardOutput().trimmed().constData());
        QVERIFY(respondido_durante);

        // Every station was sent to all along; the ones whose connections the flood left
        // alone received it.
        for (int n = 1; n <= kPuestos; ++n) {
            QVERIFY2(enlace.envios(n) - envios_antes[n] >= quint64(ms / kPeriodo / 4), qPrintable(QString::number(n)));
            if (n == kVictima)
                continue;
            QVERIFY2(red.agentes[n]->isConnected(), qPrintable(QString::number(n)));
            QVERIFY2(red.agentes[n]->texts().size() > textos_antes[n] + ms / kPeriodo / 4, qPrintable(QString::number(n)));
        }

        // The flood's connections are gone; the station whose address was used comes back.
        red.agentes.erase(kVictima);
        FakeAgent *victima = red.agente(kVictima);
        QVERIFY(victima && victima->sendPayload("HOLA\t"));
        QVERIFY(victima->waitForTexts(3));
        QVERIFY2(QTest::qWaitFor([&] { return enlace.conexiones() <= kPuestos; }, 10000),
                 qPrintable(QString::number(enlace.conexiones())));
        (void)QTest::qWaitFor([&] { return rss_mb() <= reposo + 20; }, 60000);
        qInfo("rss idle %lld MB, after the flood %lld MB", reposo, rss_mb());
#if !defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer keeps freed memory in quarantine, so only a plain build gives it back.
        QVERIFY(rss_mb() <= reposo + 50);
#endif
        QVERIFY2(red.errores.isEmpty(), qPrintable(red.errores.join(QLatin1Char('\n'))));
    }

    // A station floods the console with chat, 10,000 texts of 4.5 KB on as many connections from
    // its own address, while the tick runs: the conversation queue keeps the latest texts, each
    // cut at 4 KB, counts the others, and the memory stays where it was.
    void aChatFloodKeepsMemoryFlat()
    {
        SalaEnRed red;
        QVERIFY(red.sql("INSERT INTO puestos (npuesto, ip) VALUES (1, '127.0.0.1')"));
        QVERIFY2(red.arrancar(TConsolaSala::Arranque::local(kPeriodo)), qPrintable(red.errores.join(QLatin1Char('\n'))));
        TColaMensajes cola;
        connect(red.supervision, &TSupervision::mensaje_recibido, &cola,
                [&](int n, const QString &t) { cola.MensajeRecibido(n, t, false); });
        connect(red.supervision, &TSupervision::mensajes_descartados, &cola,
                [&](int n, qint64 cuantos) { cola.descartar(n, cuantos, false); });
        FakeAgent *a = red.agente(1);
        QVERIFY(a && a->sendPayload("HOLA\t") && a->waitForTexts(1));
        const qint64 reposo = rss_mb();
        QSignalSpy leidos(red.servidor, &TServidorPuestos::mensajeLeido);
        constexpr int kTextos = 10000;
        QProcess chat;
        chat.start(QStringLiteral(INUNDADOR),
                   {QString::number(red.servidor->puerto()), QString::number(kTextos), QStringLiteral("127.0.0.1"),
                    QStringLiteral("1"), QStringLiteral("%a\t%a\tMSG\t") + QString(4600, QLatin1Char('x'))});
        QVERIFY(chat.waitForStarted());
        QElapsedTimer limite;
        limite.start();
        while (chat.state() != QProcess::NotRunning && limite.elapsed() < 120000) {
            QTest::qWait(50);
            red.segundos(1);
        }
        QCOMPARE(chat.state(), QProcess::NotRunning);
        // Until the console has read what was sent.
        for (qsizetype antes = -1; antes != leidos.count();) {
            antes = leidos.count();
            QTest::qWait(300);
        }
        red.segundos(1);
        (void)QTest::qWaitFor([&] { return rss_mb() <= reposo + 20; }, 30000);
        const qint64 despues = rss_mb();
        qInfo("chat flood: %lld texts read of %d sent; rss %lld MB before, %lld MB after; %s", qint64(leidos.count()),
              kTextos, reposo, despues, chat.readAllStandardOutput().trimmed().constData());
        const TConversacion *c = cola.buscar(1);
        QVERIFY(c);
        QVERIFY(leidos.count() > 2 * TColaMensajes::kMaxSinLeer);
        QCOMPARE(int(c->sin_leer.size()), TColaMensajes::kMaxSinLeer);
        QCOMPARE(c->sin_leer.size() + c->descartados, qint64(leidos.count()));
        for (const QString &t : c->sin_leer)
            QCOMPARE(int(t.size()), TColaMensajes::kMaxTexto);
#if !defined(__SANITIZE_ADDRESS__)
        QVERIFY(despues <= reposo + 20);
#endif
        QVERIFY2(red.errores.isEmpty(), qPrintable(red.errores.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestInundacion)
#include "test_inundacion.moc"
