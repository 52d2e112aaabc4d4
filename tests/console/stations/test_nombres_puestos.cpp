// Stations known by host name (opciones.Host): a station's very first message after start-up
// is answered, also while its name is still being looked up; what waits for a lookup waits
// a bounded time, in bounded number. Names are looked up at loading, when a record is built
// and now and then, never because of a message.
#include "SalaEnRed.h"

#include <QTest>

namespace {

using Respuesta = TServidorPuestos::Respuesta;

const QByteArray kNombre = "puesto30";
const QByteArray kYo = kNombre + '\t' + kNombre + '\t';

} // namespace

class TestNombresPuestos : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalaEnRed> s;
    // Lookups the test answers itself, in the order asked.
    QList<QPair<QString, Respuesta>> consultas;

    // Station 30 is known by the host name given; ana may log in.
    void preparar(const QString &host)
    {
        s = std::make_unique<SalaEnRed>();
        QVERIFY(s->sql("UPDATE opciones SET Host = 1, cad_cue = 0"));
        QVERIFY(s->sql("INSERT INTO puestos (npuesto, ip, host) VALUES (30, '127.0.0.99', ?)", {host}));
        QVERIFY(s->cuenta_en_bd(QStringLiteral("ana"), QStringLiteral("uno"), "0", 0));
    }

    // The same, with the lookups held by the test.
    void preparar_con_consultas()
    {
        preparar(QString::fromLatin1(kNombre));
        consultas.clear();
        s->crear();
        s->servidor->setResolutor([this](const QString &nombre, const Respuesta &r) { consultas.append({nombre, r}); });
        QVERIFY2(s->arrancar(), qPrintable(s->errores.join(QLatin1Char('\n'))));
        // The name is looked up at loading.
        QCOMPARE(consultas.size(), 1);
        QCOMPARE(consultas.first().first, QString::fromLatin1(kNombre));
    }

private slots:
    void cleanup() { s.reset(); }

    // With the system's own lookup of "localhost": the first message is a login, and it is
    // answered.
    void theFirstLoginAfterStartUpIsAnswered()
    {
        preparar(QStringLiteral("localhost"));
        QVERIFY2(s->arrancar(), qPrintable(s->errores.join(QLatin1Char('\n'))));
        FakeAgent *a = s->agente(1);
        QVERIFY(a);
        QCOMPARE(s->enviar(*a, "localhost\tlocalhost\tCLI\tana\tuno"), s->puesto(30));
        QCOMPARE(s->puesto(30)->estado_puesto, quint8(OCUPADO));
        QVERIFY(!SalaEnRed::esperar(*a, "PING\tOCUPADO\t").isEmpty());
        QVERIFY(s->errores.isEmpty());
    }

    // The lookup is still under way when the login comes: the login waits and is answered
    // once the name is known; a message from an address the name does not have is dropped.
    void aMessageWaitsForTheLookupOfItsName()
    {
        preparar_con_consultas();
        FakeAgent *propio = s->agente(1);
        FakeAgent *impostor = s->agente(24);
        QVERIFY(propio && impostor);
        QSignalSpy leidos(s->servidor, &TServidorPuestos::mensajeLeido);
        QVERIFY(propio->send(kYo + "CLI\tana\tuno"));
        QTRY_COMPARE(s->servidor->mensajes_en_espera(), 1);
        QVERIFY(impostor->send(kYo + "ADM"));
        QTRY_COMPARE(s->servidor->mensajes_en_espera(), 2);
        QCOMPARE(leidos.count(), 0);
        QCOMPARE(s->puesto(30)->estado_puesto, quint8(LIBRE));

        consultas.takeFirst().second({FakeAgent::address(1)});
        QCOMPARE(leidos.count(), 2);
        QCOMPARE(leidos.at(0).at(0).value<TTareaCliente *>(), s->puesto(30));
        QCOMPARE(leidos.at(1).at(0).value<TTareaCliente *>(), nullptr);
        QCOMPARE(s->servidor->mensajes_en_espera(), 0);
        QCOMPARE(s->puesto(30)->estado_puesto, quint8(OCUPADO));
        QVERIFY(!SalaEnRed::esperar(*propio, "PING\tOCUPADO\t").isEmpty());
        QVERIFY(impostor->texts().isEmpty());

        // The name known, the station's next message is applied at once.
        QCOMPARE(s->enviar(*propio, kYo + "MSG\thola"), s->puesto(30));
        QCOMPARE(s->puesto(30)->chat_entrante, QStringList{QStringLiteral("hola")});
        QVERIFY(consultas.isEmpty());
    }

    // Once the name is known, a message naming the station from another address is dropped
    // by the link and starts no lookup; the station's own messages are applied at once.
    void aMessageFromAnotherAddressStartsNoLookup()
    {
        preparar_con_consultas();
        consultas.takeFirst().second({FakeAgent::address(1)});
        FakeAgent *propio = s->agente(1);
        FakeAgent *impostor = s->agente(24);
        QVERIFY(propio && impostor);
        const quint64 descartados = s->servidor->enlace().descartados();
        for (const QByteArray &carga : {QByteArray("ADM"), QByteArray("CLI\tana\tuno"), QByteArray("MSG\tyo")}) {
            QCOMPARE(s->enviar(*impostor, kYo + carga), nullptr);
        }
        QCOMPARE(s->servidor->enlace().descartados(), descartados + 3);
        QCOMPARE(s->servidor->mensajes_en_espera(), 0);
        QVERIFY(consultas.isEmpty());
        QCOMPARE(s->enviar(*propio, kYo + "CLI\tana\tuno"), s->puesto(30));
        QCOMPARE(s->puesto(30)->estado_puesto, quint8(OCUPADO));
        QVERIFY(consultas.isEmpty());
    }

    // A name that had no address is looked up again a minute later (until then the station's
    // messages are dropped by the link), one that has addresses five minutes later; a lookup
    // that then finds none keeps the addresses and is tried again a minute later.
    void namesAreLookedUpAgainNowAndThen()
    {
        preparar(QString::fromLatin1(kNombre));
        consultas.clear();
        s->crear();
        s->servidor->setResolutor([this](const QString &nombre, const Respuesta &r) { consultas.append({nombre, r}); });
        s->servidor->setRevisionNombres(5);
        QVERIFY2(s->arrancar(), qPrintable(s->errores.join(QLatin1Char('\n'))));
        QCOMPARE(consultas.size(), 1);
        consultas.takeFirst().second({});
        FakeAgent *propio = s->agente(1);
        QVERIFY(propio);
        QCOMPARE(s->enviar(*propio, kYo + "MSG\tuno"), nullptr);
        QTest::qWait(50);
        QVERIFY(consultas.isEmpty());

        s->reloj.advance(TServidorPuestos::kReintentoNombreMs);
        QTRY_COMPARE(consultas.size(), 1);
        QCOMPARE(consultas.first().first, QString::fromLatin1(kNombre));
        consultas.takeFirst().second({FakeAgent::address(1)});
        QCOMPARE(s->enviar(*propio, kYo + "MSG\tdos"), s->puesto(30));

        s->reloj.advance(TServidorPuestos::kReintentoNombreMs);
        QTest::qWait(50);
        QVERIFY(consultas.isEmpty());
        s->reloj.advance(TServidorPuestos::kRefrescoNombreMs - TServidorPuestos::kReintentoNombreMs);
        QTRY_COMPARE(consultas.size(), 1);
        consultas.takeFirst().second({});
        QCOMPARE(s->enviar(*propio, kYo + "MSG\ttres"), s->puesto(30));
        s->reloj.advance(TServidorPuestos::kReintentoNombreMs);
        QTRY_COMPARE(consultas.size(), 1);
        // The name moved: from now on its new address speaks for the station, the old one not.
        consultas.takeFirst().second({FakeAgent::address(2)});
        FakeAgent *nuevo = s->agente(2);
        QVERIFY(nuevo);
        QCOMPARE(s->enviar(*propio, kYo + "MSG\tcuatro"), nullptr);
        QCOMPARE(s->enviar(*nuevo, kYo + "MSG\tcinco"), s->puesto(30));
        QCOMPARE(s->puesto(30)->chat_entrante,
                 (QStringList{QStringLiteral("dos"), QStringLiteral("tres"), QStringLiteral("cinco")}));
    }

    // A station added later is looked up as soon as its record is built.
    void aNewStationsNameIsLookedUpWhenItsRecordIsBuilt()
    {
        preparar_con_consultas();
        QVERIFY(s->sql("INSERT INTO puestos (npuesto, ip, host) VALUES (31, '127.0.0.98', 'puesto31')"));
        QString error;
        QVERIFY2(s->consola->crear_puesto(31, &error), qPrintable(error));
        QCOMPARE(consultas.size(), 2);
        QCOMPARE(consultas.at(1).first, QStringLiteral("puesto31"));
        consultas.takeAt(1).second({FakeAgent::address(2)});
        FakeAgent *a = s->agente(2);
        QVERIFY(a);
        QCOMPARE(s->enviar(*a, "puesto31\tpuesto31\tMSG\thola"), s->puesto(31));
    }

    // No more than kMaxEnEspera messages wait for one name; the others are dropped at once.
    void waitingIsBoundedInNumber()
    {
        preparar_con_consultas();
        s->servidor->setEsperaNombre(60000);
        FakeAgent *propio = s->agente(1);
        QVERIFY(propio);
        QSignalSpy leidos(s->servidor, &TServidorPuestos::mensajeLeido);
        for (int i = 0; i < TServidorPuestos::kMaxEnEspera; ++i) {
            QVERIFY(propio->send(kYo + "MSG\t" + QByteArray::number(i)));
            QTRY_COMPARE(s->servidor->mensajes_en_espera(), i + 1);
        }
        QVERIFY(propio->send(kYo + "ADM"));
        QTRY_COMPARE(leidos.count(), 1);
        QCOMPARE(leidos.first().first().value<TTareaCliente *>(), nullptr);
        QCOMPARE(s->servidor->mensajes_en_espera(), TServidorPuestos::kMaxEnEspera);

        // Those that waited are applied in the order they came.
        consultas.takeFirst().second({FakeAgent::address(1)});
        QCOMPARE(leidos.count(), 1 + TServidorPuestos::kMaxEnEspera);
        QCOMPARE(s->puesto(30)->chat_entrante.constLast(), QString::number(TServidorPuestos::kMaxEnEspera - 1));
        QCOMPARE(s->puesto(30)->estado_puesto, quint8(LIBRE));
    }

    // A lookup that does not answer in time: the message is dropped, and a late answer
    // applies nothing.
    void waitingIsBoundedInTime()
    {
        preparar_con_consultas();
        s->servidor->setEsperaNombre(200);
        FakeAgent *propio = s->agente(1);
        QVERIFY(propio);
        QSignalSpy leidos(s->servidor, &TServidorPuestos::mensajeLeido);
        QVERIFY(propio->send(kYo + "ADM"));
        QVERIFY(leidos.wait(5000));
        QCOMPARE(leidos.first().first().value<TTareaCliente *>(), nullptr);
        QCOMPARE(s->servidor->mensajes_en_espera(), 0);

        consultas.takeFirst().second({FakeAgent::address(1)});
        QCOMPARE(leidos.count(), 1);
        QCOMPARE(s->puesto(30)->estado_puesto, quint8(LIBRE));
        QVERIFY(propio->texts().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNombresPuestos)
#include "test_nombres_puestos.moc"
