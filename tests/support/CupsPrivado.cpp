/*
 * Runs a private cupsd for tests and drives it. arrancar lays out a temporary server root, writes
 * cups-files.conf and cupsd.conf, points CUPS_SERVER at the socket in that folder and polls lpstat
 * until the scheduler answers. parar stops the daemon and puts CUPS_SERVER back. Queue changes go
 * through lpadmin, cupsreject and cupsaccept, each run by ejecutar against the same socket, while
 * job and queue state are read through libcups, which follows CUPS_SERVER. A file-level pointer
 * marks the server that started last, so ReceptorImpresora::esperar can ask it whether jobs are
 * stuck while it collects, on its loopback listener, what the raw queues send.
 */
#include "CupsPrivado.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <cups/cups.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Both paths are checked by no_disponible. The daemon is started from kCupsd, and kSocket is
// linked into the private ServerBin so that it is the only backend there.
const char *const kCupsd = "/usr/sbin/cupsd";
const char *const kSocket = "/usr/lib/cups/backend/socket";

// Set by arrancar once the daemon answers, and cleared by parar only on that same object. activo
// returns it, so it names the server that started last.
const CupsPrivado *g_activo = nullptr;

// Whether this process's user namespace maps id in the map file (uid_map or gid_map); always
// outside a namespace, where the file maps every id or is not there.
bool mapeado(const char *mapa, uint id)
{
    QFile f(QStringLiteral("/proc/self/") + QLatin1String(mapa));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    for (const QByteArray &linea : f.readAll().split('\n')) {
        // simplified collapses the column padding, so a well-formed line splits into exactly three
        // fields (first id inside, first id outside, count); blank or malformed lines are skipped.
        const QList<QByteArray> campos = linea.simplified().split(' ');
        if (campos.size() != 3)
            continue;
        const qulonglong dentro = campos.at(0).toULongLong();
        const qulonglong cuantos = campos.at(2).toULongLong();
        if (id >= dentro && id - dentro < cuantos)
            return true;
    }
    return false;
}

// Replaces the file's whole content; false when it cannot be opened or the write fails.
bool escribir(const QString &ruta, const QString &texto)
{
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(texto.toUtf8()) >= 0;
}

} // namespace

CupsPrivado::CupsPrivado() = default;

CupsPrivado::~CupsPrivado()
{
    // Stops the daemon and restores CUPS_SERVER if this object started it.
    parar();
}

QString CupsPrivado::no_disponible()
{
    // The checks run in order and return the first thing missing; nothing is started here.
    if (!QFile::exists(QString::fromLatin1(kCupsd)))
        return QStringLiteral("cupsd is not installed");
    if (!QFile::exists(QString::fromLatin1(kSocket)))
        return QStringLiteral("the socket backend (package cups) is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("lpadmin")).isEmpty())
        return QStringLiteral("lpadmin is not installed");
    return {};
}

QString CupsPrivado::socket() const
{
    // The Unix socket that the Listen line of cupsd.conf names; ejecutar passes it to every tool
    // with -h.
    return m_dir.filePath(QStringLiteral("cups.sock"));
}

QString CupsPrivado::registro() const
{
    QFile log(m_dir.filePath(QStringLiteral("log/error_log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList lineas;
    for (const QByteArray &l : log.readAll().split('\n')) {
        // Empty lines are dropped, and so are lines holding the literal text Filter followed by an
        // escaped quote. Only the last 12 that remain are kept, joined by a single character so
        // the log fits on one line of a failure message.
        if (!l.contains("Filter \\\"") && !l.isEmpty())
            lineas << QString::fromUtf8(l);
    }
    return lineas.mid(qMax(0, int(lineas.size()) - 12)).join(QLatin1Char(QLatin1Char(0x7c)));
}

bool CupsPrivado::arrancar(QString *error)
{
    const QString d = m_dir.path();
    // The backend runs as lp: the folders must be reachable.
    QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                 | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                 | QFileDevice::ExeOther);
    // The subfolders that cups-files.conf points at, such as ServerBin as bin and RequestRoot as
    // spool, are created before the daemon reads that file.
    for (const char *sub : {"bin/backend", "bin/daemon", "spool", "tmp", "state", "cache", "log", "ssl"})
        QDir(d).mkpath(QString::fromLatin1(sub));
    // ServerBin is the private bin folder, so the socket backend linked here is the only backend
    // cupsd can find.
    QFile::link(QString::fromLatin1(kSocket), d + QStringLiteral("/bin/backend/socket"));
    // The scheduler starts every backend through cups-exec.
    QFile::link(QStringLiteral("/usr/lib/cups/daemon/cups-exec"), d + QStringLiteral("/bin/daemon/cups-exec"));
    // As root the backends run as lp, which this user namespace must map; where it does not,
    // cupsd runs as lp itself, in a user namespace of its own, and never switches user.
    const passwd *lp = ::getpwnam("lp");
    const bool raiz = geteuid() == 0;
    // Three cases. When not root, both flags are false and cupsd runs as the current user. As root
    // with lp mapped, or with no lp entry at all, cambia_a_lp is true and cupsd is told User lp.
    // As root with lp present but unmapped, como_lp is true and cupsd starts under unshare.
    const bool cambia_a_lp = raiz && (!lp || (mapeado("uid_map", lp->pw_uid) && mapeado("gid_map", lp->pw_gid)));
    const bool como_lp = raiz && !cambia_a_lp;
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (como_lp && unshare.isEmpty()) {
        *error = QStringLiteral("lp is not mapped in this user namespace and unshare (util-linux) is missing");
        return false;
    }
    // %1 adds the User and Group lines only when cupsd is to switch to lp itself; %2 is the
    // private folder, so every server path lives inside it.
    const QString archivos = QStringLiteral(
        "%1ServerRoot %2\nRequestRoot %2/spool\nTempDir %2/tmp\nStateDir %2/state\nCacheDir %2/cache\n"
        "ServerBin %2/bin\nDataDir /usr/share/cups\nErrorLog %2/log/error_log\nAccessLog %2/log/access_log\n"
        "PageLog %2/log/page_log\nFileDevice No\nPrintcap %2/printcap\nServerKeychain %2/ssl\n")
        .arg(cambia_a_lp ? QStringLiteral("User lp\nGroup lp\n") : QString(), d);
    // cupsd.conf, which holds the listen socket and the request limit, is written by
    // escribir_configuracion; limitar_peticiones reuses that writer.
    if (!escribir(d + QStringLiteral("/cups-files.conf"), archivos) || !escribir_configuracion()) {
        *error = QStringLiteral("cannot write the configuration");
        return false;
    }
    // The earlier value is kept together with whether it was set at all, so parar can tell a set
    // but empty CUPS_SERVER from an unset one and restore it exactly.
    m_habiaServidor = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_servidorAnterior = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", socket().toUtf8());
    // libcups keeps the server it first used (and its connection) for the thread: forget them.
    cupsSetServer(nullptr);
    // With merged channels, a daemon that exits early reports its own output next to its error
    // log.
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground, so m_cupsd is the daemon's own process and parar can
    // terminate it.
    const QStringList argumentos{QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"),
                                 QStringLiteral("-s"), d + QStringLiteral("/cups-files.conf")};
    if (como_lp) {
        // unshare execs cupsd: the process is the daemon itself.
        m_cupsd.start(unshare, QStringList{QStringLiteral("--user"),
                                           QStringLiteral("--map-user=%1").arg(lp->pw_uid),
                                           QStringLiteral("--map-group=%1").arg(lp->pw_gid),
                                           QString::fromLatin1(kCupsd)}
                                   + argumentos);
    } else {
        m_cupsd.start(QString::fromLatin1(kCupsd), argumentos);
    }
    if (!m_cupsd.waitForStarted()) {
        *error = m_cupsd.errorString();
        return false;
    }
    // Polls every 50 ms for up to 15 s. The socket must exist and lpstat -r must report the
    // scheduler running, and a daemon that exits meanwhile fails at once with its output and log.
    QDeadlineTimer limite(15000);
    while (!limite.hasExpired()) {
        QString salida;
        if (QFile::exists(socket()) && ejecutar(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &salida, nullptr)
            && salida.contains(QLatin1String("is running"))) {
            // Marked active only once it answers, so esperar never asks a server that is still
            // starting.
            g_activo = this;
            return true;
        }
        if (m_cupsd.state() != QProcess::Running) {
            QFile log(d + QStringLiteral("/log/error_log"));
            log.open(QIODevice::ReadOnly);
            *error = QStringLiteral("cupsd ended: ") + QString::fromUtf8(m_cupsd.readAll() + log.readAll());
            return false;
        }
        QThread::msleep(50);
    }
    *error = QStringLiteral("cupsd did not answer");
    return false;
}

bool CupsPrivado::escribir_configuracion()
{
    // Listens on the socket path with no browsing and no authentication, and every location is
    // open. Job history is kept, so trabajos and titulos_trabajos also list completed jobs.
    // LimitRequestBody takes m_limite.
    const QString conf = QStringLiteral(
        "Listen %1\nLogLevel info\nBrowsing No\nDefaultAuthType None\nPreserveJobHistory Yes\n"
        "LimitRequestBody %2\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
        .arg(socket())
        .arg(m_limite);
    return escribir(m_dir.filePath(QStringLiteral("cupsd.conf")), conf);
}

bool CupsPrivado::limitar_peticiones(qint64 bytes, QString *error)
{
    // Stored before the file is rewritten, so a later arrancar that rewrites cupsd.conf keeps the
    // limit too.
    m_limite = bytes;
    if (!escribir_configuracion()) {
        *error = QStringLiteral("cannot write the configuration");
        return false;
    }
    // A reload is detected by counting its completion lines in the error log. Comparing with the
    // count taken before the signal tells this reload apart from earlier ones.
    const auto recargas = [this] {
        QFile log(m_dir.filePath(QStringLiteral("log/error_log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll().count("Full reload complete.") : 0;
    };
    const qsizetype antes = recargas();
    // SIGHUP makes cupsd reread its configuration. It is sent to the pid of m_cupsd, which under
    // unshare is the daemon itself.
    if (m_cupsd.state() != QProcess::Running || ::kill(pid_t(m_cupsd.processId()), SIGHUP) != 0) {
        *error = QStringLiteral("cupsd is not running");
        return false;
    }
    QDeadlineTimer limite(15000);
    while (!limite.hasExpired()) {
        QString salida;
        // Ready again once the new reload is logged and lpstat -r reports the scheduler running;
        // after 15 s the error carries the tail of the log.
        if (recargas() > antes && ejecutar(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &salida, nullptr)
            && salida.contains(QLatin1String("is running")))
            return true;
        QThread::msleep(50);
    }
    *error = QStringLiteral("cupsd did not reload: ") + registro();
    return false;
}

QList<CupsPrivado::Trabajo> CupsPrivado::trabajos()
{
    cups_job_t *trabajos = nullptr;
    // libcups reaches the private server through the CUPS_SERVER that arrancar set. All jobs are
    // asked for, completed ones included.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &trabajos, nullptr, 0, CUPS_WHICHJOBS_ALL);
    QList<Trabajo> lista;
    for (int i = 0; i < n; ++i)
        lista.append({trabajos[i].id, QString::fromUtf8(trabajos[i].title), int(trabajos[i].state)});
    cupsFreeJobs(n, trabajos);
    // Sorted by job id, so the list follows job numbers whatever order the server returns them in.
    std::sort(lista.begin(), lista.end(), [](const Trabajo &a, const Trabajo &b) { return a.id < b.id; });
    return lista;
}

const CupsPrivado *CupsPrivado::activo()
{
    return g_activo;
}

QString CupsPrivado::sin_imprimir() const
{
    QStringList motivos;
    cups_job_t *trabajos = nullptr;
    // Of the active jobs, each one held, stopped or aborted is reported with its id, queue and
    // state; other states do not count as a reason.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &trabajos, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    for (int i = 0; i < n; ++i) {
        if (trabajos[i].state == IPP_JSTATE_HELD || trabajos[i].state == IPP_JSTATE_STOPPED
            || trabajos[i].state == IPP_JSTATE_ABORTED)
            motivos << QStringLiteral("job %1 on %2 is %3")
                           .arg(trabajos[i].id)
                           .arg(QString::fromUtf8(trabajos[i].dest),
                                trabajos[i].state == IPP_JSTATE_HELD      ? QStringLiteral("held")
                                : trabajos[i].state == IPP_JSTATE_STOPPED ? QStringLiteral("stopped")
                                                                          : QStringLiteral("aborted"));
    }
    cupsFreeJobs(n, trabajos);
    cups_dest_t *colas = nullptr;
    const int m = cupsGetDests2(CUPS_HTTP_DEFAULT, &colas);
    for (int i = 0; i < m; ++i) {
        // A queue whose printer-state option is "5" is reported as stopped, together with its
        // state message.
        if (QByteArray(cupsGetOption("printer-state", colas[i].num_options, colas[i].options)) == "5")
            motivos << QStringLiteral("queue %1 is stopped: %2")
                           .arg(QString::fromUtf8(colas[i].name),
                                QString::fromUtf8(cupsGetOption("printer-state-message", colas[i].num_options,
                                                                colas[i].options)));
    }
    cupsFreeDests(m, colas);
    // Empty when nothing blocks, so esperar keeps waiting. Otherwise the reasons are joined with
    // "; " and followed by the log tail, as in job 3 on q is held (log: ...).
    if (motivos.isEmpty())
        return {};
    return motivos.join(QStringLiteral("; ")) + QStringLiteral(" (log: ") + registro() + QLatin1Char(')');
}

void CupsPrivado::parar()
{
    // Cleared first, so esperar stops asking a server that is going away.
    if (g_activo == this)
        g_activo = nullptr;
    // Only a started daemon is stopped and only then are the environment and libcups restored.
    // terminate gets 5 s before kill is used.
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished();
        }
        if (m_habiaServidor)
            qputenv("CUPS_SERVER", m_servidorAnterior);
        else
            qunsetenv("CUPS_SERVER");
        // Makes libcups drop the private socket, so its next lookup reads CUPS_SERVER as restored.
        cupsSetServer(nullptr);
    }
}

bool CupsPrivado::ejecutar(const QString &programa, const QStringList &args, QString *salida, QString *error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // -h sends every tool to the private socket and comes ahead of the caller's arguments.
    p.start(programa, QStringList{QStringLiteral("-h"), socket()} + args);
    // A tool still running after 15 s fails with a message that names it, and its output is not
    // read.
    if (!p.waitForFinished(15000)) {
        if (error)
            *error = programa + QStringLiteral(" did not end");
        return false;
    }
    const QString texto = QString::fromUtf8(p.readAll());
    if (salida)
        *salida = texto;
    // Success needs both a normal exit and status 0; otherwise the merged output becomes the
    // error.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = texto;
        return false;
    }
    return true;
}

bool CupsPrivado::crear_cola(const QString &nombre, quint16 puerto, QString *error)
{
    // -E enables the queue and lets it accept jobs. With a socket URI and no model given, the
    // queue passes jobs on raw, so the receiver gets the bytes as submitted.
    return ejecutar(QStringLiteral("lpadmin"),
                    {QStringLiteral("-p"), nombre, QStringLiteral("-E"), QStringLiteral("-v"),
                     QStringLiteral("socket://127.0.0.1:%1").arg(puerto)},
                    nullptr, error);
}

bool CupsPrivado::quitar_cola(const QString &nombre, QString *error)
{
    return ejecutar(QStringLiteral("lpadmin"), {QStringLiteral("-x"), nombre}, nullptr, error);
}

bool CupsPrivado::rechazar(const QString &nombre, const QString &motivo, QString *error)
{
    // -r attaches motivo as the reason the queue refuses jobs.
    return ejecutar(QStringLiteral("cupsreject"), {QStringLiteral("-r"), motivo, nombre}, nullptr, error);
}

bool CupsPrivado::aceptar(const QString &nombre, QString *error)
{
    return ejecutar(QStringLiteral("cupsaccept"), {nombre}, nullptr, error);
}

QStringList CupsPrivado::titulos_trabajos()
{
    cups_job_t *trabajos = nullptr;
    // The same listing as trabajos, but titles only and in the order the server returns them.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &trabajos, nullptr, 0, CUPS_WHICHJOBS_ALL);
    QStringList titulos;
    for (int i = 0; i < n; ++i)
        titulos << QString::fromUtf8(trabajos[i].title);
    cupsFreeJobs(n, trabajos);
    return titulos;
}

ReceptorImpresora::ReceptorImpresora()
{
    m_servidor.listen(QHostAddress::LocalHost);
    connect(&m_servidor, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_servidor.nextPendingConnection()) {
            // Each connection gets its own heap buffer, shared by the two handlers below; it is
            // freed once its bytes have been copied into m_trabajos.
            auto *datos = new QByteArray;
            connect(s, &QTcpSocket::readyRead, s, [s, datos] { *datos += s->readAll(); });
            // A job counts only once the sender disconnects, so esperar never counts a partial
            // one; any bytes still unread are taken first.
            connect(s, &QTcpSocket::disconnected, this, [this, s, datos] {
                *datos += s->readAll();
                m_trabajos << *datos;
                delete datos;
                s->deleteLater();
            });
        }
    });
}

bool ReceptorImpresora::esperar(int n, int timeoutMs)
{
    m_motivo.clear();
    QDeadlineTimer limite(timeoutMs);
    // Starts expired, so the server is asked on the first pass and then at most every 250 ms.
    QDeadlineTimer pregunta(0);
    while (m_trabajos.size() < n && !limite.hasExpired()) {
        // Runs events in slices of up to 20 ms so the connection handlers can fill m_trabajos.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A job the server will not send ends the wait now, not at its end.
        if (const CupsPrivado *servidor = CupsPrivado::activo(); servidor && pregunta.hasExpired()) {
            pregunta.setRemainingTime(250);
            m_motivo = servidor->sin_imprimir();
            // Checked against n again, so a reason only fails the wait while jobs are still
            // missing.
            if (!m_motivo.isEmpty() && m_trabajos.size() < n) {
                qWarning("the print server prints nothing more: %s", qPrintable(m_motivo));
                return false;
            }
        }
    }
    // A reason seen earlier is dropped when all the jobs did arrive.
    if (m_trabajos.size() >= n)
        m_motivo.clear();
    return m_trabajos.size() >= n;
}
