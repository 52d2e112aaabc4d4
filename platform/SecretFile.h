#pragma once

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

// Files that hold secrets (the database, Config.ini, setup.ini, the password store) are kept
// readable and writable by their owner only, also when they were left with wider permissions.
class SecretFile : public QObject
{
    Q_OBJECT
public:
    static SecretFile &instance();

    // Takes the group's and others' permissions away from an existing file. True when the file
    // is owner-only now or does not exist. A failure is announced by notProtected, once per path
    // for the whole process.
    static bool restrict(const QString &path);
    // Before a writer fills path: creates it empty and owner-only when it does not exist, or
    // takes the group's and others' permissions away from the regular file that is there. False
    // with the reason when it cannot.
    static bool prepare(const QString &path, QString *reason);

signals:
    void notProtected(const QString &path, const QString &reason);

private:
    SecretFile() = default;
    bool firstFailure(const QString &path);

    QMutex m_mutex;
    QSet<QString> m_reported;
};
