/*
 * Redirects descriptor 2 into a non-blocking pipe and keeps a duplicate of the former error output
 * for the program's own lines and Qt messages. linea later drains the pipe into a bounded buffer
 * and returns its first non-blank line. desviar must run before libmdb writes anything.
 */
#include "SalidaLibmdb.h"

#include <QList>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {
// Only the first 4096 bytes are kept; later reads still drain the pipe but discard the bytes.
constexpr qsizetype kGuardado = 4096;
int fdMensajes = 2;

void mensajeQt(QtMsgType, const QMessageLogContext &, const QString &texto)
{
    const QByteArray l = "menhirvista-jet: " + texto.toLocal8Bit() + '\n';
    [[maybe_unused]] const ssize_t w = ::write(fdMensajes, l.constData(), size_t(l.size()));
}
} // namespace

SalidaLibmdb::~SalidaLibmdb()
{
    if (m_lectura >= 0)
        ::close(m_lectura);
}

bool SalidaLibmdb::desviar()
{
    // The duplicate gets a descriptor of 3 or higher, with close-on-exec, so it outlives the dup2
    // that replaces descriptor 2.
    const int propia = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    int tubo[2];
    if (propia < 0 || ::pipe2(tubo, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (propia >= 0)
            ::close(propia);
        return false;
    }
    ::dup2(tubo[1], 2);
    ::close(tubo[1]);
    m_lectura = tubo[0];
    m_propia = propia;
    fdMensajes = propia;
    // Qt's warnings and a sanitizer's reports are the program's, not libmdb's.
    qInstallMessageHandler(mensajeQt);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(propia)));
#endif
    return true;
}

QString SalidaLibmdb::linea()
{
    if (m_lectura >= 0) {
        char bufer[4096];
        ssize_t n = 0;
        // The pipe is non-blocking, so the loop ends as soon as the pipe is empty instead of
        // waiting for more output.
        while ((n = ::read(m_lectura, bufer, sizeof bufer)) > 0) {
            if (m_texto.size() < kGuardado)
                m_texto.append(bufer, qMin<qsizetype>(n, kGuardado - m_texto.size()));
        }
    }
    if (m_texto.isEmpty())
        return {};
    for (const QByteArray &l : m_texto.split('\n')) {
        if (!l.trimmed().isEmpty())
            return QString::fromLocal8Bit(l.trimmed());
    }
    return {};
}
