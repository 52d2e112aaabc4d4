#pragma once

#include <QList>
#include <QString>

class Database;

// The version of an open database, told by the tables and columns it has, and the upgrade
// steps that bring each version to the current schema ("Menhirvista 2008").
namespace VersionBD {

extern const QString kActual;   // "Menhirvista 2008"

QString detectar_version_bd(Database &db);

enum class Paso { TransformarBd, MigracionBd, DynamicBd, Trans40, FranjasPorDia, Trans50, TransFinal };

// The steps for a version, in their order; none for the current or an unknown version.
QList<Paso> pasos(const QString &version);
// The routine's name ("paso_trans_40").
QString nombre(Paso paso);
// The export of the library that the step calls; empty for the console's own step.
const char *exportacion(Paso paso);

} // namespace VersionBD
