/*
 * Brings up a test station in three steps that must run in order, since each later one needs the
 * display name the first one finds: Xvfb, then a probe client on that display, then x11vnc serving
 * it. start() chains them with && so the first failure stops the rest and leaves its reason in
 * *error. paint() and nextInput() read the same line-based output of the probe, so input reports
 * that arrive while paint() waits for "done" are queued in m_inputs and handed out first by
 * nextInput(), keeping their order.
 */
#include "ServedDisplay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

namespace {

// Bound on each startup wait and on each reply to a paint command.
constexpr int kStartMs = 20000;
constexpr int kServerAttempts = 4;

// One line of a process's output, waiting until the deadline; empty when none came.
QString readLine(QProcess &process, const QDeadlineTimer &deadline)
{
    // Waits in slices of at most 200 ms so that a process that has ended is noticed without
    // waiting out the whole deadline; qMax keeps the wait at least 1 ms, also for a forever
    // deadline whose remaining time is -1. With 150 ms left it waits 150 ms, with 5 s left 200 ms.
    while (!process.canReadLine()) {
        // A blank line from the process also comes back empty after trimming, and callers stop
        // reading at an empty line, as they do on a timeout.
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return {};
        process.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(deadline.remainingTime(), 200))));
    }
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // terminate() is a request the process may ignore; after 5 s kill() forces it.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool isInput(const QString &line)
{
    // The "key" prefix covers both "keydown" and "keyup" reports.
    return line.startsWith(QLatin1String("press ")) || line.startsWith(QLatin1String("release "))
           || line.startsWith(QLatin1String("key"));
}

} // namespace

ServedDisplay::~ServedDisplay()
{
    // The server goes before the probe; the Xvfb and the temporary folder are members destroyed
    // after this body, so they outlast both processes.
    stop(m_server);
    m_probe.closeWriteChannel();
    stop(m_probe);
}

QStringList ServedDisplay::missingTools()
{
    QStringList missing;
    for (const QString &tool : {QStringLiteral("Xvfb"), QStringLiteral("x11vnc")}) {
        // Looks each program up in PATH only; whether it runs is not checked.
        if (QStandardPaths::findExecutable(tool).isEmpty())
            missing << tool;
    }
    return missing;
}

bool ServedDisplay::start(const QString &password, QString *error)
{
    // The folder holds the logs and the password file, so nothing can start without it.
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    return startXvfb(error) && startProbe(error) && startServer(password, error);
}

bool ServedDisplay::startXvfb(QString *error)
{
    // 640x480 matches size() and the size the pattern checks expect; an empty display name is
    // taken as failure.
    m_display = m_xvfb.arrancar(QStringLiteral("640x480x24"), error, m_dir.filePath(QStringLiteral("xvfb.log")));
    return !m_display.isEmpty();
}

bool ServedDisplay::startProbe(QString *error)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    m_probe.setProcessEnvironment(env);
    m_probe.setStandardErrorFile(m_dir.filePath(QStringLiteral("probe.log")));
    m_probe.start(QStringLiteral(OCULARO_XPROBE), {});
    // The probe must say "ready" first; until then a paint command could reach nothing.
    if (readLine(m_probe, QDeadlineTimer(kStartMs)) != QLatin1String("ready")) {
        *error = QStringLiteral("the probe client did not start on %1").arg(m_display);
        return false;
    }
    return true;
}

// x11vnc looks for a free port from the one given and tells which it took. Another test may
// take the same one at the same moment; then x11vnc ends and the next attempt starts higher.
bool ServedDisplay::startServer(const QString &password, QString *error)
{
    const QString passwordFile = m_dir.filePath(QStringLiteral("passwd"));
    QFile file(passwordFile);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    // The file holds the password in plain text, so only the owner may read it.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(password.toUtf8() + '\n');
    file.close();

    const qint64 pid = QCoreApplication::applicationPid();
    for (int attempt = 0; attempt < kServerAttempts; ++attempt) {
        // The base port varies by process and by attempt and stays in 20000..49999. For pid 1234:
        // 1234*37 = 45658, mod 30000 = 15658, base 35658; the next attempt adds 1009, giving
        // 36667.
        const int base = 20000 + int((pid * 37 + attempt * 1009) % 30000);
        // The default open mode truncates, so the log holds the last attempt only, which is what
        // serverLog() reports.
        m_server.setStandardErrorFile(m_dir.filePath(QStringLiteral("x11vnc.log")));
        m_server.start(QStringLiteral("x11vnc"),
                       {QStringLiteral("-display"), m_display, QStringLiteral("-autoport"),
                        QString::number(base), QStringLiteral("-localhost"),
                        QStringLiteral("-passwdfile"), passwordFile, QStringLiteral("-forever"),
                        QStringLiteral("-shared"), QStringLiteral("-nocursor"),
                        QStringLiteral("-norc"), QStringLiteral("-noxdamage")});
        const QDeadlineTimer deadline(kStartMs);
        // Reads until x11vnc names its port, falls silent past the deadline or exits.
        for (QString line; !(line = readLine(m_server, deadline)).isEmpty();) {
            if (line.startsWith(QLatin1String("PORT="))) {
                m_port = line.mid(5).toInt();
                // Ends the attempts at the first PORT= line; a value that is not a positive number
                // fails start() without trying again.
                return m_port > 0;
            }
        }
        // A server that named no port is stopped before the next attempt, so two never run at
        // once.
        stop(m_server);
    }
    *error = QStringLiteral("x11vnc did not start: %1").arg(serverLog());
    return false;
}

QString ServedDisplay::serverLog() const
{
    QFile log(m_dir.filePath(QStringLiteral("x11vnc.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // Only the last 2000 bytes, enough for the end of the log in an error text.
    return QString::fromLocal8Bit(log.readAll().right(2000));
}

bool ServedDisplay::paint(const QRect &rect, QColor colour, QString *error)
{
    // For example red on the top left quadrant gives "rect 0 0 320 240 ff0000": the mask drops
    // alpha and the colour is six hex digits, zero-padded, so blue is "0000ff".
    const QByteArray command = QStringLiteral("rect %1 %2 %3 %4 %5\n")
                                   .arg(rect.x())
                                   .arg(rect.y())
                                   .arg(rect.width())
                                   .arg(rect.height())
                                   .arg(colour.rgb() & 0xffffff, 6, 16, QLatin1Char('0'))
                                   .toLatin1();
    m_probe.write(command);
    m_probe.waitForBytesWritten(kStartMs);
    const QDeadlineTimer deadline(kStartMs);
    // The probe answers "done" once it has drawn; input reports arriving meanwhile are kept for
    // nextInput(), and any other line ends the wait as a failure.
    for (QString line; !(line = readLine(m_probe, deadline)).isEmpty();) {
        if (line == QLatin1String("done"))
            return true;
        if (isInput(line))
            m_inputs << line;
        else
            break;
    }
    *error = QStringLiteral("the probe did not paint %1").arg(QString::fromLatin1(command));
    return false;
}

QString ServedDisplay::nextInput(int timeoutMs)
{
    // Queued reports are older than anything still unread, so they go first.
    if (!m_inputs.isEmpty())
        return m_inputs.takeFirst();
    const QDeadlineTimer deadline(timeoutMs);
    // Lines that are not input reports are read and dropped.
    for (QString line; !(line = readLine(m_probe, deadline)).isEmpty();) {
        if (isInput(line))
            return line;
    }
    return {};
}

void ServedDisplay::stopServer()
{
    stop(m_server);
}
