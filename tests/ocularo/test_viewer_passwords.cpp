/*
 * Checks ViewerPasswords, which reads and stores a station's viewer password in the OCULARO
 * section of an INI file, keyed by the station number as text. Each test works on Config.ini in a
 * fresh temporary directory and uses IniFile to seed the file or read it back. Besides values, the
 * tests check that after a read or a store the file is readable and writable by its owner only,
 * that other sections survive a store, and that a failed store reports a reason.
 */
#include "ViewerPasswords.h"

#include "IniFile.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

class ViewerPasswordsTest : public ::testing::Test
{
protected:
    // Without a temporary directory no test can proceed, so SetUp fails at once.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString config() const { return m_dir.filePath(QStringLiteral("Config.ini")); }
    // Owner, group and others (not the "user" bits, which repeat the owner's for us).
    QFile::Permissions permissions() const { return QFile(config()).permissions() & 0x7077; }

    QTemporaryDir m_dir;
};

// The mode expected after any read or store.
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

TEST_F(ViewerPasswordsTest, MissingFileOrKeyGivesNoPassword)
{
    // Reading a missing file yields an empty password and does not create the file.
    EXPECT_EQ(ViewerPasswords::read(config(), QStringLiteral("12")), QString());
    EXPECT_FALSE(QFile::exists(config()));
    // The section exists but holds only key "3", so "12" still reads as empty.
    IniFile(config()).writeString(QStringLiteral("OCULARO"), QStringLiteral("3"), QStringLiteral("x"));
    EXPECT_EQ(ViewerPasswords::read(config(), QStringLiteral("12")), QString());
}

TEST_F(ViewerPasswordsTest, StationKeyIsTheNumberAsSpelled)
{
    ASSERT_TRUE(ViewerPasswords::store(config(), QStringLiteral("12"), QStringLiteral("clave 12")));
    // "12" and "012" are separate keys; neither overwrites the other.
    ASSERT_TRUE(ViewerPasswords::store(config(), QStringLiteral("012"), QStringLiteral("otra")));
    IniFile ini(config());
    EXPECT_EQ(ini.readString(QStringLiteral("OCULARO"), QStringLiteral("12")), QStringLiteral("clave 12"));
    EXPECT_EQ(ini.readString(QStringLiteral("OCULARO"), QStringLiteral("012")), QStringLiteral("otra"));
    EXPECT_EQ(ViewerPasswords::read(config(), QStringLiteral("12")), QStringLiteral("clave 12"));
    EXPECT_EQ(permissions(), kOwnerOnly);
}

TEST_F(ViewerPasswordsTest, KeepsTheConsolesOtherSettings)
{
    IniFile(config()).writeString(QStringLiteral("Empresa"), QStringLiteral("ID"), QStringLiteral("Orvel.mdb"));
    ASSERT_TRUE(ViewerPasswords::store(config(), QStringLiteral("12"), QStringLiteral("pw")));
    EXPECT_EQ(IniFile(config()).readString(QStringLiteral("Empresa"), QStringLiteral("ID")),
              QStringLiteral("Orvel.mdb"));
}

TEST_F(ViewerPasswordsTest, ReadOnlyOrOpenFileIsMadeOwnerOnlyWritableBeforeUse)
{
    // Two starting modes: owner read-only, and readable by group and others. In both a read
    // returns the value and leaves the file owner read/write only.
    IniFile(config()).writeString(QStringLiteral("OCULARO"), QStringLiteral("12"), QStringLiteral("old"));
    for (const QFile::Permissions start :
         {QFile::Permissions(QFile::ReadOwner),
          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther}) {
        ASSERT_TRUE(QFile::setPermissions(config(), start));
        EXPECT_EQ(ViewerPasswords::read(config(), QStringLiteral("12")), QStringLiteral("old"));
        EXPECT_EQ(permissions(), kOwnerOnly);
    }
    // A store succeeds even when the file starts owner read-only.
    ASSERT_TRUE(QFile::setPermissions(config(), QFile::ReadOwner));
    EXPECT_TRUE(ViewerPasswords::store(config(), QStringLiteral("12"), QStringLiteral("new")));
    EXPECT_EQ(ViewerPasswords::read(config(), QStringLiteral("12")), QStringLiteral("new"));
}

TEST_F(ViewerPasswordsTest, UnwritableFolderIsAFailureWithItsReason)
{
    // The parent folder "missing" does not exist, so the store must fail and fill error.
    const QString config = m_dir.filePath(QStringLiteral("missing/Config.ini"));
    QString error;
    EXPECT_FALSE(ViewerPasswords::store(config, QStringLiteral("12"), QStringLiteral("pw"), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
