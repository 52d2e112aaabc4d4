#pragma once

#include <QByteArray>

// Cipher of the password store's 512-byte record: Blowfish CBC under the store's key and vector
// (setup.ini), starting from the vector each time. Wrong sizes, or a malformed key in
// setup.ini, give an empty result.
QByteArray cifrar_bloque(const QByteArray &plano);
QByteArray descifrar_bloque(const QByteArray &cifrado);
