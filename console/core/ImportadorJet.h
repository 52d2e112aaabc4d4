#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Runs the Jet importer (menhirvista-jet, a separate program, so that a malformed file cannot
// take the console down) to turn a Jet file into a new database keyed with clave.
namespace ImportadorJet {

// Whether the file is one of the Jet engine's.
bool es_fichero_jet(const QString &ruta);

// What the importer may take before it is stopped: a damaged file can make it loop or grow
// without end. The importer applies them itself (also when run by hand), as given by
// argumentos_limites.
struct Limites
{
    qint64 memoriaBytes = qint64(1) << 30;   // address space of the importer
    int cpuSegundos = 300;
    int esperaMs = 10 * 60 * 1000;            // wall clock
};

// The importer's command-line options that give it these limits.
QStringList argumentos_limites(const Limites &limites);

// The importer's exit codes besides 0: the file could not be imported, the command line was
// wrong, the import went over one of its limits.
constexpr int SalidaFallo = 1;
constexpr int SalidaUso = 2;
constexpr int SalidaLimites = 3;

// Why an import failed.
enum class Fallo { Ninguno, Limites, Cancelado, Otro };

// destino must not exist: it is made here, owner-only, and filled by the importer. On failure
// (or when cancelado answers true, asked every tenth of a second) the importer is stopped, no
// destino is left, error says why and fallo (when given) what kind of failure it was. Run it
// off the window thread: it waits for the importer.
bool importar(const QString &programa, const QString &jet, const QString &destino,
              const QString &clave, QString *error, const Limites &limites = {},
              const std::function<bool()> &cancelado = {}, Fallo *fallo = nullptr);

// The lines the importer writes for the console ("menhirvista-jet: ..."), taken from its error
// output as it comes; everything else (libmdb's own lines) is dropped but for a note that it ran
// out of memory. Bounded whatever the importer writes.
class SalidaImportador
{
public:
    void anadir(const QByteArray &datos);
    void terminar();   // a last line without its line feed
    QString texto() const;
    // libmdb said it ran out of memory: it then goes on without what it could not read.
    bool sinMemoria() const { return m_sinMemoria; }

private:
    void linea(const QByteArray &l);

    QByteArray m_parcial;
    bool m_desbordada = false;   // the current line went over the bound: dropped to its end
    QStringList m_lineas;
    bool m_sinMemoria = false;
};

} // namespace ImportadorJet
