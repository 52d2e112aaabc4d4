/*
 * Runs this same program as a child console and drives the parent's Qt event loop until the child
 * ends or the run is given up. ejecutar wires the process signals, starts the child and blocks in
 * exec. leer turns each whole output line into a linea signal. abandonar keeps the first failure
 * reason, kills the child and quits the loop. terminoBien judges the outcome afterwards.
 */
#include "HijoConsola.h"

#include <QCoreApplication>

#include <cstdio>

void HijoConsola::ejecutar(const QStringList &argumentos)
{
    m_proceso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_proceso, &QProcess::readyReadStandardOutput, this, &HijoConsola::leer);
    // Queued, so the quit is posted to the event loop instead of being run from inside the
    // finished signal.
    connect(&m_proceso, &QProcess::finished, this, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    connect(&m_proceso, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        // Only a failure to start gives the run up here; a crash or a nonzero exit is judged later
        // by terminoBien.
        if (e == QProcess::FailedToStart)
            abandonar(QStringLiteral("the console child did not start: ") + m_proceso.errorString());
    });
    m_proceso.start(QCoreApplication::applicationFilePath(), argumentos);
    QCoreApplication::exec();
}

void HijoConsola::leer()
{
    // canReadLine holds back a partial line until its newline arrives.
    while (m_proceso.canReadLine())
        emit linea(m_proceso.readLine().trimmed().split(' '));
}

void HijoConsola::abandonar(const QString &motivo)
{
    if (m_fallo.isEmpty())
        m_fallo = motivo;
    m_proceso.kill();
    QCoreApplication::quit();
}

bool HijoConsola::terminoBien() const
{
    if (!m_fallo.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", m_nombre, qPrintable(m_fallo));
        return false;
    }
    if (m_proceso.exitStatus() != QProcess::NormalExit || m_proceso.exitCode() != 0) {
        std::fprintf(stderr, "%s: the console child failed (exit code %d)\n", m_nombre, m_proceso.exitCode());
        return false;
    }
    return true;
}
