/*
 * Reads and writes the database choice in Config.ini, lists and sizes the files of the database
 * folder, and copies an outside file in under a fresh name. No state is kept between calls: each
 * call that needs Config.ini opens it anew through configuracion.
 */
#include "EleccionBD.h"

#include "ArchivoSeguro.h"
#include "Database.h"
#include "DatabaseName.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace EleccionBD {

IniFile configuracion()
{
    const QString path = Paths::configIni();
    QFile file(path);
    // Only an existing file gets its owner's read and write bits back; the result of
    // setPermissions is ignored.
    if (file.exists())
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    return IniFile(path, IniFile::Access::OwnerOnly);
}

Configurada configurada()
{
    const IniFile config = configuracion();
    Configurada c;
    c.id = config.readString(QStringLiteral("Empresa"), QStringLiteral("ID"), QStringLiteral("Orvel.mdb"));
    // For example, "Orvel" opens "Orvel.mdb", and "Orvel.MDB" opens "Orvel.MDB.mdb".
    c.fichero = DatabaseName::withMdb(c.id);
    // Only a file of the database folder is opened.
    c.valida = DatabaseName::staysInFolder(c.id);
    c.ruta_config = config.path();
    return c;
}

bool recordar(const QString &elegido)
{
    return configuracion().writeString(QStringLiteral("Empresa"), QStringLiteral("ID"), elegido);
}

bool existe(const QString &nombre)
{
    return QFileInfo::exists(Paths::resolveIn(Paths::databaseFolder(), nombre));
}

QString con_extension(const QString &nombre)
{
    // Unlike DatabaseName::withMdb, any full stop counts: "datos.bak" stays as it is, while
    // "datos" becomes "datos.mdb".
    return nombre.contains(QLatin1Char('.')) ? nombre : nombre + QStringLiteral(".mdb");
}

QString tamano_fichero(const QString &ruta)
{
    const qint64 bytes = QFileInfo(ruta).size();
    // Rounded up to whole kilobytes: 0 bytes give "0 KB", 1 gives "1 KB", 1025 gives "2 KB".
    return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}

QList<Fichero> ficheros(const QString &nombre)
{
    QList<Fichero> lista;
    const QDir folder(Paths::databaseFolder());
    for (const QString &file : folder.entryList(QDir::Files, QDir::Name)) {
        // An empty name keeps every file, in name order.
        if (nombre.isEmpty() || file.compare(nombre, Qt::CaseInsensitive) == 0)
            lista.append({file, tamano_fichero(folder.filePath(file))});
    }
    return lista;
}

QString importar(const QString &origen, QString *error)
{
    const QString folder = Paths::databaseFolder();
    // The copy carries the name that is opened, ".mdb" added as at start.
    const QString copia =
        DatabaseName::importedCopyName(folder, DatabaseName::withMdb(QFileInfo(origen).fileName()));
    if (!ArchivoSeguro::copiar(origen, QDir(folder).filePath(copia), error))
        return {};
    return copia;
}

bool es_anterior(Database &db)
{
    return !db.hasTable(QStringLiteral("esquemas"));
}

} // namespace EleccionBD
