/*
 * Produces and checks password hashes stored as "pbkdf2-sha256$<iterations>$<salt>$<digest>". Each
 * hash uses PBKDF2-HMAC-SHA256 with a random 16-byte salt and a 32-byte digest. verify and isHash
 * share one strict parser. verify rederives the digest from the stored salt and count and compares
 * it with nettle's memeql_sec, whose running time does not depend on where the bytes differ.
 */
#include "PasswordHash.h"
#include "NettleBytes.h"

#include "SecureRandom.h"

#include <QStringList>

#include <nettle/memops.h>
#include <nettle/pbkdf2.h>

namespace {

const int DefaultIterations = 100000;
// Parsing refuses counts above this, which bounds the work a stored string can demand of verify.
const int MaxIterations = 10000000;
const int SaltSize = 16;
const int DigestSize = 32;

QString prefix()
{
    return QStringLiteral("pbkdf2-sha256");
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    // The password is hashed as its UTF-8 bytes.
    const QByteArray secret = password.toUtf8();
    QByteArray digest(DigestSize, Qt::Uninitialized);
    pbkdf2_hmac_sha256(static_cast<size_t>(secret.size()), bytesOf(secret),
                       static_cast<unsigned>(iterations),
                       static_cast<size_t>(salt.size()), bytesOf(salt),
                       DigestSize, reinterpret_cast<uint8_t *>(digest.data()));
    return digest;
}

// Strict Base64 of exactly `size` bytes, in the one spelling the encoder writes.
bool decodeBase64(const QString &text, int size, QByteArray *out)
{
    const QByteArray ascii = text.toLatin1();
    // Re-encoding must give the input back, so missing padding or another spelling fails. 16 bytes
    // take 24 characters and 32 bytes take 44.
    const auto result = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok || result.decoded.size() != size
        || result.decoded.toBase64() != ascii)
        return false;
    *out = result.decoded;
    return true;
}

struct Parsed
{
    int iterations = 0;
    QByteArray salt;
    QByteArray digest;
};

bool parse(const QString &stored, Parsed *parsed)
{
    // Non-ASCII is refused first, so toLatin1 loses nothing later.
    for (const QChar c : stored) {
        if (c.unicode() > 0x7F)
            return false;
    }
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != prefix())
        return false;
    const QString &count = parts.at(1);
    bool ok = false;
    // "0100", "+100" and " 100" fail here even though toInt reads each as 100.
    const int iterations = count.toInt(&ok);
    // Only the plain decimal spelling: no sign, spaces or leading zeros.
    if (!ok || iterations < 1 || iterations > MaxIterations || QString::number(iterations) != count)
        return false;
    if (!decodeBase64(parts.at(2), SaltSize, &parsed->salt) || !decodeBase64(parts.at(3), DigestSize, &parsed->digest))
        return false;
    parsed->iterations = iterations;
    return true;
}

} // namespace

namespace PasswordHash {

QString hash(const QString &password)
{
    return hash(password, DefaultIterations);
}

QString hash(const QString &password, int iterations)
{
    // An out-of-range count gives an empty string, which isHash and verify reject.
    if (iterations < 1 || iterations > MaxIterations)
        return {};
    const QByteArray salt = SecureRandom::bytes(SaltSize);
    const QByteArray digest = derive(password, salt, iterations);
    return prefix() + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
        + QLatin1String(salt.toBase64()) + QLatin1Char('$') + QLatin1String(digest.toBase64());
}

bool verify(const QString &password, const QString &stored)
{
    Parsed parsed;
    if (!parse(stored, &parsed))
        return false;
    const QByteArray digest = derive(password, parsed.salt, parsed.iterations);
    // memeql_sec returns nonzero when the digests are equal.
    return memeql_sec(digest.constData(), parsed.digest.constData(), DigestSize) != 0;
}

bool isHash(const QString &stored)
{
    Parsed parsed;
    return parse(stored, &parsed);
}

} // namespace PasswordHash
