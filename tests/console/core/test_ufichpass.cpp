#include "ProgramFolderFixture.h"

#include "BlowfishCbc.h"
#include "IniFile.h"
#include "Paths.h"
#include "SetupSettings.h"
#include "UUsuarios.h"
#include "Ufichpass.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QByteArray readStore()
{
    QFile file(Ufichpass::storePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeStore(const QByteArray &bytes)
{
    QFile file(Ufichpass::storePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(PasswordStore, MissingStoreReadsEmpty)
{
    ProgramFolderFixture folder;
    EXPECT_EQ(leer_pass_bd(), QString());
}

TEST(PasswordStore, RoundTrips)
{
    ProgramFolderFixture folder;
    const QString cases[] = {
        QString(), QStringLiteral("abc"), QString(501, QLatin1Char('x')),
        QStringLiteral("contraseña€Ü"), QStringLiteral("it's \"quoted\""),
    };
    for (const QString &pass : cases) {
        ASSERT_TRUE(guardar_pass_bd(pass)) << pass.size();
        EXPECT_EQ(leer_pass_bd(), pass);
        EXPECT_EQ(readStore().size(), Ufichpass::kRecordSize);
    }
}

TEST(PasswordStore, PlainRecordLayout)
{
    ProgramFolderFixture folder;
    ASSERT_TRUE(guardar_pass_bd(QStringLiteral("abc")));
    const QByteArray plain = descifrar_bloque(readStore());
    ASSERT_EQ(plain.size(), 512);
    EXPECT_EQ(plain.at(9), 0x02);
    EXPECT_EQ(plain.mid(10, 3), QByteArrayLiteral("abc"));
    EXPECT_EQ(plain.at(13), 0x02);
    EXPECT_EQ(plain.mid(14), QByteArray(498, '\0'));

    ASSERT_TRUE(guardar_pass_bd(QString()));
    const QByteArray empty = descifrar_bloque(readStore());
    EXPECT_EQ(empty.mid(9, 2), QByteArray("\x02\x02", 2));
    EXPECT_EQ(empty.mid(11), QByteArray(501, '\0'));
}

TEST(PasswordStore, StoreIsOwnerOnly)
{
    ProgramFolderFixture folder;
    ASSERT_TRUE(guardar_pass_bd(QStringLiteral("secret")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Ufichpass::storePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PasswordStore, DamagedOrForeignStoresReadEmpty)
{
    ProgramFolderFixture folder;
    ASSERT_TRUE(guardar_pass_bd(QStringLiteral("abc")));
    const QByteArray good = readStore();

    writeStore(good.left(100));                 // short
    EXPECT_EQ(leer_pass_bd(), QString());
    writeStore(QByteArray());                   // empty
    EXPECT_EQ(leer_pass_bd(), QString());
    writeStore(QByteArray(512, 'z'));           // junk
    EXPECT_EQ(leer_pass_bd(), QString());

    // Enciphered under another key: the marker does not match.
    QByteArray plain = descifrar_bloque(good);
    writeStore(BlowfishCbc::encrypt(QByteArray::fromHex("0102030405060708"),
                                    SetupSettings::storeVector(), plain));
    EXPECT_EQ(leer_pass_bd(), QString());
}

TEST(PasswordStore, KeyAndVectorComeFromSetupIni)
{
    ProgramFolderFixture folder;
    ASSERT_TRUE(guardar_pass_bd(QStringLiteral("abc")));
    IniFile setup(Paths::setupIni());
    ASSERT_TRUE(setup.writeString(QStringLiteral("Almacen"), QStringLiteral("Clave"),
                                  QStringLiteral("0011223344556677")));
    EXPECT_EQ(leer_pass_bd(), QString());   // written under the default key
    ASSERT_TRUE(guardar_pass_bd(QStringLiteral("def")));
    EXPECT_EQ(leer_pass_bd(), QStringLiteral("def"));
    // A malformed setting falls back to the default.
    ASSERT_TRUE(setup.writeString(QStringLiteral("Almacen"), QStringLiteral("Clave"),
                                  QStringLiteral("xyz")));
    EXPECT_EQ(SetupSettings::storeKey(), QByteArray::fromHex("4d3e8a17c2905bf6"));
}

TEST(PasswordStore, PasswordsTheRecordCannotHoldAreRefused)
{
    ProgramFolderFixture folder;
    ASSERT_TRUE(guardar_pass_bd(QStringLiteral("keep")));
    const QString refused[] = {
        QString(502, QLatin1Char('x')), QStringLiteral("tab\there"), QStringLiteral("漢字"),
        QStringLiteral("a\x02"),
    };
    for (const QString &pass : refused) {
        QString error;
        EXPECT_FALSE(guardar_pass_bd(pass, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(leer_pass_bd(), QStringLiteral("keep"));
    }
}

TEST(PasswordStore, UnwritableStoreIsReported)
{
    ProgramFolderFixture folder;
    // A folder in the store's place cannot be replaced by a file, even by root.
    ASSERT_TRUE(QDir().mkpath(Ufichpass::storePath()));
    QString error;
    EXPECT_FALSE(guardar_pass_bd(QStringLiteral("abc"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(leer_pass_bd(), QString());
}

// The store and setup.ini, left readable by others, are closed to them when they are read; the
// store's refusals are in the console's language.
TEST(PasswordStore, SecretFilesLeftOpenAreClosedWhenRead)
{
    ProgramFolderFixture folder;
    ASSERT_TRUE(guardar_pass_bd(QStringLiteral("abc")));
    ASSERT_TRUE(IniFile(Paths::setupIni()).writeString(QStringLiteral("Registro"), QStringLiteral("Frase"),
                                                       QStringLiteral("frase")));
    for (const QString &path : {Ufichpass::storePath(), Paths::setupIni()})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    EXPECT_EQ(leer_pass_bd(), QStringLiteral("abc"));   // reads setup.ini for the key, too
    for (const QString &path : {Ufichpass::storePath(), Paths::setupIni()}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode_t(0600)) << path.toStdString();
    }
    QString error;
    EXPECT_FALSE(guardar_pass_bd(QString(502, QLatin1Char('x')), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("La contraseña no se puede guardar"))) << error.toStdString();
}
