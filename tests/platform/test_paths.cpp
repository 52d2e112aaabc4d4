/*
 * Checks Paths, which locates files below the program folder. That folder is the one named by
 * MENHIRVISTA_DIR when set, and otherwise the executable's folder. Given paths may use backslashes
 * and any letter case; they are matched one component at a time against what exists on disk. Each
 * test gets a fresh ProgramFolderFixture: root() is its folder and at() builds the expected
 * absolute paths below it. The fixed helpers give the on-disk spelling when an entry exists and a
 * canonical spelling when none does.
 */
#include "QtPrinters.h"
#include "Paths.h"

#include "ProgramFolderFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

// Readable failure messages.
namespace {

// Creates an empty file, and its parent folders, so that resolve has an entry to match.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
}

class PathsTest : public ::testing::Test
{
protected:
    QString root() const { return m_folder.path(); }
    // An empty relative path gives root itself, with no trailing slash, just as resolve("") does.
    QString at(const char *relative) const
    {
        const QString r = QString::fromUtf8(relative);
        return r.isEmpty() ? root() : root() + QLatin1Char('/') + r;
    }

    ProgramFolderFixture m_folder;
};

TEST_F(PathsTest, ProgramFolderIsTheEnvironmentFolderWhenSet)
{
    EXPECT_EQ(Paths::programFolder(), root());
}

TEST_F(PathsTest, ProgramFolderIsTheExecutablesFolderOtherwise)
{
    qunsetenv("MENHIRVISTA_DIR");   // the fixture restores it
    // The expected value is canonical, so programFolder must return the path with symbolic links
    // resolved.
    EXPECT_EQ(Paths::programFolder(), QFileInfo(QStringLiteral(MV_TEST_BINARY_DIR)).canonicalFilePath());
}

TEST_F(PathsTest, ResolvesExistingComponentsIgnoringCase)
{
    touch(at("database/Orvel.mdb"));
    touch(at("database/Config.ini"));
    touch(at("Reports/monitor.RTM"));
    QDir(root()).mkpath(QStringLiteral("Icon"));
    QDir(root()).mkpath(QStringLiteral("icon"));

    // Backslashes and slashes both separate components, and leading, trailing and doubled
    // separators vanish. Each component found on disk takes the spelling found there, so
    // DATABASE\orvel.MDB becomes database/Orvel.mdb.
    const struct
    {
        const char *given;
        const char *expected;   // below the program folder
    } cases[] = {
        {"", ""},
        {"\\Database\\", "database"},
        {"\\Database\\Orvel.mdb", "database/Orvel.mdb"},
        {"DATABASE\\orvel.MDB", "database/Orvel.mdb"},
        {"database\\config.ini", "database/Config.ini"},
        {"Reports\\Monitor.rtm", "Reports/monitor.RTM"},
        {"/reports//MONITOR.rtm", "Reports/monitor.RTM"},
        // The first missing component and everything after it keep the spelling given.
        {"Reports\\Missing\\Monitor.rtm", "Reports/Missing/Monitor.rtm"},
        {"NoSuch\\DATABASE\\orvel.mdb", "NoSuch/DATABASE/orvel.mdb"},
        {"database\\new.ini", "database/new.ini"},
        // An exact spelling wins over one that differs only in case.
        {"Icon", "Icon"},
        {"icon", "icon"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Paths::resolve(QString::fromUtf8(c.given)), at(c.expected)) << c.given;

    // resolveIn works the same below any base; a trailing '/' on the base plus a leading backslash
    // on the name still gives a single separator.
    EXPECT_EQ(Paths::resolveIn(at("database"), QStringLiteral("config.ini")), at("database/Config.ini"));
    EXPECT_EQ(Paths::resolveIn(at("database") + QLatin1Char('/'), QStringLiteral("\\ORVEL.mdb")),
              at("database/Orvel.mdb"));
}

TEST_F(PathsTest, CanonicalSpellingsWhenNothingExists)
{
    // With the database folder gone, no configuration file can be found, and the helpers fall back
    // to their fixed spellings.
    QDir(at("database")).removeRecursively();
    EXPECT_EQ(Paths::databaseFolder(), at("database"));
    EXPECT_EQ(Paths::reportsFolder(), at("reports"));
    EXPECT_EQ(Paths::iconFolder(), at("Icon"));
    EXPECT_EQ(Paths::configIni(), at("database/Config.ini"));
    EXPECT_EQ(Paths::printerIni(), at("database/printer.ini"));
    EXPECT_EQ(Paths::setupIni(), at("setup.ini"));
}

TEST_F(PathsTest, CanonicalHelpersFindExistingFilesSpelledDifferently)
{
    // Renaming the fixture's lower-case folders means the helpers can only find them by ignoring
    // case.
    QDir(root()).rename(QStringLiteral("database"), QStringLiteral("Database"));
    QDir(root()).rename(QStringLiteral("language"), QStringLiteral("LANGUAGE"));
    touch(at("Database/config.INI"));
    touch(at("Database/Printer.ini"));
    touch(at("SETUP.ini"));
    QDir(root()).mkpath(QStringLiteral("Reports"));
    QDir(root()).mkpath(QStringLiteral("icon"));

    EXPECT_EQ(Paths::databaseFolder(), at("Database"));
    EXPECT_EQ(Paths::languageFolder(), at("LANGUAGE"));
    EXPECT_EQ(Paths::reportsFolder(), at("Reports"));
    EXPECT_EQ(Paths::iconFolder(), at("icon"));
    EXPECT_EQ(Paths::configIni(), at("Database/config.INI"));
    EXPECT_EQ(Paths::printerIni(), at("Database/Printer.ini"));
    EXPECT_EQ(Paths::setupIni(), at("SETUP.ini"));
}

} // namespace
