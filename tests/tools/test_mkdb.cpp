/*
 * Runs the mkdb tool as a child process, with its passwords on standard input, and checks what it
 * leaves behind. The checks cover the ADMIN operator's password hash, the key the new database
 * opens with, the file modes, and the fact that refused requests create nothing. runMkdb clears
 * MENHIRVISTA_DIR and sets it only when a program folder is passed, so each test picks its own
 * folder. MkdbTest gives every test a fresh temporary directory to hold Orvel.mdb.
 */
#include "ProgramFolderFixture.h"

#include "Database.h"
#include "IniFile.h"
#include "Paths.h"
#include "Ufichpass.h"
#include "PasswordHash.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A run that times out or does not end normally comes back as this default: exit code -1 and empty
// output.
struct MkdbRun
{
    int exitCode = -1;
    QString output;
};

// Runs the tool with its secrets on standard input, in the program folder programFolder.
MkdbRun runMkdb(const QStringList &arguments, const QByteArray &input, const QString &programFolder = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable is removed first so that a value inherited from the test's own environment
    // never reaches a run that was given no program folder.
    env.remove(QStringLiteral("MENHIRVISTA_DIR"));
    if (!programFolder.isEmpty())
        env.insert(QStringLiteral("MENHIRVISTA_DIR"), programFolder);
    process.setProcessEnvironment(env);
    // With the channels merged, output holds both standard output and standard error, so the tests
    // can check that no secret appears in either.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(MV_MKDB_EXE), arguments);
    process.write(input);
    // Closing the input gives the tool end-of-file, so a case with too few lines (such as "" for
    // no admin password) gets an answer at once instead of waiting out the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

unsigned modeOf(const QString &path)
{
    struct stat st {};
    // If stat fails, this returns 07777, which lies outside the 0777 mask, so a missing file never
    // compares equal to 0600.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 07777;
}

QString adminHash(Database &db)
{
    // Reads the stored password hash of the ADMIN operator row, which PasswordHash::verify then
    // checks against the plain password.
    return db.scalar(QStringLiteral("SELECT PASS FROM operadores WHERE NOMBRE = 'ADMIN'")).toString();
}

class MkdbTest : public ::testing::Test
{
protected:
    QString file() const { return m_dir.filePath(QStringLiteral("Orvel.mdb")); }
    QTemporaryDir m_dir;
};

TEST_F(MkdbTest, CreatesAPlainDatabase)
{
    const MkdbRun run = runMkdb({file()}, "s3cret\n");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    Database db;
    ASSERT_EQ(db.open(file(), QString()), Database::OpenResult::Ok);
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("s3cret"), adminHash(db)));
    EXPECT_TRUE(db.hasTable(QStringLiteral("esquemas")));
}

TEST_F(MkdbTest, KeysTheDatabaseWithThePasswordOnStandardInput)
{
    const QString key = QStringLiteral(u"clave 'ñ'");
    // The first line is the admin password and the second is the database key. Because the admin
    // hash later verifies against "from-stdin", the trailing carriage return must have been
    // stripped. The key holds a space, quotes and a non-ASCII letter.
    const MkdbRun run = runMkdb({QStringLiteral("--key"), file()}, QByteArray("from-stdin\r\n" + key.toUtf8() + "\n"));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("from-stdin")));
    EXPECT_FALSE(run.output.contains(key));
    Database db;
    EXPECT_EQ(db.open(file(), QString()), Database::OpenResult::PasswordRefused);
    // "clave" is only the part of the key before the space. Its refusal shows that the whole line
    // is used as the key.
    EXPECT_EQ(db.open(file(), QStringLiteral("clave")), Database::OpenResult::PasswordRefused);
    ASSERT_EQ(db.open(file(), key), Database::OpenResult::Ok);
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("from-stdin"), adminHash(db)));
}

// What the run command does on a first start: without setup.ini, a random store key in an
// owner-only setup.ini and a database keyed with a random password kept in the store. A
// second database in the same folder is keyed with the password the store holds.
TEST_F(MkdbTest, StoreKeysTheDatabaseWithARandomPasswordKeptInTheStore)
{
    QStringList seen;
    // Two separate installations, each in a fresh program folder. seen collects each store key and
    // database password so that the final check can require all four to differ.
    for (int installation = 0; installation < 2; ++installation) {
        ProgramFolderFixture folder;
        const QString orvel = folder.databaseFolder() + QStringLiteral("/Orvel.mdb");
        const MkdbRun run = runMkdb({QStringLiteral("--store"), orvel}, "admin\n", folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

        const QString setup = Paths::setupIni();
        EXPECT_EQ(modeOf(setup), 0600u);
        EXPECT_EQ(modeOf(Ufichpass::storePath()), 0600u);
        EXPECT_EQ(modeOf(orvel), 0600u);
        const QString clave = IniFile(setup).readString(QStringLiteral("Almacen"), QStringLiteral("Clave"));
        EXPECT_EQ(clave.size(), 16);
        EXPECT_NE(clave, QStringLiteral("4d3e8a17c2905bf6"));
        // leer_pass_bd reads the database password back from the store. It must be 32 characters
        // long and must never be echoed in the tool's output.
        const QString pass = leer_pass_bd();
        EXPECT_EQ(pass.size(), 32);
        EXPECT_FALSE(run.output.contains(pass));
        seen << clave << pass;

        Database db;
        EXPECT_EQ(db.open(orvel, QString()), Database::OpenResult::PasswordRefused);
        ASSERT_EQ(db.open(orvel, pass), Database::OpenResult::Ok);
        EXPECT_TRUE(PasswordHash::verify(QStringLiteral("admin"), adminHash(db)));
        db.close();

        const QString otra = folder.databaseFolder() + QStringLiteral("/Otra.mdb");
        // A second database in the same folder reuses the stored password: the store still holds
        // the same value, and that value opens Otra.mdb.
        ASSERT_EQ(runMkdb({QStringLiteral("--store"), otra}, "admin\n", folder.path()).exitCode, 0);
        EXPECT_EQ(leer_pass_bd(), pass);
        EXPECT_EQ(db.open(otra, pass), Database::OpenResult::Ok);
    }
    // removeDuplicates returns how many entries it dropped, so zero means no key or password
    // repeated across the two installations.
    EXPECT_EQ(seen.removeDuplicates(), 0);
}

TEST_F(MkdbTest, RefusesBadRequestsAndWritesNothing)
{
    {
        // A file already exists with known content. After the refused run, it must still read
        // "keep me" byte for byte.
        QFile existing(file());
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
    }
    const MkdbRun taken = runMkdb({file()}, "x\n");
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_TRUE(taken.output.contains(QStringLiteral("already exists"))) << taken.output.toStdString();
    QFile kept(file());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));

    const QString other = m_dir.filePath(QStringLiteral("other.mdb"));
    // Each of these argument lists with its input must exit with 1 and leave other.mdb uncreated.
    // The failure message shows the joined arguments so the failing case can be identified.
    const struct {
        QStringList arguments;
        QByteArray input;
    } refused[] = {
        {{other}, ""},                                                           // no admin password
        {{other}, "\n"},                                                         // an empty one
        {{QStringLiteral("--key"), other}, "x\n"},                               // no database password
        {{QStringLiteral("--key"), QStringLiteral("--store"), other}, "x\ny\n"},
        {{QStringLiteral("--admin-password"), QStringLiteral("x"), other}, ""},  // never on the command line
        {{QStringLiteral("--key=clave"), other}, "x\n"},
        {{}, "x\n"},                                                             // no file
        {{other, other}, "x\n"},
    };
    for (const auto &c : refused) {
        EXPECT_EQ(runMkdb(c.arguments, c.input).exitCode, 1) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(other));
    }
}

} // namespace
