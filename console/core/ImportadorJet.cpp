/*
 * Detects Jet and ACE database files by their header, and runs the external importer as a child
 * process with memory, processor and wall-clock limits to turn one into a new database. importar
 * first creates destino empty, then starts the importer with the limit options, the --key-stdin
 * option, the Jet file and destino as arguments, and writes the key to its standard input. While
 * it waits, it polls every tenth of a second for cancellation and the deadline and feeds the error
 * output to SalidaImportador. SalidaImportador splits that output into bounded lines and keeps
 * only the importer's prefixed lines. The exit status, the exit code and that output decide the
 * Fallo kind. Any failure after destino was created removes destino and its journal.
 */
#include "ImportadorJet.h"

#include "ArchivoSeguro.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

#include <sys/resource.h>

namespace {

const QByteArray kPrefijo = QByteArrayLiteral("menhirvista-jet: ");
// Bounds of what is kept of the importer's error output.
constexpr qsizetype kLineaMaxima = 4096;
constexpr qsizetype kLineasMaximas = 16;

} // namespace

namespace ImportadorJet {

bool es_fichero_jet(const QString &ruta)
{
    QFile file(ruta);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The signature sits 4 bytes into the header; a file shorter than that gives a shorter slice,
    // so the comparison fails and the answer is false.
    const QByteArray head = file.read(32);
    return head.mid(4, 15) == QByteArrayLiteral("Standard Jet DB")
        || head.mid(4, 15) == QByteArrayLiteral("Standard ACE DB");
}

void SalidaImportador::linea(const QByteArray &l)
{
    // Checked on every complete line, prefixed or not, so a memory note from the library is seen
    // although its line is then dropped.
    if (l.contains("Out of memory"))
        m_sinMemoria = true;
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's own bound (see importar) ends the importer with this line.
    if (l.contains("hard rss limit exhausted"))
        m_sinMemoria = true;
#endif
    // Only the first 16 prefixed lines are kept, with the prefix cut off and the text trimmed;
    // later ones are ignored.
    if (l.startsWith(kPrefijo) && m_lineas.size() < kLineasMaximas)
        m_lineas << QString::fromUtf8(l.mid(kPrefijo.size())).trimmed();
}

// Data comes in arbitrary chunks, so a line may span calls and waits in m_parcial until its line
// feed arrives. With the 4096-byte bound, a chunk of 3000 bytes and then one of 2000 without a
// line feed makes 5000, which marks the line overflowed and clears it; the rest up to the next
// line feed is skipped and the line is never handed to linea.
void SalidaImportador::anadir(const QByteArray &datos)
{
    qsizetype desde = 0;
    while (desde < datos.size()) {
        const qsizetype fin = datos.indexOf('\n', desde);
        const QByteArray trozo = datos.mid(desde, fin < 0 ? -1 : fin - desde);
        if (!m_desbordada) {
            if (m_parcial.size() + trozo.size() > kLineaMaxima) {
                m_desbordada = true;
                m_parcial.clear();
            } else {
                m_parcial += trozo;
            }
        }
        // No line feed left in this chunk: the partial line stays for the next call.
        if (fin < 0)
            return;
        if (!m_desbordada)
            linea(m_parcial);
        m_parcial.clear();
        // The line feed ends an overflowed line too, so the next line starts fresh.
        m_desbordada = false;
        desde = fin + 1;
    }
}

void SalidaImportador::terminar()
{
    // The output may end without a final line feed; that last line still counts unless it
    // overflowed.
    if (!m_desbordada && !m_parcial.isEmpty())
        linea(m_parcial);
    m_parcial.clear();
    m_desbordada = false;
}

QString SalidaImportador::texto() const
{
    return m_lineas.join(QLatin1Char(' '));
}

QStringList argumentos_limites(const Limites &limites)
{
    // Memory is converted to whole megabytes, rounded down, and wall time to seconds, rounded up,
    // each at least 1. The defaults give 1024 MB, 300 s and (600000 + 999) / 1000 = 600 s; 1500 ms
    // would give 2 s.
    return {QStringLiteral("--memory-mb"), QString::number(qMax<qint64>(1, limites.memoriaBytes >> 20)),
            QStringLiteral("--cpu-seconds"), QString::number(qMax(1, limites.cpuSegundos)),
            QStringLiteral("--wall-seconds"), QString::number(qMax(1, (limites.esperaMs + 999) / 1000))};
}

bool importar(const QString &programa, const QString &jet, const QString &destino,
              const QString &clave, QString *error, const Limites &limites,
              const std::function<bool()> &cancelado, Fallo *fallo)
{
    // creado is set only once crear_vacio succeeds, so fail never removes a file that this call
    // did not make.
    bool creado = false;
    Fallo tipo = Fallo::Otro;
    if (fallo)
        *fallo = Fallo::Ninguno;
    // Every failure goes through here, so the kind, the cleanup and the error text are always set
    // together.
    auto fail = [&](const QString &text) {
        if (fallo)
            *fallo = tipo;
        if (creado) {
            QFile::remove(destino);
            QFile::remove(destino + QStringLiteral("-journal"));
        }
        if (error)
            *error = text;
        return false;
    };
    if (!QFileInfo(programa).isExecutable())
        return fail(QStringLiteral("the importer %1 is missing").arg(programa));
    // The file is ours before the importer runs: whatever happens to it, only ours is removed.
    QString texto;
    if (!ArchivoSeguro::crear_vacio(destino, &texto))
        return fail(texto);
    creado = true;

    QProcess proceso;
    proceso.setProgram(programa);
    // The key goes through the standard input, never on the command line.
    proceso.setArguments(argumentos_limites(limites) + QStringList{QStringLiteral("--key-stdin"), jet, destino});
    // Standard output is discarded; only the error output is read.
    proceso.setStandardOutputFile(QProcess::nullDevice());
    proceso.setReadChannel(QProcess::StandardError);
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reserves its shadow memory up front: it bounds the memory itself.
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // Appended to any ASAN_OPTIONS already set, so existing options stay.
    entorno.insert(QStringLiteral("ASAN_OPTIONS"),
                   entorno.value(QStringLiteral("ASAN_OPTIONS"))
                       + QStringLiteral(":hard_rss_limit_mb=%1").arg(limites.memoriaBytes >> 20));
    proceso.setProcessEnvironment(entorno);
    const rlim_t memoria = RLIM_INFINITY;
#else
    const rlim_t memoria = rlim_t(limites.memoriaBytes);
#endif
    const rlim_t cpu = rlim_t(limites.cpuSegundos);
    // In the child, between fork and exec: only calls that are safe there.
    proceso.setChildProcessModifier([memoria, cpu] {
        // RLIM_INFINITY, as chosen under the sanitizer, skips the address-space limit.
        if (memoria != RLIM_INFINITY) {
            const rlimit as{memoria, memoria};
            ::setrlimit(RLIMIT_AS, &as);
        }
        // The soft limit stops it (SIGXCPU); the hard one a second later in any case.
        const rlimit tiempo{cpu, cpu + 1};
        ::setrlimit(RLIMIT_CPU, &tiempo);
    });
    proceso.start();
    if (!proceso.waitForStarted())
        return fail(QStringLiteral("the importer did not start: %1").arg(proceso.errorString()));
    // The key goes out with a line feed, and closing the channel lets the importer see the end of
    // its input.
    proceso.write(clave.toUtf8() + '\n');
    proceso.closeWriteChannel();

    SalidaImportador salida;
    // The console keeps its own deadline beside the wall-seconds option passed to the importer.
    const QDeadlineTimer plazo(limites.esperaMs);
    bool detenido = false;
    bool agotado = false;
    // Cancellation is checked before the deadline on each round. waitForReadyRead(100) bounds a
    // round to about a tenth of a second, and the error output is drained on each round.
    while (proceso.state() != QProcess::NotRunning) {
        if (cancelado && cancelado()) {
            detenido = true;
            break;
        }
        if (plazo.hasExpired()) {
            agotado = true;
            break;
        }
        proceso.waitForReadyRead(100);
        salida.anadir(proceso.readAllStandardError());
    }
    if (detenido || agotado) {
        tipo = detenido ? Fallo::Cancelado : Fallo::Limites;
        // The process is killed and waited for before fail removes destino.
        proceso.kill();
        proceso.waitForFinished();
        return fail(detenido ? QStringLiteral("the import was cancelled")
                             : QStringLiteral("the importer did not finish in time"));
    }
    // Picks up whatever the importer wrote between the last poll and its exit.
    salida.anadir(proceso.readAllStandardError());
    salida.terminar();
    // A crash or signal (such as the one the CPU limit sends), exit code SalidaLimites, or an
    // out-of-memory note all count as a limits failure, even when the exit code was 0.
    if (proceso.exitStatus() != QProcess::NormalExit || proceso.exitCode() == SalidaLimites || salida.sinMemoria()) {
        tipo = Fallo::Limites;
        return fail(QStringLiteral("the importer stopped on the file %1 (it may be damaged): it went over "
                                   "its limits of %2 MB of memory and %3 s of processor time, or failed")
                        .arg(jet)
                        .arg(limites.memoriaBytes >> 20)
                        .arg(limites.cpuSegundos));
    }
    // Any other nonzero code is reported with the importer's own lines, or a generic text when it
    // wrote none.
    if (proceso.exitCode() != 0) {
        const QString propia = salida.texto();
        return fail(propia.isEmpty() ? QStringLiteral("the importer could not read %1").arg(jet) : propia);
    }
    // crear_vacio left destino empty, so a size of zero means the importer wrote nothing into it.
    if (QFileInfo(destino).size() == 0)
        return fail(QStringLiteral("the importer wrote no database"));
    return true;
}

} // namespace ImportadorJet
