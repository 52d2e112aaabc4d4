#pragma once

#include <QByteArray>

// Blowfish in CBC mode with no padding; data must be a whole number of 8-byte blocks.
// Every call starts from iv. Returns an empty array when the sizes are wrong.
namespace BlowfishCbc {

QByteArray encrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &data);
QByteArray decrypt(const QByteArray &key, const QByteArray &iv, const QByteArray &data);

} // namespace BlowfishCbc
