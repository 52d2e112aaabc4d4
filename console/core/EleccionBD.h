#pragma once

#include "IniFile.h"

#include <QList>
#include <QString>

class Database;

// Which database file the console opens: the one Config.ini names, one of the database
// folder, or a copy of a file from elsewhere. Names are file names of the database folder.
namespace EleccionBD {

// Config.ini, made writable by its owner when it was left read-only. It holds the viewers'
// passwords, so it is opened as a file for its owner only.
IniFile configuracion();

// The database Config.ini names (section "Empresa", key "ID", "Orvel.mdb" when absent).
struct Configurada
{
    QString id;        // as written
    QString fichero;   // with ".mdb" when its extension is not exactly that
    bool valida = false;   // names a file of the database folder and nothing else
    QString ruta_config;
};
Configurada configurada();

// Writes the choice into Config.ini; false when the file cannot be written.
bool recordar(const QString &elegido);

// Whether the database folder holds the file (letter case ignored).
bool existe(const QString &nombre);

// A name with no full stop at all gets ".mdb" (the tools' choices).
QString con_extension(const QString &nombre);

// The size as the tools list shows it ("12 KB").
QString tamano_fichero(const QString &ruta);

// The files of the database folder by name with their sizes; with a name, only that one
// (letter case ignored).
struct Fichero
{
    QString nombre;
    QString tamano;
};
QList<Fichero> ficheros(const QString &nombre);

// Copies a file from elsewhere into the database folder under a free "BD~n" name. The name
// to open (".mdb" added as at start); empty, with the reason, when it could not be copied.
QString importar(const QString &origen, QString *error = nullptr);

// An open database without the table esquemas is of an older version: the upgrade takes it.
bool es_anterior(Database &db);

} // namespace EleccionBD
