// Wake-on-LAN and MAC discovery on the wire, inside a private network namespace: listeners on
// UDP port 9 take the packets, a node-status responder of ours answers on 127.0.0.N:137.
#include "ConnectedDatabase.h"
#include "EspacioPrivado.h"
#include "RespondedorNbstat.h"

#include "Database.h"
#include "TrabajoWol.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QUdpSocket>

#include <map>
#include <memory>

namespace {

// Builds the expected Wake-on-LAN magic packet: six 0xFF bytes, then the 6-byte MAC repeated 16
// times, 102 bytes in all. hex is the MAC without separators.
QByteArray paquete(const char *hex)
{
    QByteArray p(6, char(0xFF));
    for (int i = 0; i < 16; ++i)
        p += QByteArray::fromHex(hex);
    return p;
}

QHostAddress local(int n)
{
    // Station N's address is 127.0.0.N; each listener and responder binds there.
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(n));
}

// What reached each listener, read once the run has ended (loopback delivers at send).
QList<QByteArray> recibidos(QUdpSocket &s)
{
    QList<QByteArray> r;
    // Drains every queued datagram, so a second call on the same socket returns only what arrived
    // after the first.
    while (s.hasPendingDatagrams())
        r << s.receiveDatagram().data();
    return r;
}

} // namespace

// Each slot between init and cleanup gets a fresh database and none of the listeners from earlier
// slots.
class TestWolRed : public QObject
{
    Q_OBJECT

    std::unique_ptr<ConnectedDatabase> bd;
    // Keyed by station number and kept until cleanup, so that datagrams queue on them until they
    // are read.
    std::map<int, std::unique_ptr<QUdpSocket>> oyentes;

    void oyente(int n)
    {
        auto s = std::make_unique<QUdpSocket>();
        // A bind failure is reported with the socket's error and leaves no listener for n.
        QVERIFY2(s->bind(local(n), 9), qPrintable(s->errorString()));
        oyentes[n] = std::move(s);
    }

    bool fila(int n, const char *mac, qint64 grupo = 0)
    {
        // A null mac is stored as SQL NULL; the host is "pcN".
        return bd->sql("INSERT INTO puestos (npuesto, ip, host, mac, grupo) VALUES (?, ?, ?, ?, ?)",
                       {n, local(n).toString(), QStringLiteral("pc%1").arg(n),
                        mac ? QVariant(QLatin1String(mac)) : QVariant(), grupo});
    }

    // Runs the worker to its end; the results as (number, mac, sent).
    QList<QVariantList> correr(TTrabajoWol::Modo modo, const QList<PuestoWol> &puestos, const ConsultaMac &c = {})
    {
        TTrabajoWol trabajo;
        QSignalSpy resultados(&trabajo, &TTrabajoWol::resultado);
        QSignalSpy fin(&trabajo, &TTrabajoWol::terminado);
        trabajo.comenzar(modo, puestos, c);
        // After 10 s without terminado, an empty list comes back, which every caller's size or
        // content check then fails.
        if (!fin.wait(10000))
            return {};
        QList<QVariantList> r;
        for (const QList<QVariant> &a : resultados)
            r << QVariantList{a.at(1), a.at(2), a.at(3)};
        return r;
    }

private slots:
    void init()
    {
        MV_REQUIERE_ESPACIO_QT(preparar_difusion);
        // A fresh database per slot, so rows from one test never reach the next.
        bd = std::make_unique<ConnectedDatabase>();
    }
    void cleanup()
    {
        oyentes.clear();
        bd.reset();
    }

    void wakesOneStationOrAGroupByAddress()
    {
        // filas_despertar with -1 and 7 picks station 7 alone; with group 4 and 0 it picks that
        // group's four rows, with 8 third and 9 fourth. Dash or colon separators and either letter
        // case give the same packet for 5 and 6. Station 8 is reported sent although no listener
        // gets anything, and station 9, with no MAC, is reported not sent.
        const qint64 grupo = 4;
        QVERIFY(bd->sql("INSERT INTO Grupos (ID, Nombre) VALUES (4, 'Norte')"));
        QVERIFY(fila(5, "00:1A:2B:3C:4D:5E", grupo));
        QVERIFY(fila(6, "00-1a-2b-3c-4d-5e", grupo));
        QVERIFY(fila(7, "AA-BB-CC-DD-EE-FF"));
        QVERIFY(fila(8, "00-1A-2B-3C-4D-5", grupo));   // 11 digits
        QVERIFY(fila(9, nullptr, grupo));
        for (int n : {5, 6, 7, 8, 9})
            oyente(n);

        QCOMPARE(correr(TTrabajoWol::Modo::Despertar, TTrabajoWol::filas_despertar(bd->datos, -1, 7)),
                 (QList<QVariantList>{{7, QStringLiteral("AA-BB-CC-DD-EE-FF"), true}}));
        // One packet per woken station, and only at its own address.
        QCOMPARE(recibidos(*oyentes[7]), QList<QByteArray>{paquete("aabbccddeeff")});
        QVERIFY(recibidos(*oyentes[5]).isEmpty());

        const QList<QVariantList> r = correr(TTrabajoWol::Modo::Despertar, TTrabajoWol::filas_despertar(bd->datos, grupo, 0));
        QCOMPARE(r.size(), 4);
        QCOMPARE(r.at(2), (QVariantList{8, QStringLiteral("00-1A-2B-3C-4D-5"), true}));   // listed "wolsuccess"
        QCOMPARE(r.at(3), (QVariantList{9, QString(), false}));                          // "wolfail"
        QCOMPARE(recibidos(*oyentes[5]), QList<QByteArray>{paquete("001a2b3c4d5e")});
        QCOMPARE(recibidos(*oyentes[6]), QList<QByteArray>{paquete("001a2b3c4d5e")});
        QVERIFY(recibidos(*oyentes[7]).isEmpty());
        QVERIFY(recibidos(*oyentes[8]).isEmpty());
        QVERIFY(recibidos(*oyentes[9]).isEmpty());
    }

    void wakesByBroadcastInHostNameMode()
    {
        // With the Host option set to 1, the packet goes to the IPv4 broadcast address rather than
        // to the station's address. A socket bound to any address on port 9 catches it, and
        // exactly one arrives.
        QVERIFY(bd->sql("UPDATE opciones SET Host = 1"));
        QVERIFY(bd->datos.opcion(QStringLiteral("Host")).toInt() == 1);
        QVERIFY(fila(5, "00-1A-2B-3C-4D-5E"));
        QUdpSocket todos;
        QVERIFY(todos.bind(QHostAddress::AnyIPv4, 9));
        QCOMPARE(correr(TTrabajoWol::Modo::Despertar, TTrabajoWol::filas_despertar(bd->datos, 0, 0)).size(), 1);
        QVERIFY(todos.hasPendingDatagrams());
        const QNetworkDatagram d = todos.receiveDatagram();
        QCOMPARE(d.data(), paquete("001a2b3c4d5e"));
        QCOMPARE(d.destinationAddress(), QHostAddress(QHostAddress::Broadcast));
        QVERIFY(!todos.hasPendingDatagrams());
    }

    // Only a well-formed answer with this query's id and a MAC other than zeros is stored
    // (lower case); every failure keeps the stored MAC. The neighbour table is the fallback.
    void discoveryStoresOnlyAGoodAnswer()
    {
        // Each station N answers on 127.0.0.N:137 in its own way. Station 5 sends a correct
        // answer, 6 an all-zero MAC, 7 nothing, 8 a wrong id, 9 a correct answer cut to 80 bytes,
        // and 10 nothing. Station 7's neighbour row has flags 0x0 and is not used; station 10's
        // has 0x2 and is.
        const QByteArray mac = QByteArray::fromHex("0A1B2C3D4E5F");
        struct Caso {
            int n;
            RespondedorNbstat::Respuesta respuesta;
            const char *esperado;   // stored afterwards
        };
        const auto con = [](auto f) { return RespondedorNbstat::Respuesta(f); };
        QList<Caso> casos = {
            {5, con([&](const QByteArray &p) { return Nbstat::respuesta(Nbstat::id_de(p), mac); }), "0a-1b-2c-3d-4e-5f"},
            {6, con([](const QByteArray &p) { return Nbstat::respuesta(Nbstat::id_de(p), QByteArray(6, '\0')); }), "AA-00-00-00-00-06"},
            {7, con([](const QByteArray &) { return QByteArray(); }), "AA-00-00-00-00-07"},
            {8, con([&](const QByteArray &p) { return Nbstat::respuesta(Nbstat::id_de(p) ^ 1, mac); }), "AA-00-00-00-00-08"},
            {9, con([&](const QByteArray &p) { return Nbstat::respuesta(Nbstat::id_de(p), mac).left(80); }), "AA-00-00-00-00-09"},
            {10, con([](const QByteArray &) { return QByteArray(); }), "11-22-33-44-55-66"},   // from the table
        };
        std::map<int, std::unique_ptr<RespondedorNbstat>> respondedores;
        QList<qint32> numeros;
        for (const Caso &c : casos) {
            // The padded number gives each station its own starting MAC: 5 gives AA-00-00-00-00-05
            // and 10 gives AA-00-00-00-00-10.
            QVERIFY(fila(c.n, qPrintable(QStringLiteral("AA-00-00-00-00-%1").arg(c.n, 2, 10, QLatin1Char('0')))));
            auto r = std::make_unique<RespondedorNbstat>();
            QVERIFY(r->escuchar(local(c.n), 137, c.respuesta));
            respondedores[c.n] = std::move(r);
            numeros << c.n;
        }
        // Written in the /proc/net/arp column layout and handed to the query as its neighbour
        // table.
        QTemporaryFile arp;
        QVERIFY(arp.open());
        arp.write("IP address       HW type     Flags       HW address            Mask     Device\n"
                  "127.0.0.7        0x1         0x0         77:77:77:77:77:77     *        lo\n"
                  "127.0.0.10       0x1         0x2         11:22:33:44:55:66     *        lo\n");
        arp.close();
        ConsultaMac consulta;
        consulta.espera_ms = 300;
        consulta.tabla_vecinos = arp.fileName();

        const QList<QVariantList> r = correr(TTrabajoWol::Modo::Descubrir, TTrabajoWol::filas_descubrir(bd->datos, numeros), consulta);
        QCOMPARE(r.size(), casos.size());
        // The worker only reports. Storing is a separate call, made here for every result,
        // failures included, and the expectations show that failures keep the old MAC.
        for (const QVariantList &x : r)
            TTrabajoWol::guardar_mac(bd->datos, x.at(0).toInt(), x.at(1).toString());
        for (int i = 0; i < casos.size(); ++i) {
            QCOMPARE(r.at(i).at(0).toInt(), casos.at(i).n);
            QCOMPARE(bd->valor("SELECT mac FROM puestos WHERE npuesto = ?", {casos.at(i).n}).toString(),
                     QLatin1String(casos.at(i).esperado));
            // Each responder is asked exactly once, so no station is queried twice.
            QCOMPARE(respondedores[casos.at(i).n]->peticiones(), 1);
        }
    }

    // Cancel stops before the next station: the worker has ended when detener returns, the
    // station after the one being asked is never asked, and nothing comes afterwards.
    void cancelStopsBeforeTheNextStation()
    {
        // Responders with no answer function leave station 5's query pending. Once it has been
        // asked, detener must return with the worker stopped. The zero-length wait then lets
        // queued events run, and still no resultado arrives and stations 6 and 7 are never asked.
        std::map<int, std::unique_ptr<RespondedorNbstat>> mudos;
        QList<qint32> numeros;
        for (int n : {5, 6, 7}) {
            QVERIFY(fila(n, "AA-00-00-00-00-01"));
            auto r = std::make_unique<RespondedorNbstat>();
            QVERIFY(r->escuchar(local(n), 137, {}));
            mudos[n] = std::move(r);
            numeros << n;
        }
        ConsultaMac consulta;
        consulta.tabla_vecinos = QStringLiteral("/nonexistent");
        auto trabajo = std::make_unique<TTrabajoWol>();
        QSignalSpy resultados(trabajo.get(), &TTrabajoWol::resultado);
        trabajo->comenzar(TTrabajoWol::Modo::Descubrir, TTrabajoWol::filas_descubrir(bd->datos, numeros), consulta);
        QTRY_COMPARE(mudos[5]->peticiones(), 1);
        trabajo->detener();
        QVERIFY(!trabajo->en_marcha());
        QTest::qWait(0);
        QCOMPARE(resultados.count(), 0);
        QCOMPARE(mudos[6]->peticiones(), 0);
        QCOMPARE(mudos[7]->peticiones(), 0);

        // Start again runs from the first station.
        QSignalSpy fin(trabajo.get(), &TTrabajoWol::terminado);
        // The restart waits 50 ms per station and must end within 5 s with three results, the
        // first one for station 5.
        consulta.espera_ms = 50;
        trabajo->comenzar(TTrabajoWol::Modo::Descubrir, TTrabajoWol::filas_descubrir(bd->datos, numeros), consulta);
        QVERIFY(fin.wait(5000));
        QCOMPARE(resultados.count(), 3);
        QCOMPARE(resultados.first().at(1).toInt(), 5);
        trabajo.reset();
    }
};

// Provides a main without a GUI application; the moc include supplies the generated code for the
// Q_OBJECT class in this file.
QTEST_GUILESS_MAIN(TestWolRed)
#include "test_wol_red.moc"
