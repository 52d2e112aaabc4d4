// Spoofed stations: a message that names a station but comes from another loopback address
// changes nothing. Not the station's state, use, time or account, not its password, not the
// database, not the activity log; no answer is queued for it, its connection is not taken
// over, and the print monitor never sees it. The station's own messages still count.
#include "SalaEnRed.h"

#include "FrenoLogin.h"
#include "URegistroActividad.h"

#include <QFile>
#include <QTest>
#include <QTimer>

namespace {

// The station 21 uses, 22 is free, 23 is in administrator mode from a counted use.
constexpr int kEnUso = 21;
constexpr int kLibre = 22;
constexpr int kAdm = 23;
// The address the spoofed messages come from: another station's (24), or none (99).
constexpr int kVecino = 24;
constexpr int kExtrano = 99;

// What a message may change on a station.
struct Foto {
    quint8 estado = 0;
    quint8 guardado = 0;
    qint64 tiempo = 0;
    QString cuenta;
    QString pass;
    quint8 orden = 0;
    QStringList chat;
    QString cambio;
    quint64 conexion = 0;
    bool operator==(const Foto &) const = default;
};

Foto foto(const TTareaCliente &p)
{
    return {p.estado_puesto, p.estado_guardado, p.tiempo_ms, p.cuenta_sesion, p.pass_sesion,
            p.orden_pendiente(), p.chat_entrante, p.login_cambio_pass, p.conexion};
}

QByteArray ip(int n)
{
    return FakeAgent::address(n).toString().toLatin1();
}

} // namespace

class TestSuplantacion : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalaEnRed> s;

    QString base_de_datos()
    {
        QStringList filas;
        Statement q = s->datos.db().query(QStringLiteral(
            "SELECT Login || '|' || Pass || '|' || BonoTiempo || '|' || Intropass FROM cuentas "
            "UNION ALL SELECT 'mov ' || count(*) FROM movcuentas"));
        while (q.next())
            filas << q.text(0);
        return filas.join(QLatin1Char('\n'));
    }

private slots:
    void initTestCase() { qRegisterMetaType<TTareaCliente *>(); }

    void init()
    {
        s = std::make_unique<SalaEnRed>();
        QVERIFY(s->cuenta_en_bd(QStringLiteral("ana"), QStringLiteral("uno"), "2", 3600));
        QVERIFY(s->cuenta_en_bd(QStringLiteral("luis"), QStringLiteral("dos"), "0", 0));
        QVERIFY(s->sql("UPDATE cuentas SET Intropass = 1 WHERE Login = 'luis'"));
        QVERIFY(s->puesto_en_bd(kEnUso, QString::fromLatin1(ip(kEnUso)), 33, QStringLiteral("ana"),
                                QStringLiteral("2"), 1800));
        QVERIFY(s->puesto_en_bd(kLibre, QString::fromLatin1(ip(kLibre))));
        QVERIFY(s->puesto_en_bd(kAdm, QString::fromLatin1(ip(kAdm)), 25));
        QVERIFY(s->puesto_en_bd(kVecino, QString::fromLatin1(ip(kVecino))));
        QVERIFY2(s->arrancar(), qPrintable(s->errores.join(QLatin1Char('\n'))));
        s->segundos(1);
        // Each station has spoken once from its own address; a forced password change for
        // luis is pending at the free station.
        for (int n : {kEnUso, kLibre, kAdm, kVecino}) {
            FakeAgent *a = s->agente(n);
            QVERIFY(a);
            QCOMPARE(s->enviar(*a, ip(n) + '\t' + ip(n) + "\tHOLA\t"), s->puesto(n));
        }
        QVERIFY(s->enviar(*s->agentes[kLibre], ip(kLibre) + '\t' + ip(kLibre) + "\tCLI\tluis\tdos"));
        QCOMPARE(s->puesto(kLibre)->login_cambio_pass, QStringLiteral("luis"));
        QTRY_VERIFY(s->agentes[kLibre]->texts().contains("CLI\t21"));
        s->segundos(1);
        QVERIFY(s->errores.isEmpty());
    }

    void cleanup() { s.reset(); }

    void spoofedMessagesChangeNothing_data()
    {
        QTest::addColumn<int>("desde");
        QTest::addColumn<int>("victima");
        QTest::addColumn<QByteArray>("identidades");
        QTest::addColumn<QByteArray>("carga");

        struct Caso {
            const char *nombre;
            int victima;
            const char *carga;
        };
        const Caso casos[] = {
            {"login", kLibre, "CLI\tana\tuno"},
            {"forced password", kLibre, "SETPASS\tmia\t1"},
            {"password", kEnUso, "SETPASS\tmia\t"},
            {"close", kEnUso, "CLINO\t"},
            {"card end", kEnUso, "TARNO\t"},
            {"pause end", kEnUso, "FINPAU\t"},
            {"administrator mode", kEnUso, "ADM"},
            {"administrator mode off", kAdm, "FINADM"},
            {"time setting", kEnUso, "PINGTAR\t99999\t1.5"},
            {"card ack", kEnUso, "ACK\t"},
            {"print job", kEnUso, "IMPPAU\tHP\t7\tx.doc\t900\t9"},
            {"print confirmation", kEnUso, "IMPCON\t2\tHP\t7\t1"},
            {"chat", kEnUso, "MSG\tsoy yo"},
        };
        for (const Caso &c : casos) {
            for (int desde : {kVecino, kExtrano}) {
                // Both identities the victim's; or the victim first and the sender's own second,
                // which the first record in list order (the victim) takes.
                const QByteArray ambas = ip(c.victima) + '\t' + ip(c.victima) + '\t';
                const QByteArray mezcla = ip(c.victima) + '\t' + ip(desde) + '\t';
                QTest::addRow("%s from %d", c.nombre, desde)
                    << desde << c.victima << ambas << QByteArray(c.carga);
                QTest::addRow("%s from %d, own address second", c.nombre, desde)
                    << desde << c.victima << mezcla << QByteArray(c.carga);
            }
        }
    }

    void spoofedMessagesChangeNothing()
    {
        QFETCH(int, desde);
        QFETCH(int, victima);
        QFETCH(QByteArray, identidades);
        QFETCH(QByteArray, carga);

        FakeAgent *impostor = desde == kVecino ? s->agentes[kVecino].get() : s->agente(kExtrano);
        QVERIFY(impostor);
        impostor->clearTexts();
        std::map<int, Foto> antes;
        for (int n : {kEnUso, kLibre, kAdm, kVecino})
            antes[n] = foto(*s->puesto(n));
        const QString bd = base_de_datos();
        const QString log = RegistroActividad::fichero_del_dia(s->reloj.today());
        const bool habiaLog = QFile::exists(log);

        QCOMPARE(s->enviar(*impostor, identidades + carga), nullptr);
        s->segundos(1);

        for (int n : {kEnUso, kLibre, kAdm, kVecino}) {
            Foto despues = foto(*s->puesto(n));
            // Only what a second of use changes: the time of the prepaid use counts down.
            if (n == kEnUso)
                despues.tiempo += 1000;
            QVERIFY2(despues == antes[n], qPrintable(QStringLiteral("station %1 changed").arg(n)));
        }
        QCOMPARE(s->puesto(victima)->desconectado, false);
        QCOMPARE(base_de_datos(), bd);
        QCOMPARE(QFile::exists(log), habiaLog);
        QVERIFY(s->impresion.trabajos.isEmpty());
        QVERIFY(s->impresion.confirmaciones.isEmpty());
        QVERIFY(s->login->logins_en_validacion().isEmpty());
        QVERIFY(s->errores.isEmpty());

        // The impostor gets none of the victim's texts; the victim still gets its own.
        FakeAgent &propio = *s->agentes[victima];
        propio.clearTexts();
        QVERIFY(propio.waitForTexts(3));
        if (desde == kVecino) {
            for (const QByteArray &t : impostor->texts())
                QCOMPARE(t, QByteArray("PING\tLIBRE\t"));
        } else {
            QVERIFY(impostor->texts().isEmpty());
        }
    }

    // The same messages from the station's own address do take effect.
    void theStationsOwnMessagesCount()
    {
        FakeAgent &enUso = *s->agentes[kEnUso];
        const QByteArray yo = ip(kEnUso) + '\t' + ip(kEnUso) + '\t';
        QCOMPARE(s->enviar(enUso, yo + "PINGTAR\t42\t1"), s->puesto(kEnUso));
        QCOMPARE(s->puesto(kEnUso)->tiempo_ms, 42);
        QCOMPARE(s->puesto(kEnUso)->estado_puesto, quint8(TARJETA));

        FakeAgent &libre = *s->agentes[kLibre];
        const QByteArray suyo = ip(kLibre) + '\t' + ip(kLibre) + '\t';
        QCOMPARE(s->enviar(libre, suyo + "SETPASS\tmia\t1"), s->puesto(kLibre));
        QCOMPARE(s->valor("SELECT Pass FROM cuentas WHERE Login = 'luis'").toString(), QStringLiteral("mia"));
        QCOMPARE(s->enviar(libre, suyo + "ADM"), s->puesto(kLibre));
        QCOMPARE(s->puesto(kLibre)->estado_puesto, quint8(ADM));
    }

    // Stations known by host name: a message naming the host from another address is dropped
    // even once the name has been resolved.
    void byHostNameTheResolvedAddressDecides()
    {
        s.reset();
        s = std::make_unique<SalaEnRed>();
        QVERIFY(s->sql("UPDATE opciones SET Host = 1"));
        QVERIFY(s->sql("INSERT INTO puestos (npuesto, ip, host) VALUES (30, '127.0.0.30', 'localhost')"));
        QVERIFY(s->arrancar());
        FakeAgent *impostor = s->agente(kVecino);
        FakeAgent *propio = s->agente(1);
        QVERIFY(impostor && propio);
        QCOMPARE(s->enviar(*propio, "localhost\tlocalhost\tHOLA\t"), s->puesto(30));
        QCOMPARE(s->enviar(*impostor, "localhost\tlocalhost\tADM"), nullptr);
        QCOMPARE(s->puesto(30)->estado_puesto, quint8(LIBRE));
        QCOMPARE(s->enviar(*propio, "localhost\tlocalhost\tADM"), s->puesto(30));
        QCOMPARE(s->puesto(30)->estado_puesto, quint8(ADM));
    }

    // Stations known by host name under a flood of logins naming the station from 40 other
    // addresses, while the name server takes 200 ms a lookup: every login of the station
    // itself is answered, and no message starts a lookup.
    void byHostNameASpoofedFloodLeavesEveryLoginAnswered()
    {
        constexpr int kVueltas = 15;
        s.reset();
        s = std::make_unique<SalaEnRed>();
        QVERIFY(s->sql("UPDATE opciones SET Host = 1, cad_cue = 0"));
        QVERIFY(s->sql("INSERT INTO puestos (npuesto, ip, host) VALUES (30, '127.0.0.99', 'puesto30')"));
        QVERIFY(s->cuenta_en_bd(QStringLiteral("eva"), QStringLiteral("tres"), "0", 0));
        s->crear();
        int consultas = 0;
        s->servidor->setResolutor([&](const QString &, const TServidorPuestos::Respuesta &r) {
            ++consultas;
            QTimer::singleShot(200, s->servidor, [r] { r({FakeAgent::address(1)}); });
        });
        QVERIFY(s->arrancar());
        const QByteArray yo = "puesto30\tpuesto30\t";
        FakeAgent *propio = s->agente(1);
        QVERIFY(propio);
        QCOMPARE(s->enviar(*propio, yo + "HOLA\t"), s->puesto(30));
        QList<FakeAgent *> impostores;
        for (int n = 40; n < 80; ++n) {
            impostores << s->agente(n);
            QVERIFY(impostores.last());
        }

        int respondidos = 0;
        for (int vuelta = 0; vuelta < kVueltas; ++vuelta) {
            for (FakeAgent *i : std::as_const(impostores))
                QVERIFY(i->send(yo + "CLI\teva\tfalsa"));
            QVERIFY(propio->send(yo + "CLI\teva\ttres"));
            if (SalaEnRed::esperar(*propio, "PING\tOCUPADO\t", 2000).isEmpty())
                continue;
            ++respondidos;
            // The use is counted, then ends and is charged: the account is free for the next.
            s->segundos(1);
            QCOMPARE(s->enviar(*propio, yo + "CLINO\t"), s->puesto(30));
            s->segundos(1);
            QVERIFY(!SalaEnRed::esperar(*propio, "PING\tLIBRE\t").isEmpty());
            // A station logs in only a few times a minute: the next login comes a minute later.
            s->reloj.advance(TFrenoLogin::kVentanaMs);
        }
        QCOMPARE(respondidos, kVueltas);
        QCOMPARE(consultas, 1);
        QCOMPARE(s->servidor->mensajes_en_espera(), 0);
        QVERIFY2(s->errores.isEmpty(), qPrintable(s->errores.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestSuplantacion)
#include "test_suplantacion.moc"
