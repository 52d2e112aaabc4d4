#include "TextCipher.h"

#include <nettle/blowfish.h>
#include <nettle/cfb.h>
#include <nettle/sha1.h>

#include <algorithm>

namespace {

void encryptBlocks(const void *ctx, size_t length, uint8_t *dst, const uint8_t *src)
{
    blowfish_encrypt(static_cast<const blowfish_ctx *>(ctx), length, dst, src);
}

const uint8_t *bytesOf(const QByteArray &array)
{
    return reinterpret_cast<const uint8_t *>(array.constData());
}

// Strict Base64: the standard alphabet with "=" padding, nothing else, and only the one
// spelling that encoding the decoded bytes gives back.
bool decodeBase64(const QByteArray &text, QByteArray *out)
{
    const auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return false;
    if (result.decoded.toBase64() != text)
        return false;
    *out = result.decoded;
    return true;
}

} // namespace

struct TextCipher::Keyed
{
    blowfish_ctx ctx;
    uint8_t iv[BLOWFISH_BLOCK_SIZE];
};

namespace {

// Runs the 8-bit CFB stream over data from the initial vector.
QByteArray cfb8(const blowfish_ctx &ctx, const uint8_t *initial, const QByteArray &data, bool encrypting)
{
    uint8_t iv[BLOWFISH_BLOCK_SIZE];
    std::copy_n(initial, BLOWFISH_BLOCK_SIZE, iv);

    QByteArray out(data.size(), Qt::Uninitialized);
    auto *dst = reinterpret_cast<uint8_t *>(out.data());
    const auto length = static_cast<size_t>(data.size());
    if (encrypting)
        cfb8_encrypt(&ctx, encryptBlocks, BLOWFISH_BLOCK_SIZE, iv, length, dst, bytesOf(data));
    else
        cfb8_decrypt(&ctx, encryptBlocks, BLOWFISH_BLOCK_SIZE, iv, length, dst, bytesOf(data));
    return out;
}

} // namespace

TextCipher::TextCipher(const QByteArray &passPhrase)
{
    uint8_t key[SHA1_DIGEST_SIZE];
    sha1_ctx sha;
    sha1_init(&sha);
    sha1_update(&sha, static_cast<size_t>(passPhrase.size()), bytesOf(passPhrase));
    sha1_digest(&sha, SHA1_DIGEST_SIZE, key);
    auto keyed = std::make_shared<Keyed>();
    // A weak key (equal S-box entries) is astronomically unlikely and still enciphers.
    blowfish_set_key(&keyed->ctx, SHA1_DIGEST_SIZE, key);
    std::fill_n(keyed->iv, BLOWFISH_BLOCK_SIZE, uint8_t(0xFF));
    blowfish_encrypt(&keyed->ctx, BLOWFISH_BLOCK_SIZE, keyed->iv, keyed->iv);
    m_keyed = std::move(keyed);
}

QByteArray TextCipher::encrypt(const QByteArray &plain) const
{
    return cfb8(m_keyed->ctx, m_keyed->iv, plain, true).toBase64();
}

bool TextCipher::decrypt(const QByteArray &base64, QByteArray *plain) const
{
    QByteArray cipher;
    if (!decodeBase64(base64, &cipher))
        return false;
    *plain = cfb8(m_keyed->ctx, m_keyed->iv, cipher, false);
    return true;
}
