#pragma once

#include <QByteArray>

#include <nettle/blowfish.h>

#include <cstdint>

// The bytes of an array as nettle takes them.
inline const uint8_t *bytesOf(const QByteArray &array)
{
    return reinterpret_cast<const uint8_t *>(array.constData());
}

// Blowfish's block function in the form nettle's modes (CBC, CFB) call.
inline void blowfishEncryptBlocks(const void *ctx, size_t length, uint8_t *dst, const uint8_t *src)
{
    blowfish_encrypt(static_cast<const blowfish_ctx *>(ctx), length, dst, src);
}
