#pragma once

#include <QString>

// The database password store: database/iorlp.dll, one enciphered record of 512 bytes holding
// a marker, 0x02, the password (one Windows-1252 byte per character), 0x02 and zeros.
namespace Ufichpass {
constexpr int kRecordSize = 512;
constexpr int kMaxPassword = 501;
QString storePath();
} // namespace Ufichpass

// Before the store is first read in a run: with no store yet, and no store key in setup.ini,
// a new random key is made there (a store already there keeps the key it was written under).
// False with a text naming the file and key when setup.ini's key is malformed or cannot be
// written; the store then cannot be read or written.
bool preparar_almacen(QString *error);
// The stored password; the empty text when the store is missing, short, or not ours, or when
// setup.ini's key is malformed (error says so).
QString leer_pass_bd(QString *error = nullptr);
// Writes the store whole (temporary file, then renamed), readable by its owner only, under
// setup.ini's key (made first when setup.ini has none). False with error set when the
// password cannot be held, the key is malformed or a file cannot be written.
bool guardar_pass_bd(const QString &pass, QString *error = nullptr);
// Whether the password fits the record: at most 501 characters, all in Windows-1252, no
// control characters.
bool pass_bd_valida(const QString &pass);
bool existe_fichero(const QString &path);
