#pragma once

#include <QByteArray>

// Keys and pass phrases kept in setup.ini (program folder), each with the program's default.
namespace SetupSettings {

// The password store's Blowfish key and vector (8 bytes each; hex in section "Almacen").
QByteArray storeKey();
QByteArray storeVector();

// The daily activity log's pass phrase (UTF-8; section "Registro", key "Frase"). A missing or
// empty value gives the program's default.
QByteArray logPassPhrase();

} // namespace SetupSettings
