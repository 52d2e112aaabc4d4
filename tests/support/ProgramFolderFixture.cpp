/*
 * Builds a program folder at path() holding an empty database directory and a copy of the language
 * resources. For the fixture's lifetime, MENHIRVISTA_DIR points at that folder; the destructor
 * restores the earlier value or unsets the variable. makeDatabase creates named database files
 * inside the folder's database directory.
 */
#include "ProgramFolderFixture.h"

#include "Schema.h"
#include "TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtGlobal>

#include <stdexcept>

namespace {
void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Keeps each file's path relative to from. With from "/r/language" and file
        // "/r/language/es/a.txt", the target is to + "/es/a.txt".
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}
} // namespace

ProgramFolderFixture::ProgramFolderFixture()
{
    // Both the flag and the value are kept, so an empty variable is restored as empty rather than
    // unset.
    m_hadOldDir = qEnvironmentVariableIsSet("MENHIRVISTA_DIR");
    m_oldDir = qgetenv("MENHIRVISTA_DIR");
    QDir(path()).mkpath(QStringLiteral("database"));
    copyTree(QStringLiteral(MV_RESOURCES_DIR "/language"), path() + QStringLiteral("/language"));
    qputenv("MENHIRVISTA_DIR", QFile::encodeName(path()));
}

ProgramFolderFixture::~ProgramFolderFixture()
{
    if (m_hadOldDir)
        qputenv("MENHIRVISTA_DIR", m_oldDir);
    else
        qunsetenv("MENHIRVISTA_DIR");
}

QString ProgramFolderFixture::databaseFolder() const
{
    return path() + QStringLiteral("/database");
}

QString ProgramFolderFixture::makeDatabase(const QString &name, const QString &dbPassword,
                                           const QString &adminPassword)
{
    const QString file = databaseFolder() + QLatin1Char('/') + name;
    QString error;
    // Fixtures use few hashing rounds: the format is the same, only slower to attack.
    if (!Schema::createDatabase(file, dbPassword, adminPassword, &error, 1000))
        throw std::runtime_error(error.toStdString());
    // Returns the full path of the new file. A Schema failure is thrown as std::runtime_error
    // carrying Schema's message.
    return file;
}
