#pragma once

#include <QString>
#include <QTemporaryDir>

// A throw-away program folder (database/, language/ copied from the resources) that
// $MENHIRVISTA_DIR points at for as long as the object lives.
class ProgramFolderFixture
{
public:
    ProgramFolderFixture();
    ~ProgramFolderFixture();

    QString path() const { return m_dir.path(); }
    QString databaseFolder() const;
    // Creates database/<name> from the schema; returns its full path.
    QString makeDatabase(const QString &name = QStringLiteral("Orvel.mdb"),
                         const QString &dbPassword = {},
                         const QString &adminPassword = QStringLiteral("admin"));

private:
    QTemporaryDir m_dir;
    QByteArray m_oldDir;
    bool m_hadOldDir = false;
};
