/*
 * Checks and builds database file names: whether a name can reach only the folder itself, the name
 * with ".mdb" ensured, and the first free "BD~n" name for a copied-in file.
 */
#include "DatabaseName.h"

#include <QDir>
#include <QFileInfo>

namespace DatabaseName {

bool staysInFolder(const QString &name)
{
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1String(".."));
}

QString withMdb(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // The match is exact and case-sensitive, so "a.MDB" becomes "a.MDB.mdb".
    if (dot >= 0 && QStringView(name).mid(dot) == QLatin1String(".mdb"))
        return name;
    return name + QLatin1String(".mdb");
}

QString importedCopyName(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    for (int n = 0;; ++n) {
        const QString candidate = QLatin1String("BD~") + QString::number(n) + name;
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}

} // namespace DatabaseName
