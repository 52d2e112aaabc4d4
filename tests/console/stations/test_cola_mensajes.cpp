// The conversation queue fed by the supervision tick from fake agents: every text a station
// sends reaches its line whole and in order, also several within one tick.
#include "SalaEnRed.h"

#include "ColaMensajes.h"
#include "Cp1252.h"

#include <QTest>

class TestColaMensajes : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalaEnRed> s;
    std::unique_ptr<TColaMensajes> cola;
    // The station whose chat window is active (0: none).
    qint32 activa = 0;
    QStringList mostrados;

private slots:
    void init()
    {
        s = std::make_unique<SalaEnRed>();
        QVERIFY(s->puesto_en_bd(7, QStringLiteral("127.0.0.7")));
        QVERIFY2(s->arrancar(), qPrintable(s->errores.join(QLatin1Char('\n'))));
        cola = std::make_unique<TColaMensajes>();
        activa = 0;
        mostrados.clear();
        connect(s->supervision, &TSupervision::mensaje_recibido, cola.get(), [this](int n, const QString &t) {
            mostrados << cola->MensajeRecibido(n, t, n == activa);
        });
    }
    void cleanup()
    {
        cola.reset();
        s.reset();
    }

    void textsWaitWholeAndInOrder()
    {
        FakeAgent *a = s->agente(7);
        QVERIFY(a);
        const QStringList textos{QStringLiteral("hola"), QStringLiteral("a#9b"), QStringLiteral("<b>x</b>"),
                                 QStringLiteral("cuesta 2 €")};
        // All within one tick.
        for (const QString &t : textos)
            QCOMPARE(s->enviar(*a, "127.0.0.7\t127.0.0.7\tMSG\t" + Cp1252::fromUnicode(t)), s->puesto(7));
        s->segundos(1);
        QCOMPARE(cola->conversaciones().size(), 1);
        const TConversacion *c = cola->buscar(7);
        QVERIFY(c);
        QCOMPARE(TColaMensajes::titulo(c->puesto), QStringLiteral("07"));
        QVERIFY(c->no_leido);
        QCOMPARE(c->hora, QStringLiteral("10:00:01"));
        QCOMPARE(c->sin_leer, textos);
        QCOMPARE(cola->abrir(7), textos);
        QVERIFY(!cola->buscar(7)->no_leido);
        QVERIFY(cola->buscar(7)->sin_leer.isEmpty());
        QVERIFY(mostrados.isEmpty());
    }

    void theActiveWindowShowsAtOnce()
    {
        FakeAgent *a = s->agente(7);
        QVERIFY(a);
        activa = 7;
        QCOMPARE(s->enviar(*a, "127.0.0.7\t127.0.0.7\tMSG\tya"), s->puesto(7));
        s->segundos(1);
        QCOMPARE(mostrados, QStringList{QStringLiteral("ya")});
        QVERIFY(cola->buscar(7));
        QVERIFY(!cola->buscar(7)->no_leido);
        QVERIFY(cola->buscar(7)->sin_leer.isEmpty());
    }

    void anAnswerGoesOutAsMsg()
    {
        FakeAgent *a = s->agente(7);
        QVERIFY(a);
        QCOMPARE(s->enviar(*a, "127.0.0.7\t127.0.0.7\tMSG\thola"), s->puesto(7));
        QVERIFY(s->acciones->enviar_mensaje(7, QStringLiteral("hola")));
        QCOMPARE(SalaEnRed::esperar(*a, "MSG\t"), QByteArray("MSG\thola"));
    }

    void titlesAndDeletion()
    {
        QCOMPARE(TColaMensajes::titulo(12), QStringLiteral("12"));
        QCOMPARE(TColaMensajes::titulo(7, QStringLiteral("Puesto ")), QStringLiteral("Puesto 7"));
        cola->LoadListViewConversacion(3, QStringLiteral("x"), true);
        cola->LoadListViewConversacion(4, QString(), false);
        QCOMPARE(cola->buscar(4)->sin_leer, QStringList{});
        cola->borrar(3);
        QVERIFY(!cola->buscar(3));
        cola->borrar_todas();
        QVERIFY(cola->conversaciones().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestColaMensajes)
#include "test_cola_mensajes.moc"
