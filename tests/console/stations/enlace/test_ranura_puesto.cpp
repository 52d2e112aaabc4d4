// The hand-over slot between the window thread and the network thread.
#include "RanuraPuesto.h"

#include <QList>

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

TEST(RanuraPuesto, CommandsGoFirstInOrderThenTheOneTimeTextThenTheStatus)
{
    TRanuraPuesto r;
    EXPECT_EQ(r.tomar(), QByteArray("\r"));   // nothing composed yet
    r.poner_texto(QStringLiteral("PING\tLIBRE\t"));
    r.poner_una_vez(QStringLiteral("GNIP\t"));
    EXPECT_TRUE(r.poner_orden(QStringLiteral("VOL\t5")));
    EXPECT_TRUE(r.poner_orden(QStringLiteral("OFF\t2")));   // after the one not yet sent
    EXPECT_EQ(r.tomar(), QByteArray("VOL\t5\r"));
    EXPECT_EQ(r.tomar(), QByteArray("OFF\t2\r"));
    EXPECT_EQ(r.tomar(), QByteArray("GNIP\t\r"));
    EXPECT_EQ(r.tomar(), QByteArray("PING\tLIBRE\t\r"));
    EXPECT_EQ(r.tomar(), QByteArray("PING\tLIBRE\t\r"));
    EXPECT_FALSE(r.orden_pendiente());
    EXPECT_EQ(r.envios(), 6u);
}

// At most kMaxOrdenes commands wait: the next is refused, and taken again once one has gone
// or been taken off by what it is about.
TEST(RanuraPuesto, TheQueueIsBoundedAndACommandIsTakenOffByWhatItIsAbout)
{
    TRanuraPuesto r;
    r.poner_texto(QStringLiteral("PING"));
    for (int k = 1; k <= TRanuraPuesto::kMaxOrdenes; ++k) {
        ASSERT_TRUE(r.poner_orden(QStringLiteral("IMPCON\t2\tHP\t%1").arg(k), 16, QStringLiteral("HP\t%1").arg(k)));
    }
    EXPECT_FALSE(r.poner_orden(QStringLiteral("MSG\thola"), 1));
    EXPECT_EQ(r.tipos_pendientes(), std::vector<quint8>(TRanuraPuesto::kMaxOrdenes, 16));
    EXPECT_EQ(r.quitar_ordenes([](const TRanuraPuesto::Orden &o) { return o.clave == QLatin1String("HP\t2"); }), 1);
    EXPECT_TRUE(r.poner_orden(QStringLiteral("MSG\thola"), 1));
    EXPECT_FALSE(r.poner_orden(QStringLiteral("MSG\tadios"), 1));
    EXPECT_EQ(r.tomar(), QByteArray("IMPCON\t2\tHP\t1\r"));
    EXPECT_EQ(r.tomar(), QByteArray("IMPCON\t2\tHP\t3\r"));
    EXPECT_TRUE(r.poner_orden(QStringLiteral("MSG\tadios"), 1));
    QList<QByteArray> resto;
    for (QByteArray b = r.tomar(); b != "PING\r"; b = r.tomar())
        resto << b;
    ASSERT_EQ(resto.size(), TRanuraPuesto::kMaxOrdenes - 1);
    EXPECT_EQ(resto.at(resto.size() - 3), QByteArray("IMPCON\t2\tHP\t64\r"));
    EXPECT_EQ(resto.at(resto.size() - 2), QByteArray("MSG\thola\r"));
    EXPECT_EQ(resto.constLast(), QByteArray("MSG\tadios\r"));
}

// A swap of two uses: the commands picked change slot in one step, each after those that stay.
TEST(RanuraPuesto, ASwapMovesThePickedCommandsAfterThoseThatStay)
{
    TRanuraPuesto a, b;
    a.poner_texto(QStringLiteral("A"));
    b.poner_texto(QStringLiteral("B"));
    a.poner_orden(QStringLiteral("MSG\t1"), 1);
    a.poner_orden(QStringLiteral("VOL\t5"), 12);
    a.poner_orden(QStringLiteral("MSG\t2"), 1);
    b.poner_orden(QStringLiteral("OFF\t1"), 6);
    b.poner_orden(QStringLiteral("MSG\t3"), 1);
    TRanuraPuesto::intercambiar_ordenes(a, b, [](const TRanuraPuesto::Orden &o) { return o.tipo == 1; });
    const auto vaciar = [](TRanuraPuesto &r, const QByteArray &fin) {
        QList<QByteArray> l;
        for (QByteArray t = r.tomar(); t != fin; t = r.tomar())
            l << t;
        return l;
    };
    EXPECT_EQ(vaciar(a, "A\r"), (QList<QByteArray>{"VOL\t5\r", "MSG\t3\r"}));
    EXPECT_EQ(vaciar(b, "B\r"), (QList<QByteArray>{"OFF\t1\r", "MSG\t1\r", "MSG\t2\r"}));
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
// pauses on both sides: a command refused with the queue full is put again; none is lost,
// none is taken twice, and they go out in order.
TEST(RanuraPuesto, QueuedCommandsRaceTheSendsWithoutLossOrRepeat)
{
    constexpr int kOrdenes = 10000;
    TRanuraPuesto r;
    r.poner_texto(QStringLiteral("PING"));
    std::vector<int> tomadas;
    std::atomic<bool> fin{false};

    std::thread red([&] {
        std::mt19937 azar(7);
        for (;;) {
            const bool acabado = fin.load();
            const QByteArray b = r.tomar();
            if (b.startsWith("MSG\t"))
                tomadas.push_back(b.mid(4).chopped(1).toInt());
            if (acabado && !r.orden_pendiente())
                break;
            // Now and then the sends stall long enough for the queue to fill.
            for (int i = int(azar() % 200) * (azar() % 64 == 0 ? 500 : 1); i > 0; --i)
                std::atomic_signal_fence(std::memory_order_seq_cst);
            if (azar() % 8 == 0)
                std::this_thread::yield();
        }
    });
    // A refused command is put again once the sends have made room: refused, it was not
    // queued, so each is sent exactly once whatever the threads' timing.
    std::mt19937 azar(3);
    int rechazos = 0;
    for (int k = 1; k <= kOrdenes; ++k) {
        while (!r.poner_orden(QStringLiteral("MSG\t%1").arg(k))) {
            ++rechazos;
            std::this_thread::yield();
        }
        for (int i = int(azar() % 200); i > 0; --i)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        if (azar() % 8 == 0)
            std::this_thread::yield();
    }
    fin = true;
    red.join();

    ASSERT_EQ(tomadas.size(), std::size_t(kOrdenes)) << rechazos << " refusals";
    for (int k = 1; k <= kOrdenes; ++k)
        ASSERT_EQ(tomadas[std::size_t(k - 1)], k);
}
