/*
 * Checks the password store kept by leer_pass_bd and guardar_pass_bd: one fixed-size record,
 * enciphered with Blowfish in CBC mode under a key and vector read from setup.ini, which
 * preparar_almacen creates on a first start. Each test runs in its own ProgramFolderFixture, so
 * the store and setup.ini start absent. Helpers read and overwrite the store file directly. This
 * lets tests inspect the deciphered layout, plant damaged or foreign records and build a record
 * under the fixed former key. Other tests check refusals, their messages and owner-only file
 * modes.
 */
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
    // A missing or unreadable store gives an empty array, which the size and content checks then
    // count as a failure instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeStore(const QByteArray &bytes)
{
    QFile file(Ufichpass::storePath());
    // A fatal assertion inside a void helper only returns from the helper; the calling test goes
    // on but is already marked failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(PasswordStore, MissingStoreReadsEmpty)
{
    ProgramFolderFixture folder;
    // With no store file, the read gives an empty password rather than an error.
    EXPECT_EQ(leer_pass_bd(), QString());
}

TEST(PasswordStore, RoundTrips)
{
    ProgramFolderFixture folder;
    // The cases are the empty password, a short one, the 501-character maximum (10 bytes before it
    // and one marker after it fill the 512-byte record), non-ASCII letters and quote characters.
    const QString cases[] = {
        QString(), QStringLiteral("abc"), QString(501, QLatin1Char('x')),
        QStringLiteral("contraseña€Ü"), QStringLiteral("it's \"quoted\""),
    };
    for (const QString &pass : cases) {
        ASSERT_TRUE(guardar_pass_bd(pass)) << pass.size();
        EXPECT_EQ(leer_pass_bd(), pass);
        // Every stored password, whatever its length, gives a file of exactly one record.
        EXPECT_EQ(readStore().size(), Ufichpass::kRecordSize);
    }
}

TEST(PasswordStore, PlainRecordLayout)
{
    ProgramFolderFixture folder;
    ASSERT_TRUE(guardar_pass_bd(QStringLiteral("abc")));
    // descifrar_bloque deciphers with the current store key and shows the plain layout: a 9-byte
    // marker, 0x02, the password bytes, 0x02, then zeros.
    const QByteArray plain = descifrar_bloque(readStore());
    ASSERT_EQ(plain.size(), 512);
    EXPECT_EQ(plain.at(9), 0x02);
    EXPECT_EQ(plain.mid(10, 3), QByteArrayLiteral("abc"));
    EXPECT_EQ(plain.at(13), 0x02);
    // For "abc", bytes 10 to 12 hold the text and byte 13 the closing 0x02. The remaining 512 − 14
    // = 498 bytes are zero.
    EXPECT_EQ(plain.mid(14), QByteArray(498, '\0'));

    ASSERT_TRUE(guardar_pass_bd(QString()));
    const QByteArray empty = descifrar_bloque(readStore());
    // An empty password puts the two 0x02 bytes side by side at 9 and 10, leaving 501 zeros.
    EXPECT_EQ(empty.mid(9, 2), QByteArray("\x02\x02", 2));
    EXPECT_EQ(empty.mid(11), QByteArray(501, '\0'));
}

TEST(PasswordStore, StoreIsOwnerOnly)
{
    ProgramFolderFixture folder;
    ASSERT_TRUE(guardar_pass_bd(QStringLiteral("secret")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Ufichpass::storePath()).constData(), &st), 0);
    // Only the permission bits are compared; the file type bits in st_mode are masked off.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PasswordStore, DamagedOrForeignStoresReadEmpty)
{
    ProgramFolderFixture folder;
    ASSERT_TRUE(guardar_pass_bd(QStringLiteral("abc")));
    // The good record is kept so the foreign-key case below can be built from its plain text.
    const QByteArray good = readStore();

    writeStore(good.left(100));                 // short
    EXPECT_EQ(leer_pass_bd(), QString());
    writeStore(QByteArray());                   // empty
    EXPECT_EQ(leer_pass_bd(), QString());
    writeStore(QByteArray(512, 'z'));           // junk
    EXPECT_EQ(leer_pass_bd(), QString());

    // Enciphered under another key: the marker does not match.
    QByteArray plain = descifrar_bloque(good);
    SetupSettings::StoreKey key;
    ASSERT_TRUE(SetupSettings::storeKey(&key));
    // The plain text and vector stay the same but the key differs, so the record deciphers to a
    // wrong marker and the read must give empty.
    writeStore(BlowfishCbc::encrypt(QByteArray::fromHex("0102030405060708"), key.vector, plain));
    EXPECT_EQ(leer_pass_bd(), QString());
}

TEST(PasswordStore, KeyAndVectorComeFromSetupIni)
{
    ProgramFolderFixture folder;
    ASSERT_TRUE(guardar_pass_bd(QStringLiteral("abc")));
    IniFile setup(Paths::setupIni());
    // Overwriting Clave with 16 hex digits (8 bytes) changes the key that later reads and writes
    // use; Vector is left untouched.
    ASSERT_TRUE(setup.writeString(QStringLiteral("Almacen"), QStringLiteral("Clave"),
                                  QStringLiteral("0011223344556677")));
    EXPECT_EQ(leer_pass_bd(), QString());   // written under the key setup.ini held before
    ASSERT_TRUE(guardar_pass_bd(QStringLiteral("def")));
    EXPECT_EQ(leer_pass_bd(), QStringLiteral("def"));
    SetupSettings::StoreKey key;
    ASSERT_TRUE(SetupSettings::storeKey(&key));
    // storeKey turns the hex text into raw bytes, matching fromHex here.
    EXPECT_EQ(key.key, QByteArray::fromHex("0011223344556677"));
}

namespace {

const char kFormerKey[] = "4d3e8a17c2905bf6";
const char kFormerVector[] = "a1b2c3d4e5f60718";

// Builds a record in the same layout as the code under test, but enciphered under the fixed
// kFormerKey and kFormerVector.
QByteArray legacyStore(const QByteArray &password)
{
    QByteArray plain(Ufichpass::kRecordSize, '\0');
    plain.replace(0, 9, "MNHVISTA8");
    plain[9] = 0x02;
    plain.replace(10, password.size(), password);
    plain[10 + password.size()] = 0x02;
    return BlowfishCbc::encrypt(QByteArray::fromHex(kFormerKey), QByteArray::fromHex(kFormerVector), plain);
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    // When stat fails this returns 07777, which matches no expected mode, so a missing file fails
    // the check.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : mode_t(07777);
}

} // namespace

// A first start (no store, no setup.ini) makes a random key in an owner-only setup.ini, a new
// one for every installation; the store is then written under it.
TEST(PasswordStore, AFirstStoreGetsARandomKeyOfItsOwn)
{
    QStringList keys;
    // Two fresh fixtures stand for two installations; their key pairs are compared at the end.
    for (int installation = 0; installation < 2; ++installation) {
        ProgramFolderFixture folder;
        ASSERT_FALSE(QFile::exists(Paths::setupIni()));
        QString error;
        ASSERT_TRUE(preparar_almacen(&error)) << error.toStdString();
        // setup.ini is created owner-only because it holds the store key.
        EXPECT_EQ(modeOf(Paths::setupIni()), mode_t(0600));
        const IniFile setup(Paths::setupIni());
        const QString clave = setup.readString(QStringLiteral("Almacen"), QStringLiteral("Clave"));
        const QString vector = setup.readString(QStringLiteral("Almacen"), QStringLiteral("Vector"));
        EXPECT_EQ(clave.size(), 16);
        EXPECT_EQ(vector.size(), 16);
        EXPECT_NE(clave, QLatin1String(kFormerKey));
        EXPECT_NE(vector, QLatin1String(kFormerVector));
        keys << clave + vector;
        ASSERT_TRUE(guardar_pass_bd(QStringLiteral("secreta")));
        EXPECT_EQ(leer_pass_bd(), QStringLiteral("secreta"));
        // The new record differs from what the former key would give, so the random key is the one
        // in use.
        EXPECT_NE(readStore(), legacyStore("secreta"));
        // Made once: the next start keeps it.
        ASSERT_TRUE(preparar_almacen(&error));
        EXPECT_EQ(IniFile(Paths::setupIni()).readString(QStringLiteral("Almacen"), QStringLiteral("Clave")), clave);
    }
    EXPECT_NE(keys.at(0), keys.at(1));
}

// A store written before the key moved to setup.ini keeps opening without setup.ini; when it
// is written again it moves under a new random key.
TEST(PasswordStore, AStoreUnderTheFormerKeyKeepsOpening)
{
    ProgramFolderFixture folder;
    writeStore(legacyStore("antigua"));
    QString error;
    ASSERT_TRUE(preparar_almacen(&error)) << error.toStdString();
    // With a store readable under the former key and no setup.ini, preparar_almacen succeeds
    // without writing a key, so that store still opens.
    EXPECT_FALSE(IniFile(Paths::setupIni()).valueExists(QStringLiteral("Almacen"), QStringLiteral("Clave")));
    EXPECT_EQ(leer_pass_bd(), QStringLiteral("antigua"));

    ASSERT_TRUE(guardar_pass_bd(QStringLiteral("nueva")));
    EXPECT_EQ(leer_pass_bd(), QStringLiteral("nueva"));
    // The next write creates a random 16-digit key in setup.ini and enciphers the store again
    // under it.
    EXPECT_EQ(IniFile(Paths::setupIni()).readString(QStringLiteral("Almacen"), QStringLiteral("Clave")).size(), 16);
    EXPECT_EQ(modeOf(Paths::setupIni()), mode_t(0600));
    EXPECT_NE(readStore(), legacyStore("nueva"));
}

// A malformed key is refused, naming the file and the key: the store is neither read nor
// written under any other key.
TEST(PasswordStore, AMalformedKeyIsRefusedWithItsName)
{
    // The cases are too short, too long, non-hex, empty, with a 0x prefix, or spaced; none is 16
    // plain hex digits.
    const struct {
        const char *key;
        const char *value;
    } cases[] = {
        {"Clave", "xyz"},
        {"Clave", "00112233"},
        {"Clave", "0011223344556677aa"},
        {"Clave", "00112233445566zz"},
        {"Clave", ""},
        {"Vector", "0x11223344556677"},
        {"Vector", "00 11 22 33 44 55 66 77"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        ProgramFolderFixture folder;
        // A store readable under the former key is planted, so any fallback to that key would show
        // up in the read.
        writeStore(legacyStore("antigua"));
        ASSERT_TRUE(IniFile(Paths::setupIni()).writeString(QStringLiteral("Almacen"), QLatin1String(c.key),
                                                           QLatin1String(c.value)));
        // Kept to show that the refused write leaves the file unchanged byte for byte.
        const QByteArray before = readStore();
        QString error;
        EXPECT_FALSE(preparar_almacen(&error));
        EXPECT_TRUE(error.contains(Paths::setupIni())) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.key))) << error.toStdString();
        error.clear();
        // leer_pass_bd takes an optional error pointer; here the message must name the offending
        // setup.ini key.
        EXPECT_EQ(leer_pass_bd(&error), QString());
        EXPECT_TRUE(error.contains(QLatin1String(c.key))) << error.toStdString();
        error.clear();
        EXPECT_FALSE(guardar_pass_bd(QStringLiteral("otra"), &error));
        EXPECT_TRUE(error.contains(Paths::setupIni())) << error.toStdString();
        EXPECT_EQ(readStore(), before);
    }
}

TEST(PasswordStore, PasswordsTheRecordCannotHoldAreRefused)
{
    ProgramFolderFixture folder;
    ASSERT_TRUE(guardar_pass_bd(QStringLiteral("keep")));
    // Refused are a password past 501 characters, a tab, characters the record cannot hold, and
    // the 0x02 marker byte itself.
    const QString refused[] = {
        QString(502, QLatin1Char('x')), QStringLiteral("tab\there"), QStringLiteral("漢字"),
        QStringLiteral("a\x02"),
    };
    for (const QString &pass : refused) {
        QString error;
        EXPECT_FALSE(guardar_pass_bd(pass, &error));
        EXPECT_FALSE(error.isEmpty());
        // Each refusal leaves the earlier password in place.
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
    // A directory in the store's place also reads as empty.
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
        // One read is enough to bring each file back to 0600.
        EXPECT_EQ(st.st_mode & 0777, mode_t(0600)) << path.toStdString();
    }
    QString error;
    EXPECT_FALSE(guardar_pass_bd(QString(502, QLatin1Char('x')), &error));
    // The refusal for a 502-character password starts with the Spanish text of the console's
    // language.
    EXPECT_TRUE(error.startsWith(QStringLiteral("La contraseña no se puede guardar"))) << error.toStdString();
}
