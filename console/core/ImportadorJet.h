#pragma once

#include <QString>

// Runs the Jet importer (menhirvista-jet, a separate program, so that a malformed file cannot
// take the console down) to turn a Jet file into a new database keyed with clave.
namespace ImportadorJet {

// Whether the file is one of the Jet engine's.
bool es_fichero_jet(const QString &ruta);

// destino must not exist. On failure no destino is left and error says why.
bool importar(const QString &programa, const QString &jet, const QString &destino,
              const QString &clave, QString *error, int esperaMs = 10 * 60 * 1000);

} // namespace ImportadorJet
