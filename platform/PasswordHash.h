#pragma once

#include <QString>

// Operator passwords at rest: "pbkdf2-sha256$<iterations>$<salt base64>$<digest base64>",
// a 16-byte random salt and a 32-byte digest of the UTF-8 password.
namespace PasswordHash {

QString hash(const QString &password);
QString hash(const QString &password, int iterations);   // fewer iterations for fixtures
// Constant-time comparison of the digest. A stored text that is not in the format never matches.
bool verify(const QString &password, const QString &stored);
bool isHash(const QString &stored);

} // namespace PasswordHash
