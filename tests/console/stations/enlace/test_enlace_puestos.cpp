// The station link's network side over real TCP on loopback: the rules of the link (address
// check, idle limit, flood limit, wire bytes, offline marking, closed connections, one connection
// per station), the sends on the grid through a stall, and commands racing the sends.
#include "SalaEnlace.h"

#include "RanuraPuesto.h"

#include <QElapsedTimer>
#include <QThread>

#include <map>
#include <numeric>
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

// A station's messages are a few hundred bytes. A connection that floods (blocks of 1 MB, or
// back-to-back writes of 16 KB) is read in pieces of at most 64 KB, each one message, and
// closed and counted once it has sent more than its rate allows, whatever it named; the other
// stations get every send of their grid meanwhile and keep their connections.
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
            const int fd = conectarCrudo(kInundador);
            if (fd < 0)
                return;
            const timeval limite{20, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limite, sizeof limite);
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
        // The window thread goes on taking the messages, so the flood goes on being read.
        EXPECT_TRUE(QTest::qWaitFor([&] { return enlace->excedidas() > cerradas; }, 15000));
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

// The window thread takes the stations' messages in batches. One connection may have at most
// kMaxEnEspera of them waiting for it: past that the connection is not read, the bytes stay in
// the kernel and TCP holds the station back, while the other stations are read and sent to.
// Once the window thread has taken them the connection is read again: what waited comes, as
// the messages one read delivers, and nothing is lost.
TEST_F(Enlace, AConnectionWhoseMessagesWaitIsNotReadUntilTheWindowThreadTakesThem)
{
    constexpr int kEspera = TMotorEnlace::kMaxEnEspera;
    constexpr qint64 kPeriodo = 100;
    arrancar(true, qint32(kPeriodo));
    for (int n : {1, 2, 9})
        registrar(n, qint32(kPeriodo));
    ASSERT_TRUE(conectado(1));
    ASSERT_TRUE(conectado(2));
    const int fd = conectarCrudo(9, 64 * 1024);
    ASSERT_GE(fd, 0);
    // What station 9 wrote, what reached the window thread, and its most in one batch.
    QByteArray escrito;
    QList<QByteArray> recibidos;
    int maxPorLote = 0;
    QObject::connect(enlace.get(), &TEnlacePuestos::mensajesRecibidos, enlace.get(),
                     [&](const QList<TMensajeEnlace> &lote) {
                         int n = 0;
                         for (const TMensajeEnlace &m : lote) {
                             if (m.origen == FakeAgent::address(9)) {
                                 ++n;
                                 recibidos << m.bytes;
                             }
                         }
                         maxPorLote = qMax(maxPorLote, n);
                     });
    const auto mensaje = [](int k, int largo = 0) {
        return QByteArray(id(9) + '\t' + id(9) + "\tMSG\t" + QByteArray::number(k) + ' ').leftJustified(largo, 'x');
    };
    const auto escribir = [&](const QByteArray &m) {
        escrito += m;
        return ::send(fd, m.constData(), size_t(m.size()), MSG_NOSIGNAL) == m.size();
    };

    // The window thread is busy: it takes nothing meanwhile. Each message is read as it comes,
    // up to the bound; the three times as many after it wait in the kernel.
    ASSERT_EQ(enlace->pendientes(), 0);
    for (int k = 1; k <= kEspera; ++k) {
        ASSERT_TRUE(escribir(mensaje(k)));
        ASSERT_TRUE(sinEntregar([&] { return enlace->pendientes() == k; })) << "message " << k;
    }
    for (int k = kEspera + 1; k <= 4 * kEspera; ++k)
        ASSERT_TRUE(escribir(mensaje(k)));
    enlace->sincronizar();
    enlace->sincronizar();
    EXPECT_EQ(enlace->pendientes(), kEspera);
    EXPECT_EQ(enlace->detenidas(), 1);
    // Taken: the kEspera messages as they were read, then what waited, read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recibidos.join().size() >= escrito.size(); }, 5000));
    EXPECT_EQ(recibidos.join(), escrito);
    ASSERT_EQ(recibidos.size(), kEspera + 1);
    for (int k = 1; k <= kEspera; ++k)
        EXPECT_EQ(recibidos.at(k - 1), mensaje(k));
    EXPECT_EQ(maxPorLote, kEspera);

    // Held back again, the station writes until TCP stops taking its bytes.
    for (int k = 1; k <= kEspera; ++k) {
        ASSERT_TRUE(escribir(mensaje(100 + k)));
        ASSERT_TRUE(sinEntregar([&] { return enlace->pendientes() == k; })) << "message " << k;
    }
    qint64 atascado = 0;
    for (int k = 200; escrito.size() < 64 * 1024 * 1024; ++k) {
        const QByteArray m = mensaje(k, 1024);
        const ssize_t n = ::send(fd, m.constData(), size_t(m.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            atascado = (errno == EAGAIN || errno == EWOULDBLOCK) ? escrito.size() : -1;
            break;
        }
        escrito += m.left(qsizetype(n));
    }
    ASSERT_GT(atascado, 0) << "the console went on reading: " << escrito.size() << " bytes";
    EXPECT_EQ(enlace->pendientes(), kEspera);
    // Meanwhile another station is read, and every station keeps its sends.
    ASSERT_TRUE(agentes[2]->sendPayload("MSG\tyo"));
    EXPECT_TRUE(sinEntregar([&] { return enlace->pendientes() == kEspera + 1; }));
    const quint64 envios1 = enlace->envios(1);
    avanzar(kPeriodo);
    avanzar(kPeriodo);
    EXPECT_EQ(enlace->envios(1), envios1 + 2);
    EXPECT_EQ(enlace->envios(9), enlace->envios(1));

    // Taken: the station is read to the end of what it wrote and keeps its connection.
    const int antes = int(recibidos.size());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            enlace->sincronizar();
            return enCola(fd) == 0 && enlace->pendientes() == 0 && enlace->detenidas() == 0;
        },
        10000));
    EXPECT_GT(recibidos.size(), antes + kEspera);
    const QByteArray fin = id(9) + '\t' + id(9) + "\tMSG\tfin";
    ASSERT_TRUE(escribir(fin));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recibidos.constLast().endsWith(fin); }, 5000));
    EXPECT_EQ(enlace->excedidas(), 0u);
    EXPECT_LE(maxPorLote, kEspera);
    for (const QByteArray &m : std::as_const(recibidos)) {
        EXPECT_LE(m.size(), TMotorEnlace::kMaxMensaje);
    }
    ::close(fd);
}

// A batch is handed on in turns of the event loop, at most kMensajesPorTurno messages each, so
// that the window thread's other events come between them; the connections whose messages are
// in it stay unread until all of it has been handed on, and then the next batch is taken.
TEST_F(Enlace, ABatchIsHandedOnInTurnsWithTheWindowThreadsOtherEventsBetween)
{
    constexpr int kEstaciones = 12;
    constexpr int kEspera = TMotorEnlace::kMaxEnEspera;
    arrancar(true, 3600 * 1000);
    std::vector<int> fds;
    for (int n = 1; n <= kEstaciones; ++n) {
        registrar(n, 3600 * 1000);
        fds.push_back(conectarCrudo(n));
        ASSERT_GE(fds.back(), 0);
    }
    const auto mensaje = [](int n, int k) -> QByteArray { return id(n) + '\t' + id(n) + "\tMSG\t" + QByteArray::number(k); };
    // While the window thread is busy, every station sends kMaxEnEspera messages, each read on
    // its own.
    int esperados = 0;
    for (int k = 1; k <= kEspera; ++k) {
        for (int n = 1; n <= kEstaciones; ++n) {
            const QByteArray m = mensaje(n, k);
            ASSERT_EQ(::send(fds[size_t(n - 1)], m.constData(), size_t(m.size()), MSG_NOSIGNAL), m.size());
            ++esperados;
            ASSERT_TRUE(sinEntregar([&] { return enlace->pendientes() == esperados; }));
        }
    }
    ASSERT_TRUE(sinEntregar([&] { return enlace->detenidas() == kEstaciones; }));
    // Each turn's lists, and a mark posted from the turn, which runs before the next one.
    std::vector<int> porTurno{0};
    std::vector<int> detenidasEnTurno;
    std::map<int, int> ultimo;
    bool enOrden = true;
    QObject::connect(enlace.get(), &TEnlacePuestos::mensajesRecibidos, enlace.get(),
                     [&](const QList<TMensajeEnlace> &lote) {
                         if (porTurno.back() == 0) {
                             detenidasEnTurno.push_back(enlace->detenidas());
                             QMetaObject::invokeMethod(enlace.get(), [&] { porTurno.push_back(0); }, Qt::QueuedConnection);
                         }
                         porTurno.back() += int(lote.size());
                         for (const TMensajeEnlace &m : lote) {
                             const QList<QByteArray> campos = m.bytes.split('\t');
                             const int n = int(QHostAddress(QString::fromLatin1(campos.at(0))).toIPv4Address() & 0xff);
                             enOrden = enOrden && campos.value(3).toInt() == ultimo[n] + 1;
                             ultimo[n] = campos.value(3).toInt();
                         }
                     });
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::accumulate(porTurno.begin(), porTurno.end(), 0) == esperados; }, 5000));
    EXPECT_TRUE(enOrden);
    std::erase(porTurno, 0);
    static_assert(kEstaciones * kEspera > TEnlacePuestos::kMensajesPorTurno);
    EXPECT_GT(porTurno.size(), 1u);
    for (int n : porTurno) {
        EXPECT_LE(n, TEnlacePuestos::kMensajesPorTurno);
    }
    // Not read again until the whole batch had been handed on.
    for (int d : detenidasEnTurno) {
        EXPECT_EQ(d, kEstaciones);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return enlace->detenidas() == 0; }, 5000));
    for (int fd : fds)
        ::close(fd);
}

// What all the connections have waiting for the window thread is bounded: when a room floods,
// past kMaxBytesLote a connection with messages waiting is not read, and one without is read a
// message's worth; the rest waits in the kernel, and once the batch is taken it comes too.
TEST_F(Enlace, WhatTheRoomHasWaitingForTheWindowThreadIsBounded)
{
    constexpr int kEstaciones = 250;
    constexpr int kMensajes = 4;
    constexpr qint64 kLargo = TMotorEnlace::kMaxMensajeAlLimite;
    static_assert(TMotorEnlace::kMaxBytesLote + kEstaciones * kLargo < kEstaciones * kMensajes * kLargo);
    arrancar(true, 3600 * 1000);
    std::vector<int> fds;
    for (int n = 1; n <= kEstaciones; ++n) {
        registrar(n, 3600 * 1000);
        fds.push_back(conectarCrudo(n, 1024 * 1024));
        ASSERT_GE(fds.back(), 0);
    }
    std::map<int, QByteArray> escritos;
    for (int k = 0; k < kMensajes; ++k) {
        for (int n = 1; n <= kEstaciones; ++n) {
            const QByteArray m = QByteArray(id(n) + '\t' + id(n) + "\tMSG\t" + QByteArray::number(k) + ' ')
                                     .leftJustified(kLargo, 'x');
            ASSERT_EQ(::send(fds[size_t(n - 1)], m.constData(), size_t(m.size()), MSG_NOSIGNAL), m.size());
            escritos[n] += m;
        }
    }
    ASSERT_TRUE(sinEntregar([&] { return enlace->bytes_pendientes() >= TMotorEnlace::kMaxBytesLote; }));
    for (int i = 0; i < 3; ++i)
        enlace->sincronizar();
    EXPECT_LE(enlace->bytes_pendientes(), TMotorEnlace::kMaxBytesLote + kEstaciones * kLargo);
    std::map<int, QByteArray> recibidos;
    QObject::connect(enlace.get(), &TEnlacePuestos::mensajesRecibidos, enlace.get(),
                     [&](const QList<TMensajeEnlace> &lote) {
                         for (const TMensajeEnlace &m : lote)
                             recibidos[int(m.origen.toIPv4Address() & 0xff)] += m.bytes;
                     });
    ASSERT_TRUE(QTest::qWaitFor([&] { return recibidos == escritos; }, 10000));
    EXPECT_EQ(enlace->excedidas(), 0u);
    for (int fd : fds)
        ::close(fd);
}

// A station that writes 80 KB a second for 20 s while the console does not read it (its
// messages wait for the window thread): once they are taken its backlog, more than its reserve,
// is read in pieces while the console's clock stands still, and the station is not cut: the
// time it was not read earned what it sent meanwhile.
TEST_F(Enlace, BytesThatPiledUpWhileTheWindowThreadWasLateDoNotCutTheStation)
{
    constexpr qint64 kPeriodo = 1000;
    arrancar(true, qint32(kPeriodo));
    registrar(9, qint32(kPeriodo));
    const int fd = conectarCrudo(9, 2 * 1024 * 1024);
    ASSERT_GE(fd, 0);
    qint64 escrito = 0;
    QList<QByteArray> recibidos;
    QObject::connect(enlace.get(), &TEnlacePuestos::mensajesRecibidos, enlace.get(),
                     [&](const QList<TMensajeEnlace> &lote) {
                         for (const TMensajeEnlace &m : lote)
                             recibidos << m.bytes;
                     });
    const auto mensaje = [](const QByteArray &texto) {
        return QByteArray(id(9) + '\t' + id(9) + "\tMSG\t" + texto + ' ').leftJustified(4096, 'x');
    };
    // Chat texts of 4 KB, 20 a second by the console's clock, while the window thread takes
    // nothing: once kMaxEnEspera of them wait, the rest pile up in the kernel.
    for (int k = 0; k < 400; ++k) {
        const QByteArray m = mensaje(QByteArray::number(k));
        const ssize_t n = ::send(fd, m.constData(), size_t(m.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        ASSERT_EQ(n, m.size()) << "held back after " << escrito << " bytes";
        escrito += n;
        if (enlace->detenidas() == 0) {
            ASSERT_TRUE(sinEntregar([&] { return enlace->pendientes() == k + 1 || enlace->detenidas() == 1; }));
            ASSERT_LE(k + 1, TMotorEnlace::kMaxEnEspera);
        } else {
            reloj += 50;
        }
    }
    ASSERT_EQ(enlace->pendientes(), TMotorEnlace::kMaxEnEspera);
    ASSERT_GT(escrito, TMotorEnlace::kReservaLectura);
    // The window thread takes them at last, and reads it to the end.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            enlace->sincronizar();
            return enlace->excedidas() > 0 ||
                   (enCola(fd) == 0 && enlace->pendientes() == 0 && enlace->detenidas() == 0);
        },
        20000));
    ASSERT_EQ(enlace->excedidas(), 0u) << "cut after " << recibidos.size() << " messages";
    const QByteArray fin = mensaje("fin");
    ASSERT_EQ(::send(fd, fin.constData(), size_t(fin.size()), MSG_NOSIGNAL), fin.size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return recibidos.constLast().endsWith(fin); }, 5000));
    EXPECT_EQ(enlace->conexiones(), 1);
    ::close(fd);
}

// The network thread itself falls behind (here it is held in its hand-over of a batch) while a
// station sends 80 KB a second for 25 s: when it reads again, 2 MB wait for it, far more than
// one read's 64 KB and than the station's reserve, read in pieces of at most 64 KB at once, and
// the station is not cut: it sent no faster than its rate.
TEST_F(Enlace, BytesThatPiledUpWhileTheNetworkThreadWasLateDoNotCutTheStation)
{
    std::atomic<bool> retener{false};
    std::atomic<bool> retenido{false};
    TMotorEnlace motor([this] { return reloj.load(); },
                       [&] {
                           while (retener) {
                               retenido = true;
                               std::this_thread::yield();
                           }
                       });
    QString error;
    ASSERT_TRUE(motor.arrancar(QHostAddress::LocalHost, 0, &error)) << qPrintable(error);
    motor.registrar(9, ip(9), {FakeAgent::address(9)}, std::make_shared<TRanuraPuesto>(), 3600 * 1000);
    motor.sincronizar();
    const int fd = crudo(9, motor.puerto(), 2 * 1024 * 1024);
    ASSERT_GE(fd, 0);
    QByteArray escrito;
    QByteArray recibido;
    const auto tomar = [&] {
        for (const TEventoEnlace &e : motor.tomar_lote())
            recibido += e.bytes;
        motor.liberar_lecturas();
    };
    const auto escribir = [&](const QByteArray &m) {
        escrito += m;
        return ::send(fd, m.constData(), size_t(m.size()), MSG_NOSIGNAL) == m.size();
    };
    // Its first message holds the network thread up.
    retener = true;
    ASSERT_TRUE(escribir(id(9) + '\t' + id(9) + "\tMSG\thola"));
    ASSERT_TRUE(SalaEnlace::sinEntregar([&] { return retenido.load(); }));
    // 4 KB texts, 20 a second by the console's clock, for 25 seconds: more than its reserve.
    for (int k = 0; k < 500; ++k) {
        ASSERT_TRUE(escribir(QByteArray(id(9) + '\t' + id(9) + "\tMSG\t" + QByteArray::number(k) + ' ').leftJustified(4096, 'x')));
        reloj += 50;
    }
    ASSERT_GT(escrito.size(), TMotorEnlace::kReservaLectura);
    retener = false;
    ASSERT_TRUE(SalaEnlace::sinEntregar([&] {
        tomar();
        return motor.excedidas() > 0 || (enCola(fd) == 0 && motor.pendientes() == 0 && motor.detenidas() == 0);
    }));
    ASSERT_EQ(motor.excedidas(), 0u) << "cut after " << recibido.size() << " of " << escrito.size() << " bytes";
    const QByteArray fin = id(9) + '\t' + id(9) + "\tMSG\tfin";
    ASSERT_TRUE(escribir(fin));
    ASSERT_TRUE(SalaEnlace::sinEntregar([&] {
        tomar();
        return recibido.endsWith(fin);
    }));
    EXPECT_EQ(motor.conexiones(), 1);
    ::close(fd);
    motor.detener();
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
// commands, each reaches the station exactly once or was replaced by a newer one before it
// went; none is lost, none is sent twice, and they arrive in order.
TEST_F(Enlace, QueuedCommandsRaceTheSendsAndEachIsSentOnceOrReplaced)
{
    constexpr int kOrdenes = 10000;
    arrancar(true, 25);
    registrar(5, 25);
    FakeAgent *a = conectado(5);
    ASSERT_TRUE(a);
    std::vector<char> reemplazada(kOrdenes + 1, 0);
    std::mt19937 azar(5);
    for (int k = 1; k <= kOrdenes; ++k) {
        if (enlace->poner_orden(5, QStringLiteral("MSG\t%1").arg(k)))
            reemplazada[std::size_t(k - 1)] = 1;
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
    avanzar(25);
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
        ASSERT_EQ(veces[std::size_t(k)] + reemplazada[std::size_t(k)], 1) << "command " << k;
        enviadas += veces[std::size_t(k)];
    }
    EXPECT_EQ(veces[kOrdenes], 1);
    EXPECT_GT(enviadas, kOrdenes / 4);
    EXPECT_LT(enviadas, kOrdenes);
}
