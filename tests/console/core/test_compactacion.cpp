#include "ProgramFolderFixture.h"

#include "Compactacion.h"
#include "Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const QString kClave = QStringLiteral("clave de prueba");

QByteArray contenido(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A keyed database with many accounts, most of them deleted again, and a few movements.
QString baseConBorrados(ProgramFolderFixture &folder)
{
    const QString path = folder.makeDatabase(QStringLiteral("Orvel.mdb"), kClave);
    Database db;
    EXPECT_EQ(db.open(path, kClave), Database::OpenResult::Ok);
    Transaction t(db);
    for (int i = 0; i < 3000; ++i) {
        db.exec(QStringLiteral("INSERT INTO cuentas (Login, Pass, Nombre, Observaciones) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("u%1").arg(i), QStringLiteral("p"), QStringLiteral("Nombre %1").arg(i),
                 QString(200, QLatin1Char('x'))});
        db.exec(QStringLiteral("INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, HORA) VALUES (?, 0, ?, ?)"),
                {QStringLiteral("u%1").arg(i), 45000 + i, i});
    }
    db.exec(QStringLiteral("DELETE FROM cuentas WHERE rowid % 4 <> 0"));
    EXPECT_TRUE(t.commit());
    return path;
}

qint64 filas(const QString &path, const char *tabla)
{
    Database db;
    if (db.open(path, kClave) != Database::OpenResult::Ok)
        return -1;
    return db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(tabla))).toLongLong();
}

} // namespace

TEST(Compactacion, TemporaryNameKeepsTheExtension)
{
    EXPECT_EQ(Compactacion::ruta_temporal(QStringLiteral("/d/Orvel.mdb")), QStringLiteral("/d/Orvel~1.mdb"));
    EXPECT_EQ(Compactacion::ruta_temporal(QStringLiteral("/d/a.b.mdb")), QStringLiteral("/d/a.b~1.mdb"));
    EXPECT_EQ(Compactacion::ruta_temporal(QStringLiteral("/d/Orvel")), QStringLiteral("/d/Orvel~1"));
}

TEST(Compactacion, KeepsEveryRowAndShrinksTheFile)
{
    ProgramFolderFixture folder;
    const QString path = baseConBorrados(folder);
    const qint64 cuentas = filas(path, "cuentas");
    const qint64 movimientos = filas(path, "movcuentas");
    const qint64 operadores = filas(path, "operadores");
    ASSERT_EQ(cuentas, 750);
    const qint64 before = QFileInfo(path).size();

    QString error;
    ASSERT_TRUE(Compactacion::compactar_fichero_bd(kClave, kClave, QStringLiteral("Orvel.mdb"), &error))
        << error.toStdString();

    EXPECT_LT(QFileInfo(path).size(), before);
    EXPECT_FALSE(QFileInfo::exists(folder.databaseFolder() + QStringLiteral("/Orvel~1.mdb")));
    EXPECT_EQ(QDir(folder.databaseFolder()).entryList(QDir::Files), QStringList{QStringLiteral("Orvel.mdb")});
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0);
    Database db;
    ASSERT_EQ(db.open(path, kClave), Database::OpenResult::Ok);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM cuentas")).toLongLong(), cuentas);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM movcuentas")).toLongLong(), movimientos);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM operadores")).toLongLong(), operadores);
    // The autonumber goes on where it was.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO movcuentas (CUENTA) VALUES ('z')")));
    EXPECT_EQ(db.lastInsertId(), movimientos + 1);
    EXPECT_TRUE(db.hasTable(QStringLiteral("esquemas")));
}

TEST(Compactacion, ChangesTheKeyWhenAskedAndKeepsAPlainFilePlain)
{
    ProgramFolderFixture folder;
    const QString keyed = baseConBorrados(folder);
    QString error;
    ASSERT_TRUE(Compactacion::compactar_ruta(keyed, kClave, QStringLiteral("otra"), &error)) << error.toStdString();
    Database db;
    EXPECT_EQ(db.open(keyed, kClave), Database::OpenResult::PasswordRefused);
    EXPECT_EQ(db.open(keyed, QStringLiteral("otra")), Database::OpenResult::Ok);
    db.close();

    const QString plain = folder.makeDatabase(QStringLiteral("Plano.mdb"));
    ASSERT_TRUE(Compactacion::compactar_ruta(plain, QString(), QString(), &error)) << error.toStdString();
    EXPECT_TRUE(contenido(plain).startsWith("SQLite format 3"));
}

TEST(Compactacion, ACopyWithOtherRowsIsRefused)
{
    ProgramFolderFixture folder;
    const QString a = folder.makeDatabase(QStringLiteral("A.mdb"), kClave);
    const QString b = folder.makeDatabase(QStringLiteral("B.mdb"), kClave);
    {
        Database db;
        ASSERT_EQ(db.open(b, kClave), Database::OpenResult::Ok);
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM webconfig")));
    }
    QString error;
    EXPECT_TRUE(Compactacion::comprobar_copia(a, kClave, a, kClave, &error));
    EXPECT_FALSE(Compactacion::comprobar_copia(a, kClave, b, kClave, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("webconfig"))) << error.toStdString();
    {
        Database db;
        ASSERT_EQ(db.open(b, kClave), Database::OpenResult::Ok);
        ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE webconfig")));
    }
    EXPECT_FALSE(Compactacion::comprobar_copia(a, kClave, b, kClave, &error));
}

// Each way the result cannot be written leaves the source byte for byte and no "~1" file.
TEST(Compactacion, AFailureLeavesTheSourceAsItWas)
{
    enum class Fallo { CarpetaSoloLectura, DiscoLleno, CarpetaEnElCamino, ClaveErronea };
    for (const Fallo fallo : {Fallo::CarpetaSoloLectura, Fallo::DiscoLleno, Fallo::CarpetaEnElCamino,
                              Fallo::ClaveErronea}) {
        SCOPED_TRACE(int(fallo));
        if (fallo == Fallo::CarpetaSoloLectura && ::geteuid() == 0)
            continue;   // the superuser writes into any folder
        ProgramFolderFixture folder;
        const QString path = baseConBorrados(folder);
        const QString temporal = folder.databaseFolder() + QStringLiteral("/Orvel~1.mdb");
        const QByteArray before = contenido(path);
        rlimit oldLimit{};
        ::getrlimit(RLIMIT_FSIZE, &oldLimit);
        QString passOrigen = kClave;
        switch (fallo) {
        case Fallo::CarpetaSoloLectura:
            ::chmod(QFile::encodeName(folder.databaseFolder()).constData(), 0555);
            break;
        case Fallo::DiscoLleno: {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = oldLimit;
            small.rlim_cur = 16 * 1024;
            ::setrlimit(RLIMIT_FSIZE, &small);
            break;
        }
        case Fallo::CarpetaEnElCamino:
            ASSERT_TRUE(QDir().mkpath(temporal + QStringLiteral("/dentro")));
            break;
        case Fallo::ClaveErronea:
            passOrigen = QStringLiteral("no es la clave");
            break;
        }
        QString error;
        const bool done = Compactacion::compactar_fichero_bd(passOrigen, kClave, QStringLiteral("Orvel.mdb"), &error);
        ::setrlimit(RLIMIT_FSIZE, &oldLimit);
        ::chmod(QFile::encodeName(folder.databaseFolder()).constData(), 0700);
        EXPECT_FALSE(done);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(contenido(path), before);
        if (fallo != Fallo::CarpetaEnElCamino) {
            EXPECT_FALSE(QFileInfo::exists(temporal));
        }
        EXPECT_FALSE(QFileInfo::exists(temporal + QStringLiteral("-journal")));
    }
}

// In a mount namespace of its own (inside a user namespace, so that no privilege is needed),
// where this test runs again as the child: a small tmpfs that holds the source but not the
// result, and a folder mounted read-only (which binds the superuser too).
TEST(Compactacion, AFullTmpfsOrAReadOnlyMountLeavesTheSourceAsItWas)
{
    const QString child = qEnvironmentVariable("MV_NS_DIR");
    if (!child.isEmpty()) {
        const QString path = child + QStringLiteral("/Orvel.mdb");
        const QByteArray before = contenido(path);
        ASSERT_FALSE(before.isEmpty());
        QString error;
        EXPECT_FALSE(Compactacion::compactar_ruta(path, kClave, kClave, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(contenido(path), before);
        EXPECT_EQ(QDir(child).entryList(QDir::Files), QStringList{QStringLiteral("Orvel.mdb")});
        return;
    }
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        GTEST_SKIP() << "unshare (util-linux) is not installed";
    ProgramFolderFixture folder;
    const QString source = baseConBorrados(folder);
    const QString size = QString::number((QFileInfo(source).size() / 4096 + 8) * 4096);   // 32 KiB to spare
    const struct {
        const char *nombre;
        QString montaje;
    } cases[] = {
        {"small tmpfs", QStringLiteral("mount -t tmpfs -o size=%1 tmpfs \"$1\" && cp \"$2\" \"$1\"/").arg(size)},
        {"read-only mount", QStringLiteral("cp \"$2\" \"$1\"/ && mount --bind \"$1\" \"$1\" "
                                           "&& mount -o remount,ro,bind \"$1\"")},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nombre);
        const QString dir = folder.path() + QStringLiteral("/ns%1").arg(n++);
        ASSERT_TRUE(QDir().mkpath(dir));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MV_NS_DIR"), dir);
        p.setProcessEnvironment(env);
        p.start(unshare, {QStringLiteral("-m"), QStringLiteral("-r"), QStringLiteral("sh"), QStringLiteral("-c"),
                          c.montaje + QStringLiteral(" && exec \"$3\" "
                                                     "--gtest_filter=Compactacion.AFullTmpfsOrAReadOnlyMountLeavesTheSourceAsItWas"),
                          QStringLiteral("sh"), dir, source, QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}
