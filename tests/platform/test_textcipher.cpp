/*
 * Checks TextCipher, which encrypts bytes under a pass phrase into Base64 text and decrypts such
 * text back. The tests pin one known output and round-trip every row of cases(). They check that
 * the output depends only on the pass phrase and the input, and that malformed Base64 is refused
 * without touching the result. Finally they compare every row with a Python script that reads a
 * JSON array on standard input and writes one result per row on standard output.
 */
#include "QtPrinters.h"
#include "TestPaths.h"
#include "TextCipher.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Readable failure messages for byte arrays.
namespace {

// All 256 byte values, so the binary case includes zero bytes and sequences that are not valid
// UTF-8.
QByteArray allByteValues()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

// Appends tab-separated entries until there are at least 1000 bytes, then cuts to exactly 1000,
// splitting the last entry.
QByteArray longText()
{
    QByteArray text;
    for (int i = 0; text.size() < 1000; ++i)
        text += "line " + QByteArray::number(i) + "\tpc" + QByteArray::number(i % 40) + "\t";
    text.truncate(1000);
    return text;
}

struct Case
{
    const char *name;
    QByteArray passPhrase;
    QByteArray plain;
};

// Shared by the round-trip and reference tests so both use the same rows, in the same order.
std::vector<Case> cases()
{
    return {
        {"known answer", "abc", "hello\tworld\t"},
        {"empty text", "abc", ""},
        {"one byte", "abc", "x"},
        {"one block", "pass phrase", "12345678"},
        {"block and a byte", "pass phrase", "123456789"},
        {"1000 bytes", "log pass phrase", longText()},
        {"UTF-8 text", "abc", QStringLiteral(u"Señal: café, €5, 日本").toUtf8()},
        {"binary", "abc", allByteValues()},
        {"empty pass phrase", "", "hello\tworld\t"},
        {"UTF-8 pass phrase", QStringLiteral(u"clé ñ").toUtf8(), "hello\tworld\t"},
        {"long pass phrase", QByteArray(200, 'k'), "hello\tworld\t"},
    };
}

TEST(TextCipher, KnownAnswer)
{
    EXPECT_EQ(TextCipher("abc").encrypt("hello\tworld\t"), QByteArray("Hr0fTpJ5gORH5SU5"));
    QByteArray plain;
    ASSERT_TRUE(TextCipher("abc").decrypt("Hr0fTpJ5gORH5SU5", &plain));
    EXPECT_EQ(plain, QByteArray("hello\tworld\t"));
}

TEST(TextCipher, RoundTripsKeepTheLength)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const TextCipher cipher(c.passPhrase);
        const QByteArray encrypted = cipher.encrypt(c.plain);
        // The decoded ciphertext is as long as the plain text, with nothing added; for example,
        // the 9-byte case gives 9 bytes.
        EXPECT_EQ(QByteArray::fromBase64(encrypted).size(), c.plain.size());
        // Pre-filled so that a decrypt which appended instead of replacing would fail.
        QByteArray plain("left over");
        ASSERT_TRUE(cipher.decrypt(encrypted, &plain));
        EXPECT_EQ(plain, c.plain);
    }
}

TEST(TextCipher, EveryCallStartsFromTheInitialVector)
{
    const TextCipher cipher("abc");
    const QByteArray first = cipher.encrypt("hello\tworld\t");
    // The result is discarded; this only checks that one call leaves nothing behind that changes
    // the next output.
    cipher.encrypt("something else in between");
    QByteArray plain;
    ASSERT_TRUE(cipher.decrypt(cipher.encrypt("other line"), &plain));
    EXPECT_EQ(cipher.encrypt("hello\tworld\t"), first);
    EXPECT_EQ(first, QByteArray("Hr0fTpJ5gORH5SU5"));
    ASSERT_TRUE(cipher.decrypt(first, &plain));
    EXPECT_EQ(plain, QByteArray("hello\tworld\t"));
}

TEST(TextCipher, PassPhraseMatters)
{
    const QByteArray encrypted = TextCipher("abc").encrypt("hello\tworld\t");
    EXPECT_NE(TextCipher("abd").encrypt("hello\tworld\t"), encrypted);
    QByteArray plain;
    // A wrong pass phrase still decrypts without error, only to different bytes, so success says
    // nothing about the key.
    ASSERT_TRUE(TextCipher("ABC").decrypt(encrypted, &plain));
    EXPECT_NE(plain, QByteArray("hello\tworld\t"));
}

TEST(TextCipher, InvalidBase64IsRefused)
{
    // Decoding is strict: the length must be a multiple of four, characters must come from the
    // standard alphabet with no spaces or line ends, padding may appear only at the end, and there
    // may be neither too much of it nor leftover bits.
    const char *const invalid[] = {
        "Hr0fTpJ5gORH5SU",      // length not a multiple of four
        "Hr0fTpJ5gORH5SU5=",
        "Hr0fTpJ5gORH5S*5",     // outside the alphabet
        "Hr0fTpJ5-ORH5SU5",     // URL-safe alphabet
        "Hr0fTpJ5 gORH5SU5",
        "Hr0fTpJ5gORH5SU5\n",
        "Hr0f=pJ5gORH5SU5",     // padding inside
        "QQ",                   // padding missing
        "QR==",                 // stray bits after the last byte
        "Q===",
        "====",
    };
    const TextCipher cipher("abc");
    for (const char *text : invalid) {
        SCOPED_TRACE(text);
        QByteArray plain("untouched");
        EXPECT_FALSE(cipher.decrypt(text, &plain));
        // A refused input leaves the output buffer as it was.
        EXPECT_EQ(plain, QByteArray("untouched"));
    }
}

// The same table through a second, independent implementation (pycryptodomex).
TEST(TextCipher, AgreesWithReferenceImplementation)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString script = QStringLiteral(MV_SOURCE_DIR "/tests/platform/textcipher_reference.py");
    const QByteArray ci = qgetenv("CI");
    // CI counts as set when it is non-empty and neither "false" nor "0"; then a reference that
    // cannot run fails the test instead of skipping it.
    const bool mustRun = !ci.isEmpty() && ci != "false" && ci != "0";

    QJsonArray input;
    for (const Case &c : cases()) {
        // The pass phrase and plain text travel as hex so that arbitrary bytes survive in JSON
        // strings; our own output is already Base64 text.
        input.append(QJsonObject{
            {QStringLiteral("pass"), QString::fromLatin1(c.passPhrase.toHex())},
            {QStringLiteral("plain"), QString::fromLatin1(c.plain.toHex())},
            {QStringLiteral("ours"), QString::fromLatin1(TextCipher(c.passPhrase).encrypt(c.plain))},
        });
    }

    QProcess process;
    process.start(python, {script});
    if (!process.waitForStarted()) {
        if (mustRun)
            FAIL() << "cannot start " << python.toStdString();
        GTEST_SKIP() << python.toStdString() << " is not available";
    }
    process.write(QJsonDocument(input).toJson(QJsonDocument::Compact));
    // Closing the channel sends end of file, so the script knows the input is complete.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray errors = process.readAllStandardError();
    // Exit code 3 means the reference cannot run, with the reason given on standard error.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 3) {
        if (mustRun)
            FAIL() << errors.toStdString();
        GTEST_SKIP() << errors.toStdString();
    }
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(process.exitCode(), 0) << errors.toStdString();

    const QJsonArray output = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    const std::vector<Case> table = cases();
    // One output row per input row, in the same order, so rows pair up by index.
    ASSERT_EQ(output.size(), qsizetype(table.size()));
    for (size_t i = 0; i < table.size(); ++i) {
        const Case &c = table[i];
        SCOPED_TRACE(c.name);
        const TextCipher cipher(c.passPhrase);
        const QJsonObject row = output.at(qsizetype(i)).toObject();
        const QByteArray theirs = row.value(QStringLiteral("cipher")).toString().toLatin1();
        EXPECT_EQ(cipher.encrypt(c.plain), theirs);
        QByteArray plain;
        ASSERT_TRUE(cipher.decrypt(theirs, &plain));
        EXPECT_EQ(plain, c.plain);
        // The row's decrypted field, read back from hex, must also equal the plain text.
        EXPECT_EQ(QByteArray::fromHex(row.value(QStringLiteral("decrypted")).toString().toLatin1()), c.plain);
    }
    // Row 0 is the known-answer case, so the reference reproduces the pinned output on its own.
    EXPECT_EQ(output.at(0).toObject().value(QStringLiteral("cipher")).toString(),
              QStringLiteral("Hr0fTpJ5gORH5SU5"));
}

} // namespace
