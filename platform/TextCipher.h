#pragma once

#include <QByteArray>

#include <memory>

// The text cipher: Blowfish in 8-bit CFB mode under the SHA-1 digest of a pass phrase, with the
// initial vector the Blowfish encryption of eight 0xFF bytes under that key, carried as Base64
// (standard alphabet, "=" padding). Each call starts again from the initial vector; the key
// schedule and the vector are made once, when the cipher is made.
class TextCipher
{
public:
    explicit TextCipher(const QByteArray &passPhrase);

    QByteArray encrypt(const QByteArray &plain) const;    // result is Base64
    // Returns false when the input is not valid Base64.
    bool decrypt(const QByteArray &base64, QByteArray *plain) const;

private:
    struct Keyed;
    std::shared_ptr<const Keyed> m_keyed;
};
