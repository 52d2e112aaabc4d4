#include "Database.h"
#include "PasswordHash.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct MkdbRun
{
    int exitCode = -1;
    QString output;
};

MkdbRun runMkdb(const QStringList &arguments, const QString &envPassword = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("MENHIRVISTA_ADMIN_PASSWORD"));
    if (!envPassword.isEmpty())
        env.insert(QStringLiteral("MENHIRVISTA_ADMIN_PASSWORD"), envPassword);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(MV_MKDB_EXE), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAll())};
}

QString adminHash(Database &db)
{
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
    const MkdbRun run = runMkdb({QStringLiteral("--admin-password"), QStringLiteral("s3cret"), file()});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    Database db;
    ASSERT_EQ(db.open(file(), QString()), Database::OpenResult::Ok);
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("s3cret"), adminHash(db)));
    EXPECT_TRUE(db.hasTable(QStringLiteral("esquemas")));
}

TEST_F(MkdbTest, KeysTheDatabaseAndTakesThePasswordFromTheEnvironment)
{
    const QString key = QStringLiteral(u"clave 'ñ'");
    const MkdbRun run = runMkdb({QStringLiteral("--key"), key, file()}, QStringLiteral("from-env"));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("from-env")));
    Database db;
    EXPECT_EQ(db.open(file(), QString()), Database::OpenResult::PasswordRefused);
    EXPECT_EQ(db.open(file(), QStringLiteral("clave")), Database::OpenResult::PasswordRefused);
    ASSERT_EQ(db.open(file(), key), Database::OpenResult::Ok);
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("from-env"), adminHash(db)));
}

TEST_F(MkdbTest, RefusesBadRequestsAndWritesNothing)
{
    {
        QFile existing(file());
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
    }
    const MkdbRun taken = runMkdb({QStringLiteral("--admin-password"), QStringLiteral("x"), file()});
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_TRUE(taken.output.contains(QStringLiteral("already exists"))) << taken.output.toStdString();
    QFile kept(file());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));

    const QString other = m_dir.filePath(QStringLiteral("other.mdb"));
    const QList<QStringList> refused = {
        {other},                                                             // no admin password
        {QStringLiteral("--admin-password"), QString(), other},              // an empty one
        {QStringLiteral("--admin-password"), QStringLiteral("x")},           // no file
        {QStringLiteral("--admin-password"), QStringLiteral("x"), other, other},
    };
    for (const QStringList &arguments : refused) {
        EXPECT_EQ(runMkdb(arguments).exitCode, 1) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(other));
    }
}

} // namespace
