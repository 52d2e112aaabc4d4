#pragma once

#include <QString>

#include <functional>

// Compaction and repair of a database file: the data is exported into a new file, which is
// checked and then renamed over the source, so the source is never lost half-way.
namespace Compactacion {

// How far a compaction has gone, 0 to 100; called on the thread that compacts.
using Avance = std::function<void(int porcentaje)>;

// "Orvel.mdb" -> "Orvel~1.mdb" (n = 1), "Orvel~2.mdb" (n = 2) ..., in the same folder.
QString ruta_temporal(const QString &origen, int n = 1);

// Exports origen (keyed with passOrigen, plain when empty) into destino, a file that must not
// exist, keyed with passDestino. destino is owner-only. False with the reason in error.
bool compactar_con_jet(const QString &origen, const QString &destino, const QString &passOrigen,
                       const QString &passDestino, QString *error);

// Whether destino answers integrity_check "ok" and holds every table of origen with the same
// number of rows.
bool comprobar_copia(const QString &origen, const QString &passOrigen, const QString &destino,
                     const QString &passDestino, QString *error);

// Compacts database/<nombre>: into a new "~n" file beside it (the first free n; a file that is
// there is never touched), checked, then renamed over the source. On failure the source is
// untouched and the new file is gone.
bool compactar_fichero_bd(const QString &passOrigen, const QString &passDestino,
                          const QString &nombre, QString *error, const Avance &avance = {});

// The same for a file given by its full path.
bool compactar_ruta(const QString &origen, const QString &passOrigen, const QString &passDestino,
                    QString *error, const Avance &avance = {});

} // namespace Compactacion
