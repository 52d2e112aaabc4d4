/*
 * Checks the Blowfish CBC helper against fixed cipher texts, a 512-byte round trip, the longest
 * accepted key, and a table of bad key, vector and data sizes. encrypt and decrypt are static
 * calls taking key, vector and data; nothing is set up beforehand, and the tests expect the same
 * arguments to give the same bytes on every call.
 */
#include "QtPrinters.h"
#include "BlowfishCbc.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for byte arrays.
namespace {

// One known-answer case, checked in both directions: the name labels failures, and cipher is the
// exact output expected for plain under key and iv.
struct Vector
{
    const char *name;
    QByteArray key;
    QByteArray iv;
    QByteArray plain;
    QByteArray cipher;
};

// Both plain texts are whole 8-byte blocks (32 and 24 bytes), so the cipher texts have the same
// lengths and no padding is involved.
const Vector vectors[] = {
    // The published Blowfish CBC test vector (Eric Young's set): a 16-byte key.
    {"published", QByteArray::fromHex("0123456789ABCDEFF0E1D2C3B4A59687"), QByteArray::fromHex("FEDCBA9876543210"),
     QByteArray::fromHex("37363534333231204E6F77206973207468652074696D6520666F722000000000"),
     QByteArray::fromHex("6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC")},
    // An 8-byte key as the password store uses, from pycryptodomex:
    // Blowfish.new(b"Mh!r7Vz2", Blowfish.MODE_CBC, iv=bytes(range(1, 9))).encrypt(bytes(range(24)))
    {"8-byte key", "Mh!r7Vz2", QByteArray::fromHex("0102030405060708"),
     QByteArray::fromHex("000102030405060708090a0b0c0d0e0f1011121314151617"),
     QByteArray::fromHex("d613de4db131bfe15b03e035be02e3ed113b1349abc50db1")},
};

TEST(BlowfishCbc, KnownVectors)
{
    for (const Vector &v : vectors) {
        // Both vectors run in one loop, so the trace names the vector in any failure message.
        SCOPED_TRACE(v.name);
        EXPECT_EQ(BlowfishCbc::encrypt(v.key, v.iv, v.plain), v.cipher);
        EXPECT_EQ(BlowfishCbc::decrypt(v.key, v.iv, v.cipher), v.plain);
    }
}

TEST(BlowfishCbc, RoundTripOfAStoreRecord)
{
    const QByteArray key("K3y!8byt");
    // Exactly 8 bytes, one Blowfish block; vectors of 7 or 9 bytes are refused in
    // WrongSizesGiveNothing.
    const QByteArray iv("\x10\x32\x54\x76\x98\xba\xdc\xfe", 8);
    QByteArray record(512, '\0');
    // Each byte is i * 37 + 11 truncated to a char, so the 64 blocks differ from one another and
    // no block of input repeats.
    for (int i = 0; i < record.size(); ++i)
        record[i] = char(i * 37 + 11);
    const QByteArray encrypted = BlowfishCbc::encrypt(key, iv, record);
    // CBC here adds no padding: 512 bytes in gives 512 bytes out.
    ASSERT_EQ(encrypted.size(), record.size());
    EXPECT_NE(encrypted, record);
    // Each call starts from the vector: the same input gives the same output.
    EXPECT_EQ(BlowfishCbc::encrypt(key, iv, record), encrypted);
    EXPECT_EQ(BlowfishCbc::decrypt(key, iv, encrypted), record);
    // In CBC the vector only enters the first block's decryption, so a zero vector garbles just
    // those 8 bytes; that alone makes the result differ from the record.
    EXPECT_NE(BlowfishCbc::decrypt(key, QByteArray(8, '\0'), encrypted), record);
}

TEST(BlowfishCbc, LongestKeyIsAccepted)
{
    // 56 bytes is the longest key accepted; 57 is refused in WrongSizesGiveNothing.
    const QByteArray key(56, 'k');
    const QByteArray iv(8, '\0');
    const QByteArray data(16, 'd');
    const QByteArray encrypted = BlowfishCbc::encrypt(key, iv, data);
    ASSERT_EQ(encrypted.size(), data.size());
    EXPECT_EQ(BlowfishCbc::decrypt(key, iv, encrypted), data);
}

TEST(BlowfishCbc, WrongSizesGiveNothing)
{
    const struct
    {
        const char *name;
        int keySize;
        int ivSize;
        int dataSize;
    } cases[] = {
        {"empty key", 0, 8, 16},
        {"key too short", 7, 8, 16},
        {"key too long", 57, 8, 16},
        {"short vector", 8, 7, 16},
        {"long vector", 8, 9, 16},
        {"no vector", 8, 0, 16},
        {"partial block", 8, 8, 7},
        {"block and a byte", 8, 8, 9},
        {"record short of a byte", 8, 8, 511},
    };
    // Each case breaks one rule: the key must be 8 to 56 bytes, the vector exactly 8, and the data
    // a whole number of 8-byte blocks (511 falls one byte short of 64 blocks). Both directions
    // must then return an empty array.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray key(c.keySize, 'k');
        const QByteArray iv(c.ivSize, 'i');
        const QByteArray data(c.dataSize, 'd');
        EXPECT_TRUE(BlowfishCbc::encrypt(key, iv, data).isEmpty());
        EXPECT_TRUE(BlowfishCbc::decrypt(key, iv, data).isEmpty());
    }
}

} // namespace
