/*
 * Builds every program path by joining a relative path onto the program folder and swapping each
 * existing component for the spelling found on disk. programFolder takes the environment variable
 * first, then the running application's folder, then the folder of the executable behind
 * /proc/self/exe. The folder and ini helpers all go through resolve, which is resolveIn on that
 * folder. resolveIn walks the components in order and stops looking them up at the first one that
 * is not found.
 */
#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The entry of folder spelled like name: the exact spelling when it exists, else the first
// (in name order) that differs only in letter case; empty when there is none.
QString matchEntry(const QString &folder, const QString &name)
{
    const QFileInfo exact(folder + QLatin1Char('/') + name);
    // A dangling symbolic link does not exist for QFileInfo but is still an entry, so the link
    // itself counts as an exact match.
    if (exact.exists() || exact.isSymLink())
        return name;
    // Sorting by name makes the pick among case variants such as "Config.ini" and "config.ini"
    // repeatable.
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

} // namespace

namespace Paths {

QString programFolder()
{
    const QString fromEnv = qEnvironmentVariable("MENHIRVISTA_DIR");
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(QDir(fromEnv).absolutePath());
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}

QString databaseFolder()
{
    return resolve(QStringLiteral("database"));
}

QString languageFolder()
{
    return resolve(QStringLiteral("language"));
}

QString reportsFolder()
{
    return resolve(QStringLiteral("reports"));
}

QString iconFolder()
{
    return resolve(QStringLiteral("Icon"));
}

QString configIni()
{
    return resolve(QStringLiteral("database/Config.ini"));
}

QString printerIni()
{
    return resolve(QStringLiteral("database/printer.ini"));
}

QString setupIni()
{
    return resolve(QStringLiteral("setup.ini"));
}

QString resolve(const QString &relative)
{
    return resolveIn(programFolder(), relative);
}

QString resolveIn(const QString &folder, const QString &relative)
{
    QString path = folder;
    // Trailing slashes are dropped but a lone "/" is kept, so the slash test below never doubles
    // one.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    bool matching = true;
    const QString slashed = QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = slashed.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QString name = part;
        // "." and ".." are added as given and leave matching on. Example: "\Database\Orvel.mdb"
        // under /opt/mv, which holds "database" but no Orvel.mdb, gives
        // "/opt/mv/database/Orvel.mdb".
        if (matching && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QString found = matchEntry(path, part);
            // Nothing can exist below a missing component, so the parts after it are not looked
            // up.
            if (found.isEmpty())
                matching = false;
            else
                name = found;
        }
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        path += name;
    }
    return path;
}

} // namespace Paths
