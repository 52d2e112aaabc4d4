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

    // Characters of the unread texts of every line.
    qint64 sin_leer() const
    {
        qint64 n = 0;
        for (const TConversacion &c : cola->conversaciones()) {
            for (const QString &t : c.sin_leer)
                n += t.size();
        }
        return n;
    }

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
        connect(s->supervision, &TSupervision::mensajes_descartados, cola.get(), [this](int n, qint64 cuantos) {
            cola->descartar(n, cuantos, n == activa);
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

    // A text sent in the same second as the end of the use reaches the queue, however the use
    // ends: the user leaves, the user leaves and the station enters administrator mode, a card
    // use ends, the prepaid time runs out. Each step is a message from the station, or a tick
    // when empty.
    void aTextSentJustBeforeTheUseEndsReachesTheQueue_data()
    {
        QTest::addColumn<QByteArrayList>("pasos");
        const QByteArray msg = "MSG\tme voy";
        QTest::newRow("logout") << QByteArrayList{msg, "CLINO\t", ""};
        QTest::newRow("logout, then administrator mode") << QByteArrayList{msg, "CLINO\t", "ADM", ""};
        QTest::newRow("card logout") << QByteArrayList{msg, "TARNO\t", ""};
        QTest::newRow("time runs out") << QByteArrayList{"", "", "", msg, ""};
    }
    void aTextSentJustBeforeTheUseEndsReachesTheQueue()
    {
        QFETCH(QByteArrayList, pasos);
        QVERIFY(s->cuenta_en_bd(QStringLiteral("ana"), QStringLiteral("clave"), "2", 2));
        FakeAgent *a = s->agente(7);
        QVERIFY(a);
        const QByteArray yo = "127.0.0.7\t127.0.0.7\t";
        QCOMPARE(s->enviar(*a, yo + "CLI\tana\tclave"), s->puesto(7));
        s->segundos(1);
        QCOMPARE(s->puesto(7)->estado_guardado, quint8(PREPAGO));
        for (const QByteArray &paso : std::as_const(pasos)) {
            if (paso.isEmpty())
                s->segundos(1);
            else
                QCOMPARE(s->enviar(*a, yo + paso), s->puesto(7));
        }
        QVERIFY(s->puesto(7)->cuenta_sesion.isEmpty());
        QVERIFY(!s->sala->cuenta_activa(QStringLiteral("ana")));
        QVERIFY(cola->buscar(7));
        QCOMPARE(cola->buscar(7)->sin_leer, QStringList{QStringLiteral("me voy")});
    }

    // A station that floods the console with chat: each line keeps the latest texts, each cut
    // at 4 KB, and counts the ones it dropped; the count comes with the texts when the line is
    // opened. Several texts reach the record between two ticks, and more than the queue keeps.
    void aChatFloodKeepsTheLatestTextsAndCountsTheRest()
    {
        FakeAgent *a = s->agente(7);
        QVERIFY(a);
        const QByteArray yo = "127.0.0.7\t127.0.0.7\tMSG\t";
        // Every tenth text is longer than the cut; the flood stays under the link's read quota.
        const auto texto = [](int i) -> QByteArray {
            return QByteArray::number(i).rightJustified(5, '0') + QByteArray(i % 10 == 0 ? 6000 : 40, 'x');
        };
        const int total = TColaMensajes::kMaxSinLeer * 3 + 17;
        for (int i = 0; i < total; ++i) {
            QCOMPARE(s->enviar(*a, yo + texto(i)), s->puesto(7));
            QVERIFY(int(s->puesto(7)->chat_entrante.size()) <= TColaMensajes::kMaxSinLeer);
            if (i % 150 == 149)
                s->segundos(1);
        }
        s->segundos(1);
        const TConversacion *c = cola->buscar(7);
        QVERIFY(c);
        QCOMPARE(int(c->sin_leer.size()), TColaMensajes::kMaxSinLeer);
        QCOMPARE(c->descartados, qint64(total - TColaMensajes::kMaxSinLeer));
        for (int k = 0; k < c->sin_leer.size(); ++k) {
            const int i = total - TColaMensajes::kMaxSinLeer + k;
            QCOMPARE(c->sin_leer.at(k), QString::fromLatin1(texto(i).left(TColaMensajes::kMaxTexto)));
        }
        qint64 descartados = 0;
        QCOMPARE(int(cola->abrir(7, &descartados).size()), TColaMensajes::kMaxSinLeer);
        QCOMPARE(descartados, qint64(total - TColaMensajes::kMaxSinLeer));
        QCOMPARE(cola->buscar(7)->descartados, qint64(0));
        QVERIFY(mostrados.isEmpty());
    }

    // The unread chat of the whole room is bounded too: 30 stations each sending 40 texts of
    // 4 KB in turn (far under a line's own bound) leave at most kMaxSinLeerSala characters, the
    // room's oldest texts dropped first and counted in their lines. Reading a line, or deleting
    // it, gives its room back.
    void theRoomsUnreadChatIsBoundedOldestFirst()
    {
        const int puestos = 30, vueltas = 40;
        const auto texto = [](int vuelta, int puesto) {
            return QStringLiteral("%1/%2 ").arg(vuelta).arg(puesto).leftJustified(TColaMensajes::kMaxTexto, QLatin1Char('x'));
        };
        for (int v = 0; v < vueltas; ++v) {
            for (int p = 1; p <= puestos; ++p)
                cola->MensajeRecibido(p, texto(v, p), false);
        }
        const qint64 caben = TColaMensajes::kMaxSinLeerSala / TColaMensajes::kMaxTexto;
        const qint64 fuera = puestos * vueltas - caben;
        QCOMPARE(sin_leer(), caben * TColaMensajes::kMaxTexto);
        qint64 total = 0;
        for (int p = 1; p <= puestos; ++p) {
            const TConversacion *c = cola->buscar(p);
            QVERIFY(c);
            // Station p's texts before round r are the oldest of the room.
            const qint64 r = fuera / puestos + (p <= fuera % puestos ? 1 : 0);
            QCOMPARE(c->descartados, r);
            QCOMPARE(c->sin_leer.constFirst(), texto(int(r), p));
            QCOMPARE(c->sin_leer.constLast(), texto(vueltas - 1, p));
            QVERIFY(c->no_leido);
            total += c->sin_leer.size();
        }
        QCOMPARE(total, caben);

        qint64 descartados = 0;
        const QStringList leidos = cola->abrir(1, &descartados);
        QCOMPARE(descartados, fuera / puestos + 1);
        QCOMPARE(sin_leer(), (caben - leidos.size()) * TColaMensajes::kMaxTexto);
        cola->MensajeRecibido(2, texto(vueltas, 2), false);
        QCOMPARE(cola->buscar(2)->descartados, fuera / puestos + 1);
        cola->borrar(3);
        cola->MensajeRecibido(4, texto(vueltas, 4), false);
        QCOMPARE(cola->buscar(4)->descartados, fuera / puestos + 1);
        QCOMPARE(sin_leer(), (caben - leidos.size() - vueltas + fuera / puestos + 1 + 2) * TColaMensajes::kMaxTexto);
        cola->borrar_todas();
        QCOMPARE(sin_leer(), 0);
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
