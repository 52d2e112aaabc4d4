#pragma once

#include <QString>

// The database password store: database/iorlp.dll, one enciphered record of 512 bytes holding
// a marker, 0x02, the password (one Windows-1252 byte per character), 0x02 and zeros.
namespace Ufichpass {
constexpr int kRecordSize = 512;
constexpr int kMaxPassword = 501;
QString storePath();
} // namespace Ufichpass

// The stored password; the empty text when the store is missing, short, or not ours.
QString leer_pass_bd();
// Writes the store whole (temporary file, then renamed), readable by its owner only.
// False with error set when the password cannot be held or the file cannot be written.
bool guardar_pass_bd(const QString &pass, QString *error = nullptr);
// Whether the password fits the record: at most 501 characters, all in Windows-1252, no
// control characters.
bool pass_bd_valida(const QString &pass);
bool existe_fichero(const QString &path);
