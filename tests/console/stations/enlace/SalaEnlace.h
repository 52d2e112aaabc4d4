#pragma once

#include "EnlacePuestos.h"
#include "FakeAgent.h"

#include <QCoreApplication>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// The network side of the link with the window thread's part played as the console plays it:
// stations 127.0.0.N registered under their address, a message applied to the station it
// names by handing its connection over, and fake agents on loopback.
class SalaEnlace : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char nombre[] = "test_enlace_puestos";
        static char *argv[] = {nombre, nullptr};
        static QCoreApplication app(argc, argv);
    }

    // The manual clock of the sends, when a test asks for it.
    std::atomic<qint64> reloj{1000000};

    std::unique_ptr<TEnlacePuestos> enlace;
    std::map<int, std::unique_ptr<FakeAgent>> agentes;
    QList<TMensajeEnlace> mensajes;
    QList<int> sin_conexion;
    QList<quint64> cerradas;
    int lotes = 0;
    // The connection each station's messages last came on.
    std::map<int, quint64> conexion_de;

    void arrancar(bool relojManual, qint32 periodoMs)
    {
        TMotorEnlace::Reloj r;
        if (relojManual)
            r = [this] { return reloj.load(); };
        enlace = std::make_unique<TEnlacePuestos>(nullptr, r);
        enlace->setIntervalo(periodoMs);
        QObject::connect(enlace.get(), &TEnlacePuestos::mensajesRecibidos, enlace.get(),
                         [this](const QList<TMensajeEnlace> &lote) {
                             ++lotes;
                             for (const TMensajeEnlace &m : lote)
                                 aplicar(m);
                         });
        QObject::connect(enlace.get(), &TEnlacePuestos::sinConexion, enlace.get(),
                         [this](int p) { sin_conexion << p; });
        QObject::connect(enlace.get(), &TEnlacePuestos::conexionCerrada, enlace.get(),
                         [this](quint64 c) { cerradas << c; });
        QString error;
        ASSERT_TRUE(enlace->arrancar(0, QHostAddress::LocalHost, &error)) << qPrintable(error);
    }

    void TearDown() override
    {
        agentes.clear();
        enlace.reset();
    }

    static QString ip(int n) { return FakeAgent::address(n).toString(); }

    void registrar(int n, qint32 primeraEsperaMs, const QString &texto = QStringLiteral("PING\tLIBRE\t"))
    {
        enlace->registrar(n, ip(n), {FakeAgent::address(n)}, primeraEsperaMs);
        enlace->poner_texto(n, texto);
    }

    // The window thread's part: the first station named (second identity, else first) takes
    // the message when it comes from its address.
    virtual void aplicar(const TMensajeEnlace &m)
    {
        mensajes << m;
        const QList<QByteArray> partes = m.bytes.split('\t');
        for (int i : {1, 0}) {
            if (i >= partes.size())
                continue;
            const QHostAddress a(QString::fromLatin1(partes.at(i)));
            if (a.isNull() || !a.isEqual(m.origen, QHostAddress::ConvertV4MappedToIPv4))
                continue;
            const int n = int(a.toIPv4Address() & 0xff);
            conexion_de[n] = m.conexion;
            enlace->asignar_conexion(n, m.conexion);
            return;
        }
    }

    FakeAgent *agente(int n)
    {
        auto a = std::make_unique<FakeAgent>(FakeAgent::address(n));
        if (!a->connectTo(enlace->puerto()))
            return nullptr;
        FakeAgent *p = a.get();
        agentes[n] = std::move(a);
        return p;
    }

    // Connects station n's agent and has it name itself; returns once the network thread
    // sends to that connection.
    FakeAgent *conectado(int n)
    {
        FakeAgent *a = agente(n);
        if (!a || !a->sendPayload("MSG\t"))
            return nullptr;
        if (!QTest::qWaitFor([&] { return conexion_de.count(n) != 0; }, 5000))
            return nullptr;
        enlace->sincronizar();
        return a;
    }

    // Station n's agent as a plain blocking socket bound to its address, for tests that pace
    // its bytes themselves (a send buffer of sndbuf bytes when given); -1 when it cannot
    // connect.
    int conectarCrudo(int n, int sndbuf = 0) const { return crudo(n, enlace->puerto(), sndbuf); }
    static int crudo(int n, quint16 puerto, int sndbuf = 0)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (sndbuf > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(FakeAgent::address(n).toIPv4Address());
        sockaddr_in consola{};
        consola.sin_family = AF_INET;
        consola.sin_port = htons(puerto);
        consola.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr *>(&consola), sizeof consola) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // The window thread busy elsewhere: waits until cond holds without taking a batch.
    static bool sinEntregar(const std::function<bool()> &cond, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > ms)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    // The bytes queued on a plain socket that its peer has not acknowledged.
    static int enCola(int fd)
    {
        int n = 0;
        ::ioctl(fd, TIOCOUTQ, &n);
        return n;
    }

    // Moves the manual clock and lets the network thread do what is due.
    void avanzar(qint64 ms)
    {
        reloj += ms;
        enlace->despertar();
        enlace->sincronizar();
    }
};
