/*
 * Tests the compaction of a keyed database. The compaction writes a compacted copy under a free
 * "~N" name beside the source, then leaves only the smaller source file in place. The helpers
 * build a keyed file holding many deleted rows, so compaction has pages to reclaim, and they count
 * the rows of a table. The tests check that rows and the autonumber survive, that the key can be
 * changed, and that a plain file stays plain. They also check that every failure leaves the source
 * byte for byte, and that files already under the temporary name are left alone. Two tests rerun
 * this same binary as a child process, chosen by an environment variable, so that the child can be
 * killed or sealed in its own mount namespace while the parent inspects what it left.
 */
#include "ProgramFolderFixture.h"

#include "Compactacion.h"
#include "Database.h"
#include "DatabaseWork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Every keyed database here is created and opened with this key; the failure test passes a
// different string to get a refused open.
const QString kClave = QStringLiteral("clave de prueba");

// Returns an empty array when the path cannot be opened, so a missing file compares unequal to any
// saved non-empty content.
QByteArray contenido(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A keyed database with many accounts, most of them deleted again, and a few movements.
QString baseConBorrados(ProgramFolderFixture &folder)
{
    // The file is made in the fixture's database folder, the folder that compactar_fichero_bd
    // resolves the bare name "Orvel.mdb" against in the tests below.
    const QString path = folder.makeDatabase(QStringLiteral("Orvel.mdb"), kClave);
    Database db;
    EXPECT_EQ(db.open(path, kClave), Database::OpenResult::Ok);
    Transaction t(db);
    // Each of the 3000 accounts carries a 200-character field, so the rows spread over many pages;
    // each account also gets one movement.
    for (int i = 0; i < 3000; ++i) {
        db.exec(QStringLiteral("INSERT INTO cuentas (Login, Pass, Nombre, Observaciones) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("u%1").arg(i), QStringLiteral("p"), QStringLiteral("Nombre %1").arg(i),
                 QString(200, QLatin1Char('x'))});
        db.exec(QStringLiteral("INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, HORA) VALUES (?, 0, ?, ?)"),
                {QStringLiteral("u%1").arg(i), 45000 + i, i});
    }
    // Rowids run from 1 to 3000, and only the multiples of 4 stay: 3000 / 4 = 750 accounts, the
    // count asserted later. The freed pages are what the compaction reclaims, while all 3000
    // movements stay.
    db.exec(QStringLiteral("DELETE FROM cuentas WHERE rowid % 4 <> 0"));
    EXPECT_TRUE(t.commit());
    return path;
}

// Returns -1 when the file will not open with kClave, so a failed open is told apart from an empty
// table.
qint64 filas(const QString &path, const char *tabla)
{
    Database db;
    if (db.open(path, kClave) != Database::OpenResult::Ok)
        return -1;
    return db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(tabla))).toLongLong();
}

} // namespace

// The "~N" suffix goes before the last extension only ("a.b.mdb" gives "a.b~1.mdb"), is appended
// when there is no extension, and N defaults to 1.
TEST(Compactacion, TemporaryNameKeepsTheExtension)
{
    EXPECT_EQ(Compactacion::ruta_temporal(QStringLiteral("/d/Orvel.mdb")), QStringLiteral("/d/Orvel~1.mdb"));
    EXPECT_EQ(Compactacion::ruta_temporal(QStringLiteral("/d/a.b.mdb")), QStringLiteral("/d/a.b~1.mdb"));
    EXPECT_EQ(Compactacion::ruta_temporal(QStringLiteral("/d/Orvel")), QStringLiteral("/d/Orvel~1"));
    EXPECT_EQ(Compactacion::ruta_temporal(QStringLiteral("/d/Orvel.mdb"), 2), QStringLiteral("/d/Orvel~2.mdb"));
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
    // The same key is given for the source and the result, so the file is only compacted and not
    // rekeyed.
    ASSERT_TRUE(Compactacion::compactar_fichero_bd(kClave, kClave, QStringLiteral("Orvel.mdb"), &error))
        << error.toStdString();

    EXPECT_LT(QFileInfo(path).size(), before);
    EXPECT_FALSE(QFileInfo::exists(folder.databaseFolder() + QStringLiteral("/Orvel~1.mdb")));
    // Only the source name is left; the temporary file was moved into its place or removed.
    EXPECT_EQ(QDir(folder.databaseFolder()).entryList(QDir::Files), QStringList{QStringLiteral("Orvel.mdb")});
    // In Qt's permission flags, 0x0070 holds the group bits and 0x0007 the other bits, so the
    // result must be readable and writable by its owner alone.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0);
    Database db;
    ASSERT_EQ(db.open(path, kClave), Database::OpenResult::Ok);
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM cuentas")).toLongLong(), cuentas);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM movcuentas")).toLongLong(), movimientos);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM operadores")).toLongLong(), operadores);
    // The autonumber goes on where it was.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO movcuentas (CUENTA) VALUES ('z')")));
    // No movement was deleted, so their ids ran from 1 to 3000. The next id is 3001 only if the
    // compaction carried the sequence over.
    EXPECT_EQ(db.lastInsertId(), movimientos + 1);
    EXPECT_TRUE(db.hasTable(QStringLiteral("esquemas")));
}

TEST(Compactacion, ChangesTheKeyWhenAskedAndKeepsAPlainFilePlain)
{
    ProgramFolderFixture folder;
    const QString keyed = baseConBorrados(folder);
    QString error;
    // compactar_ruta takes a full path; the third argument is the new key, so afterwards the old
    // key is refused.
    ASSERT_TRUE(Compactacion::compactar_ruta(keyed, kClave, QStringLiteral("otra"), &error)) << error.toStdString();
    Database db;
    EXPECT_EQ(db.open(keyed, kClave), Database::OpenResult::PasswordRefused);
    EXPECT_EQ(db.open(keyed, QStringLiteral("otra")), Database::OpenResult::Ok);
    db.close();

    // Made without a key. After compacting with empty keys, the file must still begin with the
    // plain SQLite header, so no key was applied.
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
    // A file checked against itself passes. A copy whose webconfig rows were deleted is refused
    // with the table named in the error, and so is a copy whose table was dropped.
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
    enum class Fallo { CarpetaSoloLectura, DiscoLleno, ClaveErronea };
    for (const Fallo fallo : {Fallo::CarpetaSoloLectura, Fallo::DiscoLleno, Fallo::ClaveErronea}) {
        SCOPED_TRACE(int(fallo));
        // The superuser ignores the 0555 mode, so the read-only folder would not make the
        // compaction fail.
        if (fallo == Fallo::CarpetaSoloLectura && ::geteuid() == 0)
            continue;   // the superuser writes into any folder
        ProgramFolderFixture folder;
        const QString path = baseConBorrados(folder);
        const QString temporal = folder.databaseFolder() + QStringLiteral("/Orvel~1.mdb");
        const QByteArray before = contenido(path);
        // Kept so the file-size limit can be restored for the later tests in this process.
        rlimit oldLimit{};
        ::getrlimit(RLIMIT_FSIZE, &oldLimit);
        QString passOrigen = kClave;
        switch (fallo) {
        case Fallo::CarpetaSoloLectura:
            ::chmod(QFile::encodeName(folder.databaseFolder()).constData(), 0555);
            break;
        case Fallo::DiscoLleno: {
            // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the process. Ignoring it
            // makes the write fail instead, like a full disk. 16 KiB is far below the size of the
            // 3000-row file.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = oldLimit;
            small.rlim_cur = 16 * 1024;
            ::setrlimit(RLIMIT_FSIZE, &small);
            break;
        }
        case Fallo::ClaveErronea:
            passOrigen = QStringLiteral("no es la clave");
            break;
        }
        QString error;
        // The limit and the folder mode are restored right after the call, in every case, so the
        // checks below and the fixture's cleanup can read and remove the folder.
        const bool done = Compactacion::compactar_fichero_bd(passOrigen, kClave, QStringLiteral("Orvel.mdb"), &error);
        ::setrlimit(RLIMIT_FSIZE, &oldLimit);
        ::chmod(QFile::encodeName(folder.databaseFolder()).constData(), 0700);
        EXPECT_FALSE(done);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(contenido(path), before);
        // Neither the temporary file nor its journal may be left behind by any failure.
        EXPECT_FALSE(QFileInfo::exists(temporal));
        EXPECT_FALSE(QFileInfo::exists(temporal + QStringLiteral("-journal")));
    }
}

// Whatever already holds the "~1" name (an archive the operator called so, a folder, a link, a
// journal), the compaction goes to a free name beside it and touches none of them.
TEST(Compactacion, FilesUnderTheTemporaryNameAreNeverTouched)
{
    enum class Ocupante { Archivo, Carpeta, Enlace, Diario, Varios };
    for (const Ocupante ocupante : {Ocupante::Archivo, Ocupante::Carpeta, Ocupante::Enlace, Ocupante::Diario,
                                    Ocupante::Varios}) {
        SCOPED_TRACE(int(ocupante));
        ProgramFolderFixture folder;
        const QString path = baseConBorrados(folder);
        const QString carpeta = folder.databaseFolder();
        // This file lies outside the database folder, so the link case can show that nothing is
        // written through the link.
        const QString otro = folder.path() + QStringLiteral("/otro.bin");
        {
            QFile f(otro);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("fuera de la carpeta");
        }
        auto escribir = [&](const QString &nombre, const QByteArray &bytes) {
            QFile f(carpeta + QLatin1Char('/') + nombre);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        switch (ocupante) {
        case Ocupante::Archivo:
            escribir(QStringLiteral("Orvel~1.mdb"), QByteArray("el archivo del operador"));
            break;
        case Ocupante::Carpeta:
            ASSERT_TRUE(QDir().mkpath(carpeta + QStringLiteral("/Orvel~1.mdb/dentro")));
            break;
        case Ocupante::Enlace:
            ASSERT_TRUE(QFile::link(otro, carpeta + QStringLiteral("/Orvel~1.mdb")));
            break;
        case Ocupante::Diario:
            escribir(QStringLiteral("Orvel~1.mdb-journal"), QByteArray("un diario ajeno"));
            break;
        // Names "~1" to "~3" are all taken, so the compaction has to go past all three.
        case Ocupante::Varios:
            for (int n = 1; n <= 3; ++n)
                escribir(QStringLiteral("Orvel~%1.mdb").arg(n), QByteArray("copia ") + QByteArray::number(n));
            break;
        }
        // The snapshot covers hidden and system entries such as journals. The database's own bytes
        // are left out, because compaction changes them.
        const auto antes = [&] {
            QMap<QString, QByteArray> m;
            for (const QString &f : QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                m.insert(f, f == QLatin1String("Orvel.mdb") ? QByteArray() : contenido(carpeta + QLatin1Char('/') + f));
            return m;
        }();
        const qint64 cuentas = filas(path, "cuentas");
        QString error;
        ASSERT_TRUE(Compactacion::compactar_fichero_bd(kClave, kClave, QStringLiteral("Orvel.mdb"), &error))
            << error.toStdString();
        QMap<QString, QByteArray> despues;
        for (const QString &f : QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            despues.insert(f, f == QLatin1String("Orvel.mdb") ? QByteArray() : contenido(carpeta + QLatin1Char('/') + f));
        // Every occupant keeps its name and bytes, and no new entry is left beside them.
        EXPECT_EQ(despues, antes);
        EXPECT_EQ(contenido(otro), QByteArray("fuera de la carpeta"));
        EXPECT_EQ(filas(path, "cuentas"), cuentas);
        if (ocupante == Ocupante::Enlace) {
            EXPECT_TRUE(QFileInfo(carpeta + QStringLiteral("/Orvel~1.mdb")).isSymLink());
        }
    }
}

// A compaction killed half-way (at several points of its export) leaves the source whole, and
// beside it only what it made, readable by its owner alone: no journal of the new file.
TEST(Compactacion, AKillHalfWayLeavesOnlyOwnerOnlyFiles)
{
    // Set only in the child started below. That child compacts and kills itself with SIGKILL as
    // soon as progress reaches MV_KILL_AT percent, so none of its cleanup runs.
    const QString child = qEnvironmentVariable("MV_KILL_DIR");
    if (!child.isEmpty()) {
        const int en = qEnvironmentVariableIntValue("MV_KILL_AT");
        QString error;
        Compactacion::compactar_ruta(child + QStringLiteral("/Orvel.mdb"), kClave, kClave, &error, [en](int porcentaje) {
            if (porcentaje >= en)
                ::raise(SIGKILL);
        });
        return;   // not reached when the export reports its progress
    }
    for (const int en : {5, 10, 50}) {
        SCOPED_TRACE(en);
        ProgramFolderFixture folder;
        const QString path = baseConBorrados(folder);
        {
            // Enough pages that the export reports its way up.
            Database db;
            ASSERT_EQ(db.open(path, kClave), Database::OpenResult::Ok);
            Transaction t(db);
            // 20000 more movements make the export long enough to report intermediate percentages
            // such as 5 and 10 before it ends.
            for (int i = 0; i < 20000; ++i)
                db.exec(QStringLiteral("INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, HORA) VALUES (?, 0, ?, ?)"),
                        {QStringLiteral("cuenta %1").arg(i), 45000 + i, i});
            ASSERT_TRUE(t.commit());
        }
        ::chmod(QFile::encodeName(path).constData(), 0600);
        const QByteArray before = contenido(path);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MV_KILL_DIR"), folder.databaseFolder());
        env.insert(QStringLiteral("MV_KILL_AT"), QString::number(en));
        p.setProcessEnvironment(env);
        // /proc/self/exe resolves to this test binary, which is rerun with a filter that selects
        // only this test.
        p.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                {QStringLiteral("--gtest_filter=Compactacion.AKillHalfWayLeavesOnlyOwnerOnlyFiles")});
        ASSERT_TRUE(p.waitForFinished(120000));
        // A crash exit shows the SIGKILL came. A normal exit means the threshold was never reached
        // and the compaction ran to its end.
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "the compaction ended before it was killed";
        EXPECT_EQ(contenido(path), before);
        const QStringList quedan = QDir(folder.databaseFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        // Only the source and the partial "~1" file are left, with no journal of the new file.
        EXPECT_EQ(quedan, QStringList({QStringLiteral("Orvel.mdb"), QStringLiteral("Orvel~1.mdb")}));
        for (const QString &f : quedan) {
            struct stat st{};
            ASSERT_EQ(::stat(QFile::encodeName(folder.databaseFolder() + QLatin1Char('/') + f).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0077, 0u) << f.toStdString();
        }
        // The next compaction leaves what the killed one left and goes beside it.
        QString error;
        // The killed run's "~1" file is now an occupant, so this compaction works under another
        // name and does not leave that name behind.
        ASSERT_TRUE(Compactacion::compactar_ruta(path, kClave, kClave, &error)) << error.toStdString();
        EXPECT_TRUE(QFileInfo::exists(folder.databaseFolder() + QStringLiteral("/Orvel~1.mdb")));
        EXPECT_FALSE(QFileInfo::exists(folder.databaseFolder() + QStringLiteral("/Orvel~2.mdb")));
    }
}

// The progress goes up from 0 to 100, step by step; all the while the room's saves wait.
TEST(Compactacion, ProgressGoesUpToTheEnd)
{
    ProgramFolderFixture folder;
    const QString path = baseConBorrados(folder);
    QList<int> pasos;
    bool aplazadas = true;
    QString error;
    // Every reported percentage is recorded, and each report must find BulkWrite deferring saves;
    // after the return, the deferral must have ended.
    ASSERT_TRUE(Compactacion::compactar_ruta(path, kClave, kClave, &error, [&](int p) {
        pasos << p;
        aplazadas = aplazadas && BulkWrite::defersSaves();
    })) << error.toStdString();
    EXPECT_TRUE(aplazadas);
    EXPECT_FALSE(BulkWrite::defersSaves());
    // At least 0, one intermediate step and 100, in non-decreasing order.
    ASSERT_GE(pasos.size(), 3);
    EXPECT_EQ(pasos.first(), 0);
    EXPECT_EQ(pasos.last(), 100);
    EXPECT_TRUE(std::is_sorted(pasos.cbegin(), pasos.cend()));
}

// In a mount namespace of its own (inside a user namespace, so that no privilege is needed),
// where this test runs again as the child: a small tmpfs that holds the source but not the
// result, and a folder mounted read-only (which binds the superuser too).
TEST(Compactacion, AFullTmpfsOrAReadOnlyMountLeavesTheSourceAsItWas)
{
    // Set only inside the unshare child, where the folder is a small tmpfs or a read-only mount;
    // there the compaction must fail and touch nothing.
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
    // The source size in whole 4096-byte pages plus 8 pages. For a 1,000,000-byte file that is
    // (244 + 8) × 4096 = 1,032,192 bytes: room to copy the source in, but not to write a result
    // beside it.
    const QString size = QString::number((QFileInfo(source).size() / 4096 + 8) * 4096);   // 32 KiB to spare
    // Each entry is a shell script where $1 is the folder, $2 the source and $3 this binary, run
    // before the binary is exec'd as the child.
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
        // -m gives a new mount namespace, and -r maps the caller to root in a new user namespace
        // so that mount is allowed. The "sh" after the script becomes $0.
        p.start(unshare, {QStringLiteral("-m"), QStringLiteral("-r"), QStringLiteral("sh"), QStringLiteral("-c"),
                          c.montaje + QStringLiteral(" && exec \"$3\" "
                                                     "--gtest_filter=Compactacion.AFullTmpfsOrAReadOnlyMountLeavesTheSourceAsItWas"),
                          QStringLiteral("sh"), dir, source, QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << output.toStdString();
        // Exit code 0 also fits a child that ran no test, so the passed line shows the one
        // selected test really ran and passed.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}
