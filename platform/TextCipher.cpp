#include "TextCipher.h"
#include "NettleBytes.h"

#include <nettle/blowfish.h>
#include <nettle/cfb.h>
#include <nettle/sha1.h>

#include <QVarLengthArray>

#include <algorithm>

namespace {

// Strict Base64: the standard alphabet with "=" padding, nothing else, and only the one
// spelling that encoding the decoded bytes gives back. Every character but the padding is
// used when the decoded length is what the text's length promises; then only the last
// group can be spelt another way (stray bits), so only it is encoded again.
bool decodeBase64(const QByteArray &text, QByteArray *out)
{
    if (text.size() % 4 != 0)
        return false;
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return false;
    const qsizetype padding = text.endsWith("==") ? 2 : text.endsWith('=') ? 1 : 0;
    if (result.decoded.size() != text.size() / 4 * 3 - padding)
        return false;
    if (!text.isEmpty()) {
        const qsizetype tail = 3 - padding;
        if (result.decoded.right(tail).toBase64() != text.right(4))
            return false;
    }
    *out = std::move(result.decoded);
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
QByteArray cfb8Encrypt(const blowfish_ctx &ctx, const uint8_t *initial, const QByteArray &data)
{
    uint8_t iv[BLOWFISH_BLOCK_SIZE];
    std::copy_n(initial, BLOWFISH_BLOCK_SIZE, iv);
    QByteArray out(data.size(), Qt::Uninitialized);
    cfb8_encrypt(&ctx, blowfishEncryptBlocks, BLOWFISH_BLOCK_SIZE, iv, static_cast<size_t>(data.size()),
                 reinterpret_cast<uint8_t *>(out.data()), bytesOf(data));
    return out;
}

// Deciphering needs no output to go on: byte i's register is the eight bytes at i of the
// initial vector followed by the cipher text, so the registers of many bytes are enciphered
// in one call.
QByteArray cfb8Decrypt(const blowfish_ctx &ctx, const uint8_t *initial, const QByteArray &data)
{
    constexpr size_t kBloque = BLOWFISH_BLOCK_SIZE;
    constexpr size_t kPorLlamada = 64;
    const auto length = static_cast<size_t>(data.size());
    QVarLengthArray<uint8_t, 512> registro(qsizetype(length + kBloque));
    std::copy_n(initial, kBloque, registro.data());
    std::copy_n(bytesOf(data), length, registro.data() + kBloque);

    QByteArray out(data.size(), Qt::Uninitialized);
    auto *dst = reinterpret_cast<uint8_t *>(out.data());
    const uint8_t *src = bytesOf(data);
    uint8_t entradas[kPorLlamada * kBloque];
    uint8_t salidas[kPorLlamada * kBloque];
    for (size_t inicio = 0; inicio < length; inicio += kPorLlamada) {
        const size_t n = std::min(kPorLlamada, length - inicio);
        for (size_t j = 0; j < n; ++j)
            std::copy_n(registro.data() + inicio + j, kBloque, entradas + j * kBloque);
        blowfish_encrypt(&ctx, n * kBloque, salidas, entradas);
        for (size_t j = 0; j < n; ++j)
            dst[inicio + j] = uint8_t(src[inicio + j] ^ salidas[j * kBloque]);
    }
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
    return cfb8Encrypt(m_keyed->ctx, m_keyed->iv, plain).toBase64();
}

bool TextCipher::decrypt(const QByteArray &base64, QByteArray *plain) const
{
    QByteArray cipher;
    if (!decodeBase64(base64, &cipher))
        return false;
    *plain = cfb8Decrypt(m_keyed->ctx, m_keyed->iv, cipher);
    return true;
}
