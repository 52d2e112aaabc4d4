/*
 * Checks PasswordHash, which stores a password as the text pbkdf2-sha256$count$salt$digest with a
 * Base64 salt and digest, verifies a password against such a text, and recognises well-formed
 * texts with isHash. One text computed elsewhere pins the format. Round trips at 1000 iterations
 * keep the tests fast, while other tests check the default count of 100000 and a fresh salt on
 * every call. Many malformed texts must neither be recognised nor match any password.
 */
#include "QtPrinters.h"
#include "PasswordHash.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for strings.
namespace {

// From Python's hashlib (OpenSSL): pbkdf2_hmac("sha256", "Contraseña".encode(), bytes(range(16)), 1000, 32)
const QString known = QStringLiteral(
    "pbkdf2-sha256$1000$AAECAwQFBgcICQoLDA0ODw==$rawR1xm393A7H5atLivAbeiFIY4NhMDiPQDk7+kQeyc=");
// Its ñ makes the result depend on encoding the password the same way as the reference call.
const QString knownPassword = QStringLiteral(u"Contraseña");

// A low count keeps the round trips quick; the count passed in is written into the text verbatim.
const int fewIterations = 1000;

TEST(PasswordHash, VerifiesAStoredTextFromAnotherImplementation)
{
    EXPECT_TRUE(PasswordHash::isHash(known));
    EXPECT_TRUE(PasswordHash::verify(knownPassword, known));
    // Each wrong password differs from the right one in a single way: letter case, ñ written as n,
    // a trailing space, a missing last letter, or empty. So verify must compare exactly, with no
    // folding.
    const QString wrong[] = {
        QStringLiteral(u"contraseña"), QStringLiteral(u"CONTRASEÑA"), QStringLiteral("Contrasena"),
        QStringLiteral(u"Contraseña "), QStringLiteral(u"Contraseñ"), QString(),
    };
    for (const QString &password : wrong) {
        SCOPED_TRACE(password.toStdString());
        EXPECT_FALSE(PasswordHash::verify(password, known));
    }
}

TEST(PasswordHash, HashThenVerify)
{
    // Covers an empty password, non-ASCII letters and symbols, and a 200-character password.
    const QString passwords[] = {
        QStringLiteral("admin"), QString(), QStringLiteral(u"Ñandú €5 日本"), QString(200, QLatin1Char('p')),
    };
    for (const QString &password : passwords) {
        SCOPED_TRACE(password.toStdString());
        const QString stored = PasswordHash::hash(password, fewIterations);
        EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
        EXPECT_TRUE(PasswordHash::isHash(stored));
        EXPECT_TRUE(PasswordHash::verify(password, stored));
        EXPECT_FALSE(PasswordHash::verify(password + QLatin1Char('x'), stored));
        // Appending a letter guarantees a different password even where toUpper changes nothing,
        // as for the empty string.
        EXPECT_FALSE(PasswordHash::verify(password.toUpper() + QLatin1Char('A'), stored));
    }
}

TEST(PasswordHash, DefaultHashUsesManyIterationsAndKeepsCase)
{
    const QString stored = PasswordHash::hash(QStringLiteral("Admin"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$100000$")));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("Admin"), stored));
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("admin"), stored));
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("ADMIN"), stored));
}

TEST(PasswordHash, EachHashHasItsOwnSalt)
{
    const QString first = PasswordHash::hash(QStringLiteral("admin"), fewIterations);
    const QString second = PasswordHash::hash(QStringLiteral("admin"), fewIterations);
    // A stored text splits on '$' into exactly four fields: prefix, count, salt and digest. The
    // salt decodes to 16 bytes and the digest to 32.
    const QStringList a = first.split(QLatin1Char('$'));
    const QStringList b = second.split(QLatin1Char('$'));
    ASSERT_EQ(a.size(), 4);
    ASSERT_EQ(b.size(), 4);
    EXPECT_EQ(QByteArray::fromBase64(a.at(2).toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(a.at(3).toLatin1()).size(), 32);
    // Equal passwords get different salts and so different digests, yet each text still verifies
    // against its own salt.
    EXPECT_NE(a.at(2), b.at(2));
    EXPECT_NE(a.at(3), b.at(3));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("admin"), first));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("admin"), second));
}

TEST(PasswordHash, IterationCountOutOfRangeGivesNoHash)
{
    // Accepted counts run from 1 to 10000000. Zero, a negative count or one above the maximum
    // makes hash return an empty string, which verify never accepts.
    for (const int iterations : {0, -1, 10000001}) {
        SCOPED_TRACE(iterations);
        const QString stored = PasswordHash::hash(QStringLiteral("admin"), iterations);
        EXPECT_TRUE(stored.isEmpty());
        EXPECT_FALSE(PasswordHash::verify(QStringLiteral("admin"), stored));
    }
}

TEST(PasswordHash, MalformedStoredTextsNeverMatch)
{
    const QString salt = QStringLiteral("AAECAwQFBgcICQoLDA0ODw==");
    const QString digest = QStringLiteral("rawR1xm393A7H5atLivAbeiFIY4NhMDiPQDk7+kQeyc=");
    // Joins four fields with '$', so each case below spoils just one field of a text otherwise
    // equal to known.
    const auto make = [](const QString &head, const QString &count, const QString &s,
                         const QString &d) -> QString {
        return head + QLatin1Char('$') + count + QLatin1Char('$') + s + QLatin1Char('$') + d;
    };
    const QString head = QStringLiteral("pbkdf2-sha256");
    const QString count = QStringLiteral("1000");
    // The cases spoil every field in turn: a wrong or recased prefix, too few or too many fields,
    // and counts that are zero, signed, spaced, not a number, empty, above 10000000 or too long
    // for any integer. Salts and digests are not Base64, lack padding, or decode to one byte too
    // few or too many. A digest may also carry a line end, or have its final '=' swapped for é,
    // which keeps the 44-character length.
    const struct
    {
        const char *name;
        QString stored;
    } cases[] = {
        {"empty", QString()},
        {"the plain password", knownPassword},
        {"prefix only", head},
        {"other digest", make(QStringLiteral("pbkdf2-sha1"), count, salt, digest)},
        {"prefix in capitals", make(QStringLiteral("PBKDF2-SHA256"), count, salt, digest)},
        {"field missing", head + QLatin1Char('$') + count + QLatin1Char('$') + salt},
        {"extra field", make(head, count, salt, digest) + QLatin1Char('$')},
        {"zero iterations", make(head, QStringLiteral("0"), salt, digest)},
        {"negative iterations", make(head, QStringLiteral("-1000"), salt, digest)},
        {"signed iterations", make(head, QStringLiteral("+1000"), salt, digest)},
        {"spaced iterations", make(head, QStringLiteral(" 1000"), salt, digest)},
        {"iterations not a number", make(head, QStringLiteral("many"), salt, digest)},
        {"no iterations", make(head, QString(), salt, digest)},
        {"too many iterations", make(head, QStringLiteral("10000001"), salt, digest)},
        {"iterations overflow", make(head, QStringLiteral("99999999999999999999"), salt, digest)},
        {"salt not Base64", make(head, count, QStringLiteral("AAECAwQFBgcI*QoLDA0ODw=="), digest)},
        {"salt 15 bytes", make(head, count, QStringLiteral("AAECAwQFBgcICQoLDA0O"), digest)},
        {"salt 17 bytes", make(head, count, QStringLiteral("AAECAwQFBgcICQoLDA0ODxA="), digest)},
        {"salt empty", make(head, count, QString(), digest)},
        {"salt unpadded", make(head, count, QStringLiteral("AAECAwQFBgcICQoLDA0ODw"), digest)},
        {"digest not Base64", make(head, count, salt, QStringLiteral("rawR1xm393A7H5atLivAbeiFIY4NhMDiPQDk7+kQey!="))},
        {"digest 31 bytes", make(head, count, salt, QStringLiteral("rawR1xm393A7H5atLivAbeiFIY4NhMDiPQDk7+kQew=="))},
        {"digest 33 bytes", make(head, count, salt, QStringLiteral("rawR1xm393A7H5atLivAbeiFIY4NhMDiPQDk7+kQeycA"))},
        {"digest with line end", make(head, count, salt, digest + QLatin1Char('\n'))},
        {"non-ASCII", make(head, count, salt, digest.left(43) + QChar(0x00E9))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(PasswordHash::isHash(c.stored));
        EXPECT_FALSE(PasswordHash::verify(knownPassword, c.stored));
        // Using the stored text as the password must not match either.
        EXPECT_FALSE(PasswordHash::verify(c.stored, c.stored));
    }
    // The largest count is still a valid stored text.
    EXPECT_TRUE(PasswordHash::isHash(make(head, QStringLiteral("10000000"), salt, digest)));
}

} // namespace
