// A login told in the first PING after it, wherever it falls in the ping period: the state, the
// account and the time of the use reach the station together. A fake agent over TCP; one manual
// clock moves the supervision tick and the link's sends.
#include "SalaEnRed.h"

#include "DuracionTexto.h"

#include <QTest>

class TestLoginEnPing : public QObject
{
    Q_OBJECT

    static constexpr qint64 kPeriodo = 5000;
    static constexpr qint64 kPaso = 50;
    // The tick comes 100 ms after each whole second of the sends' grid.
    static constexpr qint64 kFaseTick = 100;
    static constexpr int kConcedidos = 6605;   // 1:50:05

    std::unique_ptr<SalaEnRed> s;
    FakeAgent *a2 = nullptr;
    // Milliseconds since the room started, and the ticks run.
    qint64 t = 0;
    int ticks = 0;

    // Both clocks one step on: the tick when its time comes (what TimerPuestos runs), then the
    // sends that came due, received.
    bool paso()
    {
        t += kPaso;
        s->reloj.advance(kPaso);
        if (t % 1000 == kFaseTick) {
            s->supervision->TimerPuestosTimer();
            s->servidor->publicar_todos();
            ++ticks;
        }
        const quint64 antes = s->servidor->enlace().envios(2);
        s->avanzar_enlace(kPaso);
        const quint64 despues = s->servidor->enlace().envios(2);
        return despues == antes || a2->waitForTexts(int(a2->texts().size() + qsizetype(despues - antes)));
    }

    bool hasta(qint64 instante)
    {
        while (t < instante) {
            if (!paso())
                return false;
        }
        return true;
    }

private slots:
    void init()
    {
        t = 0;
        ticks = 0;
        s = std::make_unique<SalaEnRed>();
        s->enlace_manual = true;
        QVERIFY(s->puesto_en_bd(2, QStringLiteral("127.0.0.2")));
        QVERIFY(s->cuenta_en_bd(QStringLiteral("ANA"), QStringLiteral("ana1"), "2", kConcedidos));
        TConsolaSala::Arranque arranque = TConsolaSala::Arranque::local(kPeriodo);
        arranque.operador = QStringLiteral("ADMIN");
        QVERIFY2(s->arrancar(arranque), qPrintable(s->errores.join(QLatin1Char('\n'))));
        a2 = s->agente(2);
        QVERIFY(a2);
        QCOMPARE(s->enviar(*a2, "127.0.0.2\t127.0.0.2\tACK\t"), s->puesto(2));
        // The station's first send comes one period after the start.
        QVERIFY(hasta(kPeriodo));
        QCOMPARE(a2->texts(), QList<QByteArray>{"PING\tLIBRE\t"});
    }
    void cleanup() { s.reset(); }

    void theFirstPingAfterALoginCarriesItsTime_data()
    {
        QTest::addColumn<int>("desfase");
        for (int k = 0; k < 10; ++k)
            QTest::addRow("login %d ms after the ping", 250 + 500 * k) << 250 + 500 * k;
    }
    void theFirstPingAfterALoginCarriesItsTime()
    {
        QFETCH(int, desfase);
        QVERIFY(hasta(kPeriodo + desfase));
        const qsizetype recibidos = a2->texts().size();
        QCOMPARE(s->enviar(*a2, "127.0.0.2\t127.0.0.2\tCLI\tANA\tana1"), s->puesto(2));
        const int ticksAntes = ticks;
        while (a2->texts().size() == recibidos && t < 3 * kPeriodo)
            QVERIFY(paso());
        QCOMPARE(a2->texts().size(), recibidos + 1);
        // The first tick takes the use up with its granted time, each later one counts a second.
        const int contados = qMax(0, ticks - ticksAntes - 1);
        QCOMPARE(a2->texts().constLast(), "PING\tPREPAGO\t0\t" + segundos_a_texto(kConcedidos - contados).toLatin1()
                                              + "\t0\tANA\tana1\t0\t0123456789\t0");
    }
};

QTEST_GUILESS_MAIN(TestLoginEnPing)
#include "test_login_en_ping.moc"
