#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QProcessEnvironment consoleEnvironment(const QString &folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MENHIRVISTA_DIR"), folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Whether a running process holds the console's lock in folder.
bool lockHeld(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/.Menhirvista.lock"));
    const int fd = ::open(path.constData(), O_RDWR);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

bool waitForLock(const QString &folder, bool held)
{
    for (int i = 0; i < 1000; ++i) {
        if (lockHeld(folder) == held)
            return true;
        QThread::msleep(10);
    }
    return false;
}

} // namespace

TEST(SingleInstance, SecondConsoleEndsAtOnceAndSilently)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("database")));
    // As the run command lays it down: keyed, its password in the store, secrets on stdin.
    QProcess mkdb;
    mkdb.setProcessEnvironment(consoleEnvironment(folder.path()));
    mkdb.start(QStringLiteral(MV_MKDB_EXE),
               {QStringLiteral("--store"), folder.filePath(QStringLiteral("database/Orvel.mdb"))});
    mkdb.write("admin\n");
    mkdb.closeWriteChannel();
    ASSERT_TRUE(mkdb.waitForFinished(30000));
    ASSERT_EQ(mkdb.exitCode(), 0) << mkdb.readAllStandardError().toStdString();

    QProcess first;
    first.setProcessEnvironment(consoleEnvironment(folder.path()));
    first.start(QStringLiteral(MV_CONSOLE_EXE), {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitForLock(folder.path(), true));

    QProcess second;
    second.setProcessEnvironment(consoleEnvironment(folder.path()));
    second.start(QStringLiteral(MV_CONSOLE_EXE), {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running);

    // A console that dies leaves no lock behind.
    first.kill();
    ASSERT_TRUE(first.waitForFinished());
    ASSERT_TRUE(waitForLock(folder.path(), false));
    QProcess third;
    third.setProcessEnvironment(consoleEnvironment(folder.path()));
    third.start(QStringLiteral(MV_CONSOLE_EXE), {});
    ASSERT_TRUE(third.waitForStarted());
    EXPECT_TRUE(waitForLock(folder.path(), true));
    third.kill();
    third.waitForFinished();
}
