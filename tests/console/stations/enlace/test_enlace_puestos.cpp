// The station link's network side over real TCP on loopback: the rules of the link (address
// check, idle limit, flood limit, wire bytes, offline marking, closed connections, one connection
// per station), the sends on the grid through a stall, and commands racing the sends.
#include "SalaEnlace.h"

#include "RanuraPuesto.h"

#include <QElapsedTimer>
#include <QThread>

#include <random>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray id(int n)
{
    return FakeAgent::address(n).toString().toLatin1();
}

} // namespace

class Enlace : public SalaEnlace
{
};

TEST_F(Enlace, StationGetsItsTextWithCrEveryPeriodInWindows1252)
{
    arrancar(false, 50);
    registrar(5, 50, QStringLiteral("PING\tOCUPADO\t0\t1:05:09\t0\tMuñoz\t\t0\t0123456789\t0"));
    FakeAgent *a = conectado(5);
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->waitForTexts(3));
    for (const QByteArray &t : a->texts()) {
        EXPECT_EQ(t, QByteArray("PING\tOCUPADO\t0\t1:05:09\t0\tMu\xf1oz\t\t0\t0123456789\t0"));
    }
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_EQ(mensajes.at(0).bytes, id(5) + '\t' + id(5) + "\tMSG\t");
    EXPECT_EQ(mensajes.at(0).origen, FakeAgent::address(5));
}

TEST_F(Enlace, AMessageReachesTheWindowThreadOnlyFromTheAddressOfAStationItNames)
{
    arrancar(false, 50);
    registrar(5, 50);
    registrar(6, 50);
    // A host name still being looked up: the window thread decides once it is known.
    enlace->registrar(7, QStringLiteral("puesto7"), {}, 50);
    FakeAgent *intruso = agente(6);
    ASSERT_TRUE(intruso);
    const QByteArray falsos[] = {id(5) + '\t' + id(5) + "\tCLINO\t", "x\t" + id(5) + "\tADM", "hola\tque\ttal"};
    for (quint64 i = 0; i < 3; ++i) {
        ASSERT_TRUE(intruso->send(falsos[i]));
        ASSERT_TRUE(QTest::qWaitFor([&] { return enlace->descartados() == i + 1; }, 5000));
    }
    ASSERT_TRUE(intruso->send("puesto7\tpuesto7\tCLI\ta\tb"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mensajes.size() == 1; }, 5000));
    enlace->poner_direcciones_nombre(QStringLiteral("puesto7"), {FakeAgent::address(7)});
    enlace->sincronizar();
    ASSERT_TRUE(intruso->send("puesto7\tpuesto7\tCLI\ta\tb"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return enlace->descartados() == 4; }, 5000));
    ASSERT_TRUE(intruso->sendPayload("MSG\tyo"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mensajes.size() == 2; }, 5000));
    EXPECT_EQ(mensajes.at(1).bytes, id(6) + '\t' + id(6) + "\tMSG\tyo");
    EXPECT_EQ(conexion_de.count(5), 0u);
    EXPECT_EQ(conexion_de.at(6), mensajes.at(1).conexion);
}

TEST_F(Enlace, AStationGoesOfflineOnceAtASendWithoutConnectionAndAgainWhenItsConnectionCloses)
{
    arrancar(false, 50);
    registrar(5, 50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return enlace->envios(5) >= 4; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(sin_conexion, QList<int>{5});
    FakeAgent *a = conectado(5);
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->waitForTexts(2));
    const quint64 c = conexion_de.at(5);
    a->disconnectFromConsole();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sin_conexion.size() == 2; }, 5000));
    EXPECT_EQ(sin_conexion, (QList<int>{5, 5}));
    EXPECT_EQ(cerradas, QList<quint64>{c});
}

TEST_F(Enlace, IdleConnectionsThatNameNoStationAreClosed)
{
    arrancar(false, 50);
    enlace->setLimiteInactividad(100);
    registrar(6, 50);
    FakeAgent *extrano = agente(9);
    ASSERT_TRUE(extrano && extrano->send("hola\tque\ttal"));
    FakeAgent *a6 = conectado(6);
    ASSERT_TRUE(a6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !extrano->isConnected(); }, 5000));
    const int antes = int(a6->texts().size());
    ASSERT_TRUE(a6->waitForTexts(antes + 4));
    EXPECT_TRUE(a6->isConnected());
}

// A station's messages are a few hundred bytes. A connection that floods (one read of more
// than 64 KB: blocks of 1 MB, or back-to-back writes of 16 KB) is closed and counted, whatever
// it named; the other stations get every send of their grid meanwhile and keep their
// connections.
TEST_F(Enlace, AConnectionThatFloodsIsClosedAndTheOthersKeepTheirGrid)
{
    constexpr int kPuestos = 4;
    constexpr int kInundador = 9;
    constexpr qint64 kPeriodo = 100;
    arrancar(true, qint32(kPeriodo));
    for (int n = 1; n <= kPuestos; ++n)
        registrar(n, qint32(kPeriodo));
    registrar(kInundador, qint32(kPeriodo));
    for (int n = 1; n <= kPuestos; ++n) {
        ASSERT_TRUE(conectado(n)) << n;
    }
    struct Caso {
        const char *nombre;
        int bloque;
    };
    const Caso casos[] = {{"blocks of 1 MB", 1024 * 1024}, {"writes of 16 KB", 16 * 1024}};
    quint64 cerradas = 0;
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Named as the station, from its own address, then the flood until the console closes it.
        std::atomic<bool> cortado{false};
        std::atomic<qint64> enviados{0};
        std::thread inundador([&] {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(FakeAgent::address(kInundador).toIPv4Address());
            sockaddr_in consola{};
            consola.sin_family = AF_INET;
            consola.sin_port = htons(enlace->puerto());
            consola.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const timeval limite{20, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limite, sizeof limite);
            if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
                ::connect(fd, reinterpret_cast<sockaddr *>(&consola), sizeof consola) != 0) {
                ::close(fd);
                return;
            }
            const QByteArray nombre = id(kInundador) + '\t' + id(kInundador) + "\tMSG\t";
            ::send(fd, nombre.constData(), size_t(nombre.size()), MSG_NOSIGNAL);
            ::usleep(50 * 1000);
            const QByteArray bloque(caso.bloque, 'x');
            // A console that never cuts it off gets 64 MB.
            while (enviados.load() < 64 * 1024 * 1024) {
                const ssize_t n = ::send(fd, bloque.constData(), size_t(bloque.size()), MSG_NOSIGNAL);
                if (n <= 0) {
                    cortado = n < 0 && (errno == EPIPE || errno == ECONNRESET);
                    break;
                }
                enviados += n;
            }
            ::close(fd);
        });
        // The grid goes on, one send per station and period, while the flood lasts.
        for (int paso = 0; paso < 10; ++paso) {
            std::map<int, quint64> antes;
            for (int n = 1; n <= kPuestos; ++n)
                antes[n] = enlace->envios(n);
            avanzar(kPeriodo);
            for (int n = 1; n <= kPuestos; ++n) {
                ASSERT_EQ(enlace->envios(n), antes[n] + 1) << "station " << n;
                ASSERT_TRUE(agentes[n]->waitForTexts(int(enlace->envios(n)))) << "station " << n;
            }
        }
        inundador.join();
        EXPECT_TRUE(cortado) << "the console kept reading after " << enviados.load() << " bytes";
        ++cerradas;
        EXPECT_EQ(enlace->excedidas(), cerradas);
        ASSERT_TRUE(QTest::qWaitFor([&] { return enlace->conexiones() == kPuestos; }, 5000));
        for (int n = 1; n <= kPuestos; ++n) {
            EXPECT_TRUE(agentes[n]->isConnected()) << n;
        }
    }
    // Nothing over the bound reached the window thread.
    for (const TMensajeEnlace &m : std::as_const(mensajes)) {
        EXPECT_LE(m.bytes.size(), TMotorEnlace::kMaxMensaje);
    }
}

// The connections that a batch of messages hands over reach the network thread together, yet
// before anything asked of it while the batch is handled: a send asked at once for the station
// that just named itself goes on its new connection.
TEST_F(Enlace, ASendAskedWhileABatchIsHandledGoesOnTheConnectionItHandedOver)
{
    arrancar(false, 3600 * 1000);
    registrar(5, 3600 * 1000, QStringLiteral("MSG\thola"));
    QObject::connect(enlace.get(), &TEnlacePuestos::mensajesRecibidos, enlace.get(), [this] {
        if (conexion_de.count(5))
            enlace->enviar_ahora(5);
    });
    FakeAgent *a = agente(5);
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->sendPayload("MSG\t"));
    ASSERT_TRUE(a->waitForTexts(1));
    EXPECT_EQ(a->texts().constFirst(), QByteArray("MSG\thola"));
    EXPECT_TRUE(sin_conexion.isEmpty());
}

TEST_F(Enlace, ANewerConnectionFromTheStationReplacesTheOlder)
{
    arrancar(false, 50);
    registrar(5, 50);
    FakeAgent *primero = conectado(5);
    ASSERT_TRUE(primero);
    const quint64 viejo = conexion_de.at(5);
    auto segundo = std::make_unique<FakeAgent>(FakeAgent::address(5));
    ASSERT_TRUE(segundo->connectTo(enlace->puerto()));
    ASSERT_TRUE(segundo->sendPayload("MSG\totra"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !primero->isConnected(); }, 5000));
    ASSERT_TRUE(segundo->waitForTexts(2));
    EXPECT_TRUE(segundo->isConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return cerradas.contains(viejo); }, 5000));
}

TEST_F(Enlace, ConnectionsThatNameNoStationAreCappedPerAddressOldestFirst)
{
    arrancar(false, 50);
    std::vector<std::unique_ptr<FakeAgent>> extranos;
    for (int i = 0; i <= TMotorEnlace::kSinNombrePorDireccion; ++i) {
        extranos.push_back(std::make_unique<FakeAgent>(FakeAgent::address(9)));
        ASSERT_TRUE(extranos.back()->connectTo(enlace->puerto()));
        enlace->sincronizar();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !extranos.front()->isConnected(); }, 5000));
    for (std::size_t i = 1; i < extranos.size(); ++i) {
        EXPECT_TRUE(extranos[i]->isConnected()) << i;
    }
    // Another address has its own allowance.
    FakeAgent otro(FakeAgent::address(10));
    ASSERT_TRUE(otro.connectTo(enlace->puerto()));
    enlace->sincronizar();
    QTest::qWait(50);
    EXPECT_TRUE(otro.isConnected());
    EXPECT_TRUE(extranos[1]->isConnected());
}

TEST_F(Enlace, APausedStationSendsNothingAndGoesOnWithItsWaitWhenResumed)
{
    arrancar(true, 1000);
    registrar(5, 1000);
    FakeAgent *a = conectado(5);
    ASSERT_TRUE(a);
    avanzar(1000);
    ASSERT_EQ(enlace->envios(5), 1u);
    avanzar(400);
    enlace->pausar(5);
    enlace->sincronizar();
    for (int i = 0; i < 5; ++i)
        avanzar(1000);
    EXPECT_EQ(enlace->envios(5), 1u);
    enlace->reanudar(5);
    enlace->sincronizar();
    avanzar(575);
    EXPECT_EQ(enlace->envios(5), 1u);
    avanzar(25);   // the 600 ms left of its wait
    EXPECT_EQ(enlace->envios(5), 2u);
    ASSERT_TRUE(a->waitForTexts(2));
}

// A blocking step of 300 ms in a handler of the window thread: the sends go on from the
// network thread on their grid meanwhile, and what the stations sent during the stall comes
// in one batch. Then the network side itself misses two deadlines (the clock jumps 2.3 s):
// each station is sent once at once, and its following sends are back on its grid.
TEST_F(Enlace, StallsNeitherBunchNorShiftTheSends)
{
    constexpr int kPuestos = 8;
    constexpr qint64 kPeriodo = 1000;
    arrancar(true, qint32(kPeriodo));
    const qint64 t0 = reloj.load();
    std::map<int, qint64> primera;
    for (int n = 1; n <= kPuestos; ++n) {
        // Spread first waits, as the room starts its stations.
        primera[n] = kPeriodo - kPeriodo * (n - 1) / kPuestos;
        registrar(n, qint32(primera[n]));
    }
    for (int n = 1; n <= kPuestos; ++n) {
        ASSERT_TRUE(conectado(n)) << n;
    }
    // Sends due by t on a station's grid.
    const auto debidos = [&](int n, qint64 t) {
        const qint64 base = t0 + primera[n];
        return t < base ? quint64(0) : quint64((t - base) / kPeriodo + 1);
    };
    const auto comprobar = [&](const char *donde) {
        for (int n = 1; n <= kPuestos; ++n) {
            ASSERT_EQ(enlace->envios(n), debidos(n, reloj.load())) << donde << " station " << n;
        }
    };
    for (int i = 0; i < 60; ++i) {
        avanzar(25);
        comprobar("before");
    }

    // The window thread stalls in a handler while time goes on for the network thread, and
    // the other stations speak meanwhile.
    std::atomic<bool> en_pausa{false};
    std::atomic<bool> hecho{false};
    bool bloqueado = false;
    QObject::connect(enlace.get(), &TEnlacePuestos::mensajesRecibidos, enlace.get(), [&] {
        if (bloqueado)
            return;
        bloqueado = true;
        QElapsedTimer t;
        t.start();
        for (int n = 2; n <= kPuestos; ++n)
            agentes[n]->send(id(n) + '\t' + id(n) + "\tMSG\tdurante");
        en_pausa = true;
        while ((!hecho || enlace->pendientes() < kPuestos - 1 || t.elapsed() < 300) && t.elapsed() < 10000)
            QThread::msleep(1);
        en_pausa = false;
    });
    const int lotes_antes = lotes;
    std::vector<quint64> durante;
    std::thread tiempo([&] {
        while (!en_pausa)
            std::this_thread::yield();
        for (int i = 0; i < 10; ++i) {
            reloj += 25;
            enlace->despertar();
            enlace->sincronizar();
            for (int n = 1; n <= kPuestos; ++n)
                durante.push_back(enlace->envios(n) - debidos(n, reloj.load()));
        }
        hecho = true;
    });
    ASSERT_TRUE(agentes[1]->sendPayload("MSG\tuno"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bloqueado && !en_pausa; }, 15000));
    tiempo.join();
    ASSERT_EQ(durante.size(), std::size_t(10 * kPuestos));
    for (quint64 d : durante) {
        EXPECT_EQ(d, 0u) << "a send waited for the window thread";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return mensajes.size() >= kPuestos + 1 + kPuestos - 1; }, 5000));
    EXPECT_EQ(lotes - lotes_antes, 2) << "the messages of the stall come in one batch";

    // The network side misses two deadlines of every station.
    std::map<int, quint64> antes;
    for (int n = 1; n <= kPuestos; ++n)
        antes[n] = enlace->envios(n);
    avanzar(2300);
    for (int n = 1; n <= kPuestos; ++n) {
        EXPECT_EQ(enlace->envios(n), antes[n] + 1) << "station " << n << " sent once after the stall";
    }
    // Back on the grid: from here each send comes exactly at its grid point.
    const qint64 reanudado = reloj.load();
    for (int i = 0; i < 120; ++i) {
        avanzar(25);
        for (int n = 1; n <= kPuestos; ++n)
            ASSERT_EQ(enlace->envios(n), antes[n] + 1 + debidos(n, reloj.load()) - debidos(n, reanudado))
                << "station " << n << " at +" << reloj.load() - t0;
    }
    for (int n = 1; n <= kPuestos; ++n) {
        ASSERT_TRUE(agentes[n]->waitForTexts(int(enlace->envios(n)))) << n;
        EXPECT_EQ(agentes[n]->texts().size(), qsizetype(enlace->envios(n)));
        for (const QByteArray &t : agentes[n]->texts()) {
            ASSERT_EQ(t, QByteArray("PING\tLIBRE\t"));
        }
    }
}

// The window thread queues commands while the network thread sends on its own: over 10,000
// commands, each reaches the station exactly once or was refused with the station's queue
// full; none is lost, none is sent twice, and they arrive in order.
TEST_F(Enlace, QueuedCommandsRaceTheSendsAndEachIsSentOnceOrRefused)
{
    constexpr int kOrdenes = 10000;
    arrancar(true, 25);
    registrar(5, 25);
    FakeAgent *a = conectado(5);
    ASSERT_TRUE(a);
    std::vector<char> rechazada(kOrdenes + 1, 0);
    std::mt19937 azar(5);
    for (int k = 1; k <= kOrdenes; ++k) {
        if (!enlace->poner_orden(5, QStringLiteral("MSG\t%1").arg(k)))
            rechazada[std::size_t(k)] = 1;
        switch (azar() % 4) {
        case 0:
            break;   // another command before the next send
        case 1:
            reloj += 25;
            enlace->despertar();   // the send races the next command
            break;
        default:
            avanzar(25);
        }
        if (k % 500 == 0)
            QCoreApplication::processEvents();
    }
    // What still waits goes, one per period.
    for (int i = 0; i <= TRanuraPuesto::kMaxOrdenes; ++i)
        avanzar(25);
    EXPECT_TRUE(enlace->ordenes_pendientes(5).empty());
    const int total = int(enlace->envios(5));
    ASSERT_TRUE(a->waitForTexts(total, 20000));
    std::vector<int> veces(kOrdenes + 1, 0);
    int ultimo = 0;
    for (const QByteArray &t : a->texts()) {
        if (!t.startsWith("MSG\t")) {
            ASSERT_EQ(t, QByteArray("PING\tLIBRE\t"));
            continue;
        }
        const int k = t.mid(4).toInt();
        ASSERT_GT(k, ultimo);
        ultimo = k;
        ++veces[std::size_t(k)];
    }
    int enviadas = 0;
    for (int k = 1; k <= kOrdenes; ++k) {
        ASSERT_EQ(veces[std::size_t(k)] + rechazada[std::size_t(k)], 1) << "command " << k;
        enviadas += veces[std::size_t(k)];
    }
    // The sends fell behind: the queue filled and refused some.
    EXPECT_GT(enviadas, kOrdenes / 4);
    EXPECT_LT(enviadas, kOrdenes);
}

// A station registered again by its owner (its sends started after loading) keeps the commands
// queued before, in order; one registered by another owner (a record rebuilt) starts empty.
TEST_F(Enlace, RegisteredAgainByItsOwnerAStationKeepsItsQueuedCommands)
{
    arrancar(true, 100);
    int dueno = 0, otro = 0;
    enlace->registrar(5, ip(5), {FakeAgent::address(5)}, 100, &dueno);
    enlace->poner_texto(5, QStringLiteral("PING\tLIBRE\t"));
    ASSERT_TRUE(enlace->poner_orden(5, QStringLiteral("MSG\tuno"), 1));
    ASSERT_TRUE(enlace->poner_orden(5, QStringLiteral("OFF\t1"), 6));
    enlace->registrar(5, ip(5), {FakeAgent::address(5)}, 100, &dueno);
    EXPECT_EQ(enlace->ordenes_pendientes(5), (std::vector<quint8>{1, 6}));
    enlace->poner_texto(5, QStringLiteral("PING\tLIBRE\t"));
    FakeAgent *a = conectado(5);
    ASSERT_TRUE(a);
    for (int i = 0; i < 3; ++i)
        avanzar(100);
    ASSERT_TRUE(a->waitForTexts(3));
    EXPECT_EQ(a->texts().mid(0, 3), (QList<QByteArray>{"MSG\tuno", "OFF\t1", "PING\tLIBRE\t"}));
    ASSERT_TRUE(enlace->poner_orden(5, QStringLiteral("MSG\tdos"), 1));
    enlace->registrar(5, ip(5), {FakeAgent::address(5)}, 100, &otro);
    EXPECT_TRUE(enlace->ordenes_pendientes(5).empty());
}
