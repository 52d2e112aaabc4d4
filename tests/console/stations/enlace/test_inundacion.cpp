// A flood on the station port: 21,000 connections from one station's own address, each naming
// the station, and 21,000 from addresses no station has, while 20 stations run. The flood ends
// without a freeze, the stations keep their sends, a login gets its answer during the flood,
// the connections go back to one per station, and the memory comes back.
#include "SalaEnlace.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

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

class Inundacion : public SalaEnlace
{
protected:
    void aplicar(const TMensajeEnlace &m) override
    {
        SalaEnlace::aplicar(m);
        // The login check's answer, as the window thread queues it.
        if (m.bytes.contains("\tCLI\t"))
            enlace->poner_orden(int(m.origen.toIPv4Address() & 0xff), QStringLiteral("NOCLI\t1"));
    }
};

TEST_F(Inundacion, TheFloodEndsWithoutFreezeAndTheStationsKeepTheirSends)
{
    arrancar(false, kPeriodo);
    for (int n = 1; n <= kPuestos; ++n)
        registrar(n, kPeriodo - kPeriodo * (n - 1) / kPuestos);
    for (int n = 1; n <= kPuestos; ++n) {
        ASSERT_TRUE(conectado(n)) << n;
    }
    for (int n = 1; n <= kPuestos; ++n)
        ASSERT_TRUE(agentes[n]->waitForTexts(3)) << n;
    const qint64 reposo = rss_mb();

    std::map<int, quint64> envios_antes;
    std::map<int, qsizetype> textos_antes;
    for (int n = 1; n <= kPuestos; ++n) {
        envios_antes[n] = enlace->envios(n);
        textos_antes[n] = agentes[n]->texts().size();
    }
    const QString puerto = QString::number(enlace->puerto());
    QProcess propia, ajenas;
    propia.start(QStringLiteral(INUNDADOR),
                 {puerto, QStringLiteral("21000"), ip(kVictima), QStringLiteral("1"), QStringLiteral("%a\t%a\tMSG\t")});
    ajenas.start(QStringLiteral(INUNDADOR),
                 {puerto, QStringLiteral("21000"), QStringLiteral("127.0.3.1"), QStringLiteral("100"),
                  QStringLiteral("x\ty\tz")});
    ASSERT_TRUE(propia.waitForStarted() && ajenas.waitForStarted());
    QElapsedTimer duracion;
    duracion.start();

    // A login during the flood gets its answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return enlace->conexiones() > 2 * kPuestos; }, 10000));
    ASSERT_TRUE(agentes[kLogin]->sendPayload("CLI\tana\tuno"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return agentes[kLogin]->texts().contains("NOCLI\t1"); }, 10000));
    const bool respondido_durante = propia.state() != QProcess::NotRunning || ajenas.state() != QProcess::NotRunning;

    ASSERT_TRUE(QTest::qWaitFor([&] {
        return propia.state() == QProcess::NotRunning && ajenas.state() == QProcess::NotRunning;
    }, 120000));
    const qint64 ms = duracion.elapsed();
    std::printf("flood of %lld ms\n  own address: %s  others: %s", ms, propia.readAllStandardOutput().constData(),
                ajenas.readAllStandardOutput().constData());
    EXPECT_TRUE(respondido_durante);

    // Every station was sent to all along; the ones whose connections the flood left alone
    // received it.
    for (int n = 1; n <= kPuestos; ++n) {
        EXPECT_GE(enlace->envios(n) - envios_antes[n], quint64(ms / kPeriodo / 4)) << "station " << n;
        if (n == kVictima)
            continue;
        EXPECT_TRUE(agentes[n]->isConnected()) << n;
        EXPECT_GT(agentes[n]->texts().size(), textos_antes[n] + ms / kPeriodo / 4) << n;
    }

    // The flood's connections are gone; the station whose address was used comes back.
    agentes.erase(kVictima);
    ASSERT_TRUE(conectado(kVictima));
    ASSERT_TRUE(agentes[kVictima]->waitForTexts(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return enlace->conexiones() <= kPuestos; }, 10000))
        << enlace->conexiones();
    (void)QTest::qWaitFor([&] { return rss_mb() <= reposo + 20; }, 3000);
    std::printf("rss idle %lld MB, after the flood %lld MB\n", reposo, rss_mb());
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine, so only a plain build can give it back.
    EXPECT_LE(rss_mb(), reposo + 50);
#endif
}
