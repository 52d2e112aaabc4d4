#pragma once

#include <QString>

// File steps of the database maintenance that must never leave a half-written file under a
// name the console reads: everything is written under another name and renamed when whole.
namespace ArchivoSeguro {

// Creates an empty file readable by its owner only; fails when it exists.
bool crear_vacio(const QString &ruta, QString *error);
// Flushes a file to the disk.
bool sincronizar(const QString &ruta, QString *error);
// Renames origen over destino in one step (same folder), flushing the folder afterwards.
bool reemplazar(const QString &origen, const QString &destino, QString *error);
// Copies origen to destino (replaced when there), through a temporary name beside destino;
// the copy is owner-only. On failure destino is as it was and no temporary file is left.
bool copiar(const QString &origen, const QString &destino, QString *error);

} // namespace ArchivoSeguro
