// The real executable started twice in one program folder: the second says where the first
// runs, on the terminal and in a box on its display, and ends with a failure once the
// operator closes the box; a console that dies leaves no lock behind.
#include "PantallaXvfb.h"
#include "ProgramFolderFixture.h"
#include "VentanaReal.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QProcessEnvironment consoleEnvironment(const QString &folder, const QString &display = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MENHIRVISTA_DIR"), folder);
    if (display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
    }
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

// A second console says that the first one is open and where, in the console's language, and
// opens nothing else; once its box is closed it ends with a failure.
TEST(SingleInstance, SecondConsoleTellsWhereTheFirstRunsAndFails)
{
    ServidorXvfb xvfb;
    QString motivo;
    const QString display = xvfb.arrancar(QStringLiteral("1024x768x24"), &motivo);
    if (display.isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << motivo.toStdString();
        GTEST_SKIP() << motivo.toStdString();
    }
    // A program folder with the language files, so the console speaks Spanish.
    ProgramFolderFixture folder;
    // As the run command lays it down: keyed, its password in the store, secrets on stdin.
    QProcess mkdb;
    mkdb.setProcessEnvironment(consoleEnvironment(folder.path()));
    mkdb.start(QStringLiteral(MV_MKDB_EXE),
               {QStringLiteral("--store"), folder.databaseFolder() + QStringLiteral("/Orvel.mdb")});
    mkdb.write("admin\n");
    mkdb.closeWriteChannel();
    ASSERT_TRUE(mkdb.waitForFinished(30000));
    ASSERT_EQ(mkdb.exitCode(), 0) << mkdb.readAllStandardError().toStdString();

    QProcess first;
    first.setProcessEnvironment(consoleEnvironment(folder.path(), display));
    first.start(QStringLiteral(MV_CONSOLE_EXE), {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(waitForLock(folder.path(), true));

    QProcess second;
    second.setProcessEnvironment(consoleEnvironment(folder.path(), display));
    second.setReadChannel(QProcess::StandardError);
    second.start(QStringLiteral(MV_CONSOLE_EXE), {});
    ASSERT_TRUE(second.waitForStarted());
    // The same text goes to the terminal.
    const QString esperado = QStringLiteral("Menhirvista ya está abierto en %1 (proceso %2, pantalla %3). "
                                            "Siga trabajando en esa ventana.")
                                 .arg(QSysInfo::machineHostName())
                                 .arg(first.processId())
                                 .arg(display);
    QString dicho;
    while (!dicho.contains(esperado) && second.waitForReadyRead(10000))
        dicho += QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(dicho.contains(esperado)) << dicho.toStdString();

    // Its box waits on the display for the operator, who closes it.
    VentanasDeOtroPrograma ventanas(display);
    ASSERT_TRUE(ventanas.abierta());
    unsigned long caja = 0;
    QElapsedTimer reloj;
    reloj.start();
    while (!(caja = ventanas.buscar(second.processId())) && second.state() == QProcess::Running &&
           reloj.elapsed() < 20000)
        QThread::msleep(50);
    ASSERT_NE(caja, 0ul) << "no box of the second console on the display";
    EXPECT_EQ(ventanas.titulo(caja), QStringLiteral("Atención"));
    EXPECT_EQ(second.state(), QProcess::Running);
    ventanas.pedir_cierre(caja);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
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
