/*
 * Runs a private pcscd for tests, with one virtual reader from the vpcd driver, and watches it
 * through the PC/SC API. arrancar writes a reader configuration naming the reader, starts pcscd in
 * the foreground on it and waits until PC/SC lists a reader. parar stops the daemon and removes
 * its socket, and the destructor calls parar. lectores and esperar_tarjeta each open a context of
 * their own on the running daemon.
 */
#include "EspacioPcscd.h"

#include <winscard.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {
// Driver is the vpcd library that the reader configuration loads; Socket is removed before each
// start and after each stop.
const char *const Driver = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";
const char *const Socket = "/run/pcscd/pcscd.comm";
} // namespace


PcscdPrivado::PcscdPrivado(const QString &nombreLector) : m_nombre(nombreLector) {}

PcscdPrivado::~PcscdPrivado()
{
    parar();
}

QString PcscdPrivado::no_disponible()
{
    // pcscd is looked for only in /usr/sbin and /sbin. The checks run in order, and the first
    // failure is returned, the last being the reason from EspacioPrivado::preparar.
    if (QStandardPaths::findExecutable(QStringLiteral("pcscd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
            .isEmpty())
        return QStringLiteral("pcscd is not installed");
    if (!QFileInfo::exists(QString::fromLatin1(Driver)))
        return QStringLiteral("vpcd (vsmartcard-vpcd) is not installed");
    QString motivo;
    if (!EspacioPrivado::preparar(&motivo))
        return motivo;
    return {};
}

bool PcscdPrivado::arrancar(QString *error)
{
    // Any earlier daemon is stopped first, so arrancar can be called again on the same object.
    parar();
    const QString motivo = no_disponible();
    if (!motivo.isEmpty()) {
        *error = motivo;
        return false;
    }
    const QString conf = m_dir.path() + QStringLiteral("/conf");
    QDir().mkpath(conf);
    QFile f(conf + QStringLiteral("/vpcd"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = f.errorString();
        return false;
    }
    // A single reader entry: FRIENDLYNAME is the name given to the constructor and LIBPATH is the
    // vpcd driver.
    f.write("FRIENDLYNAME \"" + m_nombre.toLocal8Bit() + "\"\nDEVICENAME /dev/null:0x8C7B\nLIBPATH " + Driver +
            "\nCHANNELID 0x8C7B\n");
    f.close();
    QFile::remove(QString::fromLatin1(Socket));
    m_proceso = std::make_unique<QProcess>();
    m_proceso->setProgram(QStandardPaths::findExecutable(QStringLiteral("pcscd"), {QStringLiteral("/usr/sbin")}));
    m_proceso->setArguments({QStringLiteral("-f"), QStringLiteral("-c"), conf});
    m_proceso->setStandardOutputFile(m_dir.path() + QStringLiteral("/pcscd.log"));
    // Both streams share one log in the private folder, with errors opened in append mode.
    m_proceso->setStandardErrorFile(m_dir.path() + QStringLiteral("/pcscd.log"), QIODevice::Append);
    m_proceso->start();
    if (!m_proceso->waitForStarted(5000)) {
        *error = QStringLiteral("pcscd did not start: ") + m_proceso->errorString();
        m_proceso.reset();
        return false;
    }
    // Ready once it lists the reader.
    const QDeadlineTimer plazo(10000);
    // Polls every 20 ms for up to 10 s. A daemon that exits meanwhile ends the wait early, and
    // either failure stops it again.
    while (!plazo.hasExpired()) {
        if (!lectores().isEmpty())
            return true;
        if (m_proceso->state() != QProcess::Running)
            break;
        QThread::msleep(20);
    }
    *error = QStringLiteral("pcscd did not list its reader");
    parar();
    return false;
}

void PcscdPrivado::parar()
{
    if (!m_proceso)
        return;
    if (m_proceso->state() != QProcess::NotRunning) {
        m_proceso->terminate();
        if (!m_proceso->waitForFinished(5000)) {
            m_proceso->kill();
            m_proceso->waitForFinished(2000);
        }
    }
    // Reset even when the process has already ended, so en_marcha turns false.
    m_proceso.reset();
    QFile::remove(QString::fromLatin1(Socket));
}

bool PcscdPrivado::en_marcha() const
{
    return m_proceso && m_proceso->state() == QProcess::Running;
}

QStringList PcscdPrivado::lectores() const
{
    QStringList lista;
    SCARDCONTEXT c = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &c) != SCARD_S_SUCCESS)
        return lista;
    char buf[2048];
    // n goes in as the buffer size and comes back as the length used. The result is names
    // separated by NUL bytes, and the empty pieces are dropped.
    DWORD n = sizeof buf;
    if (SCardListReaders(c, nullptr, buf, &n) == SCARD_S_SUCCESS)
        for (const QByteArray &p : QByteArray(buf, int(n)).split('\0'))
            if (!p.isEmpty())
                lista << QString::fromLocal8Bit(p);
    SCardReleaseContext(c);
    return lista;
}

bool PcscdPrivado::esperar_tarjeta(bool presente, int ranura)
{
    const QStringList lista = lectores();
    // ranura indexes the readers in the order lectores lists them; an index past the end fails at
    // once.
    if (ranura >= lista.size())
        return false;
    SCARDCONTEXT c = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &c) != SCARD_S_SUCCESS)
        return false;
    const QByteArray nombre = lista.at(ranura).toLocal8Bit();
    SCARD_READERSTATE r{};
    r.szReader = nombre.constData();
    // UNAWARE makes the first call report the current state at once. Each later call passes back
    // the last state seen, so it waits for a change.
    r.dwCurrentState = SCARD_STATE_UNAWARE;
    bool ok = false;
    const QDeadlineTimer plazo(10000);
    while (!plazo.hasExpired()) {
        // Each wait is given the time left, at least 1 ms. A timeout is not an error, so the loop
        // goes back to check the deadline.
        const LONG res = SCardGetStatusChange(c, DWORD(qMax<qint64>(plazo.remainingTime(), 1)), &r, 1);
        if (res != SCARD_S_SUCCESS && res != SCARD_E_TIMEOUT)
            break;
        // Done when presence matches and the card is not mute; for example, waiting for removal
        // succeeds once PRESENT is clear.
        if (bool(r.dwEventState & SCARD_STATE_PRESENT) == presente && !(r.dwEventState & SCARD_STATE_MUTE)) {
            ok = true;
            break;
        }
        r.dwCurrentState = r.dwEventState;
    }
    SCardReleaseContext(c);
    return ok;
}
