/*
 * Detects whether the process is root inside a user namespace of its own, and prepares that
 * namespace once per process. Preparation brings loopback up, mounts a tmpfs on /run with
 * /run/pcscd in it, and points PCSCLITE_CSOCK_NAME there. preparar_difusion runs preparar first,
 * then adds a broadcast route. Both functions keep their outcome in function statics, so later
 * calls return the first result without trying again.
 */
#include "EspacioPrivado.h"

#include <QFile>
#include <QProcess>

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace EspacioPrivado {

bool dentro()
{
    // An effective uid other than 0 rules out being root of any namespace, so the map is not read.
    if (::geteuid() != 0)
        return false;
    QFile mapa(QStringLiteral("/proc/self/uid_map"));
    if (!mapa.open(QIODevice::ReadOnly))
        return false;
    // The initial namespace maps every id onto itself.
    const QList<QByteArray> campos = mapa.readAll().simplified().split(' ');
    // Only the exact triple "0 0 4294967295" counts as the initial namespace. Under unshare -r the
    // map reads like "0 1000 1", so this returns true.
    return !(campos.size() >= 3 && campos[0] == "0" && campos[1] == "0" && campos[2] == "4294967295");
}

bool preparar(QString *motivo)
{
    static bool hecho = false;
    static QString error;
    // The comma expression writes the cached reason into motivo only on failure, then yields
    // false.
    if (hecho)
        return error.isEmpty() || (*motivo = error, false);
    hecho = true;
    if (!dentro()) {
        error = QStringLiteral("not in a private namespace (run the test under unshare -rnm)");
        *motivo = error;
        return false;
    }
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    // SIOCGIFFLAGS reads lo's current flags so that setting IFF_UP keeps the others. A failed
    // socket short-circuits both ioctls.
    const bool lo = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0 &&
                    (ifr.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0);
    if (s >= 0)
        ::close(s);
    if (!lo)
        error = QStringLiteral("cannot bring up the namespace's loopback");
    else if (::mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=755") != 0)
        error = QStringLiteral("cannot mount a private /run: ") + QString::fromLocal8Bit(std::strerror(errno));
    else
        ::mkdir("/run/pcscd", 0755);
    // This is set whatever the outcome, so pcsc-lite clients look for the daemon's socket under
    // the private /run.
    qputenv("PCSCLITE_CSOCK_NAME", "/run/pcscd/pcscd.comm");
    if (!error.isEmpty())
        *motivo = error;
    return error.isEmpty();
}

bool preparar_difusion(QString *motivo)
{
    // The route is tried only in a prepared namespace. A preparar failure returns preparar's own
    // reason.
    if (!preparar(motivo))
        return false;
    static bool hecho = false;
    static QString error;
    if (!hecho) {
        hecho = true;
        QProcess ip;
        ip.start(QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("broadcast"),
                                        QStringLiteral("255.255.255.255"), QStringLiteral("dev"), QStringLiteral("lo"),
                                        QStringLiteral("scope"), QStringLiteral("link"), QStringLiteral("table"),
                                        QStringLiteral("local")});
        // A timeout after 5 s, a crash or a non-zero exit all count as failure. The reason joins
        // ip's stderr with QProcess's error text.
        if (!ip.waitForFinished(5000) || ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0)
            error = QStringLiteral("cannot add the broadcast route on loopback: ")
                    + QString::fromLocal8Bit(ip.readAllStandardError()) + ip.errorString();
    }
    if (!error.isEmpty())
        *motivo = error;
    return error.isEmpty();
}

} // namespace EspacioPrivado
