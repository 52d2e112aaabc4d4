/*
 * Encrypts and decrypts whole 8-byte blocks with Blowfish in CBC mode through Nettle. Both public
 * calls go through one routine that checks sizes, sets the key, and runs the chain from a copy of
 * the IV.
 */
#include "BlowfishCbc.h"
#include "NettleBytes.h"

#include <nettle/blowfish.h>
#include <nettle/cbc.h>

#include <algorithm>

namespace {

// Adapts blowfish_decrypt to the untyped context pointer that cbc_decrypt passes to its block
// function.
void decryptBlocks(const void *ctx, size_t length, uint8_t *dst, const uint8_t *src)
{
    blowfish_decrypt(static_cast<const blowfish_ctx *>(ctx), length, dst, src);
}

// The key length must lie within Nettle's Blowfish limits, the IV must be exactly one block, and
// the data a whole number of blocks. Empty data passes this check.
bool sizesValid(const QByteArray &key, const QByteArray &iv, const QByteArray &data)
{
    return key.size() >= BLOWFISH_MIN_KEY_SIZE && key.size() <= BLOWFISH_MAX_KEY_SIZE
        && iv.size() == BLOWFISH_BLOCK_SIZE && data.size() % BLOWFISH_BLOCK_SIZE == 0;
}

QByteArray run(bool encrypting, const QByteArray &key, const QByteArray &iv, const QByteArray &data)
{
    // A size error gives an empty array. Empty input also gives an empty array, so the two results
    // look the same.
    if (!sizesValid(key, iv, data))
        return {};
    blowfish_ctx ctx;
    // A weak key (equal S-box entries) is astronomically unlikely and still enciphers.
    blowfish_set_key(&ctx, static_cast<size_t>(key.size()), bytesOf(key));
    // Nettle updates the chain in place, so it runs on a copy and the caller's iv stays unchanged.
    uint8_t chain[BLOWFISH_BLOCK_SIZE];
    std::copy_n(bytesOf(iv), BLOWFISH_BLOCK_SIZE, chain);
    // Left uninitialized because the CBC call writes every byte of out.
    QByteArray out(data.size(), Qt::Uninitialized);
    auto *dst = reinterpret_cast<uint8_t *>(out.data());
    const auto length = static_cast<size_t>(data.size());
    if (encrypting)
        cbc_encrypt(&ctx, blowfishEncryptBlocks, BLOWFISH_BLOCK_SIZE, chain, length, dst, bytesOf(data));
    else
        cbc_decrypt(&ctx, decryptBlocks, BLOWFISH_BLOCK_SIZE, chain, length, dst, bytesOf(data));
    return out;
}

} // namespace

namespace BlowfishCbc {

QByteArray encrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &data)
{
    return run(true, key, iv, data);
}

QByteArray decrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &data)
{
    return run(false, key, iv, data);
}

} // namespace BlowfishCbc
