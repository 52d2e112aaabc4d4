// The hand-over slot between the window thread and the network thread.
#include "RanuraPuesto.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

TEST(RanuraPuesto, WireBytesAreWindows1252WithOneCr)
{
    struct Caso {
        QString texto;
        QByteArray bytes;
    };
    const Caso casos[] = {
        {QString(), QByteArray("\r")},
        {QStringLiteral("PING\tLIBRE\t"), QByteArray("PING\tLIBRE\t\r")},
        {QStringLiteral("MSG\tMuñoz €"), QByteArray("MSG\tMu\xf1oz \x80\r")},
        {QStringLiteral("MSG\ta\rb"), QByteArray("MSG\ta b\r")},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(TRanuraPuesto::bytes_envio(c.texto), c.bytes) << qPrintable(c.texto);
    }
}

TEST(RanuraPuesto, CommandGoesFirstThenTheOneTimeTextThenTheStatus)
{
    TRanuraPuesto r;
    EXPECT_EQ(r.tomar(), QByteArray("\r"));   // nothing composed yet
    r.poner_texto(QStringLiteral("PING\tLIBRE\t"));
    r.poner_una_vez(QStringLiteral("GNIP\t"));
    EXPECT_FALSE(r.poner_orden(QStringLiteral("VOL\t5")));
    EXPECT_TRUE(r.poner_orden(QStringLiteral("OFF\t2")));   // replaces the unsent one
    EXPECT_EQ(r.tomar(), QByteArray("OFF\t2\r"));
    EXPECT_EQ(r.tomar(), QByteArray("GNIP\t\r"));
    EXPECT_EQ(r.tomar(), QByteArray("PING\tLIBRE\t\r"));
    EXPECT_EQ(r.tomar(), QByteArray("PING\tLIBRE\t\r"));
    r.poner_orden(QStringLiteral("MSG\thola"));
    EXPECT_TRUE(r.anular_orden());
    EXPECT_FALSE(r.anular_orden());
    EXPECT_EQ(r.tomar(), QByteArray("PING\tLIBRE\t\r"));
    EXPECT_EQ(r.envios(), 6u);
}

// States with nothing new to compose (deactivated, card use): each send repeats the last one
// sent, a command or the low-time signal included; before anything was sent, a lone CR.
TEST(RanuraPuesto, RepeatingSendsTheLastTextWhateverItWas)
{
    TRanuraPuesto r;
    r.repetir_ultimo();
    EXPECT_EQ(r.tomar(), QByteArray("\r"));
    r.poner_texto(QStringLiteral("PING\tLIBRE\t"));
    EXPECT_EQ(r.tomar(), QByteArray("PING\tLIBRE\t\r"));
    r.poner_orden(QStringLiteral("OFF\t1"));
    r.repetir_ultimo();
    EXPECT_EQ(r.tomar(), QByteArray("OFF\t1\r"));
    EXPECT_EQ(r.tomar(), QByteArray("OFF\t1\r"));
    r.poner_una_vez(QStringLiteral("GNIP\t"));
    EXPECT_EQ(r.tomar(), QByteArray("GNIP\t\r"));
    EXPECT_EQ(r.tomar(), QByteArray("GNIP\t\r"));
    EXPECT_FALSE(r.orden_pendiente());
    // A status text ends the repeating.
    r.poner_texto(QStringLiteral("PING\tOCUPADO\t"));
    EXPECT_EQ(r.tomar(), QByteArray("PING\tOCUPADO\t\r"));
}

// An empty status text (a station whose end of use is not written yet) sends nothing, not even
// a CR, repeated or not; a command still goes, and the next status text ends the silence.
TEST(RanuraPuesto, AnEmptyStatusTextSendsNothing)
{
    TRanuraPuesto r;
    r.poner_texto(QStringLiteral("PING\tOCUPADO\t"));
    EXPECT_EQ(r.tomar(), QByteArray("PING\tOCUPADO\t\r"));
    r.poner_texto(QString());
    EXPECT_EQ(r.tomar(), QByteArray());
    EXPECT_EQ(r.tomar(), QByteArray());
    r.repetir_ultimo();
    EXPECT_EQ(r.tomar(), QByteArray());
    r.poner_texto(QString());
    r.poner_orden(QStringLiteral("MSG\thola"));
    EXPECT_EQ(r.tomar(), QByteArray("MSG\thola\r"));
    EXPECT_EQ(r.tomar(), QByteArray());
    EXPECT_EQ(r.envios(), 2u);
    r.poner_texto(QStringLiteral("PING\tLIBRE\t"));
    EXPECT_EQ(r.tomar(), QByteArray("PING\tLIBRE\t\r"));
    EXPECT_EQ(r.envios(), 3u);
}

// The window thread queues commands while the network thread takes its sends, with random
// pauses on both sides: each command is taken exactly once, or was replaced by a newer one
// before it was taken; none is lost, none is taken twice, and they go out in order.
TEST(RanuraPuesto, QueuedCommandsRaceTheSendsWithoutLossOrRepeat)
{
    constexpr int kOrdenes = 10000;
    TRanuraPuesto r;
    r.poner_texto(QStringLiteral("PING"));
    std::vector<char> reemplazada(kOrdenes + 1, 0);
    std::vector<int> tomadas;
    std::atomic<bool> fin{false};

    std::thread red([&] {
        std::mt19937 azar(7);
        for (;;) {
            const bool acabado = fin.load();
            const QByteArray b = r.tomar();
            if (b.startsWith("MSG\t"))
                tomadas.push_back(b.mid(4).chopped(1).toInt());
            if (acabado)
                break;
            for (int i = int(azar() % 200); i > 0; --i)
                std::atomic_signal_fence(std::memory_order_seq_cst);
            if (azar() % 8 == 0)
                std::this_thread::yield();
        }
    });
    std::mt19937 azar(3);
    for (int k = 1; k <= kOrdenes; ++k) {
        if (r.poner_orden(QStringLiteral("MSG\t%1").arg(k)))
            reemplazada[std::size_t(k - 1)] = 1;
        for (int i = int(azar() % 200); i > 0; --i)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        if (azar() % 8 == 0)
            std::this_thread::yield();
    }
    fin = true;
    red.join();

    std::vector<int> veces(kOrdenes + 1, 0);
    for (std::size_t i = 0; i < tomadas.size(); ++i) {
        ++veces[std::size_t(tomadas[i])];
        if (i > 0) {
            ASSERT_LT(tomadas[i - 1], tomadas[i]);
        }
    }
    int enviadas = 0;
    for (int k = 1; k <= kOrdenes; ++k) {
        ASSERT_EQ(veces[std::size_t(k)] + reemplazada[std::size_t(k)], 1) << "command " << k;
        enviadas += veces[std::size_t(k)];
    }
    EXPECT_EQ(veces[kOrdenes], 1) << "the last command is never lost";
    // Both outcomes happened: the run did interleave.
    EXPECT_GT(enviadas, 0);
    EXPECT_LT(enviadas, kOrdenes);
}
