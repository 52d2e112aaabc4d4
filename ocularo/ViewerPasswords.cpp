/*
 * Reads and writes station passwords in the config file through IniFile, under the OCULARO
 * section. Both read and store call makeWritable before opening the file, so a file left read-only
 * by its owner can still be written.
 */
#include "ViewerPasswords.h"

#include "IniFile.h"

#include <QFile>

namespace {
const QString kSection = QStringLiteral("OCULARO");
}

namespace ViewerPasswords {

void makeWritable(const QString &configPath)
{
    // Permissions are set only on an existing file; the result of setPermissions is not checked.
    if (QFile::exists(configPath))
        QFile::setPermissions(configPath, QFile::ReadOwner | QFile::WriteOwner);
}

QString read(const QString &configPath, const QString &stationNumber)
{
    makeWritable(configPath);
    return IniFile(configPath).readString(kSection, stationNumber);
}

bool store(const QString &configPath, const QString &stationNumber, const QString &password,
           QString *error)
{
    makeWritable(configPath);
    IniFile ini(configPath);
    if (ini.writeString(kSection, stationNumber, password))
        return true;
    // The error is optional; a null pointer just gets the false result.
    if (error)
        *error = ini.lastError();
    return false;
}

} // namespace ViewerPasswords
