#pragma once

#include <QString>

// Compaction and repair of a database file: the data is exported into a new file, which is
// checked and then renamed over the source, so the source is never lost half-way.
namespace Compactacion {

// "Orvel.mdb" -> "Orvel~1.mdb", in the same folder.
QString ruta_temporal(const QString &origen);

// Exports origen (keyed with passOrigen, plain when empty) into destino, a file that must not
// exist, keyed with passDestino. destino is owner-only. False with the reason in error.
bool compactar_con_jet(const QString &origen, const QString &destino, const QString &passOrigen,
                       const QString &passDestino, QString *error);

// Whether destino answers integrity_check "ok" and holds every table of origen with the same
// number of rows.
bool comprobar_copia(const QString &origen, const QString &passOrigen, const QString &destino,
                     const QString &passDestino, QString *error);

// Compacts database/<nombre>: into the "~1" file beside it, checked, then renamed over the
// source. On failure the source is untouched and no "~1" file is left.
bool compactar_fichero_bd(const QString &passOrigen, const QString &passDestino,
                          const QString &nombre, QString *error);

// The same for a file given by its full path.
bool compactar_ruta(const QString &origen, const QString &passOrigen, const QString &passDestino,
                    QString *error);

} // namespace Compactacion
