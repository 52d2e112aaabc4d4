#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// File steps of the database maintenance that must never leave a half-written file under a
// name the console reads, and never take over or delete a file they did not make: every new
// file is created exclusively (owner-only), written under another name and renamed when whole.
namespace ArchivoSeguro {

// Creates an empty file readable by its owner only; fails when it exists.
bool crear_vacio(const QString &ruta, QString *error);
// The files SQLite keeps beside a database ("-journal" ...): a name is free for a new database
// only when they are free too, as SQLite would take over or remove one it found there.
const QStringList &companeros_bd();
// Creates an empty owner-only file under the first of nombre(1), nombre(2) ... that is free,
// with the name plus each of companeros free as well (taken names are skipped, never
// touched); its path, or empty with the reason in error.
QString crear_nuevo(const std::function<QString(int n)> &nombre, QString *error,
                    const QStringList &companeros = {});
// The first of nombre(1), nombre(2) ... that no file holds now, nor the name plus any of
// companeros.
QString nombre_libre(const std::function<QString(int n)> &nombre, const QStringList &companeros = {});
// Flushes a file to the disk.
bool sincronizar(const QString &ruta, QString *error);
// Renames origen over destino in one step (same folder), flushing the folder afterwards.
bool reemplazar(const QString &origen, const QString &destino, QString *error);
// Gives origen the name destino in one step, only when destino is free (same folder).
bool publicar(const QString &origen, const QString &destino, QString *error);
// Copies origen to destino, a name that must be free, through a new hidden file beside it;
// the copy is owner-only. An existing destino is never replaced. On failure destino is not
// there and no temporary file is left.
bool copiar(const QString &origen, const QString &destino, QString *error);

} // namespace ArchivoSeguro
