#pragma once

#include <QByteArray>

// Keys and pass phrases kept in setup.ini (program folder), each with the program's default.
namespace SetupSettings {

// The password store's Blowfish key and vector (8 bytes each; hex in section "Almacen").
QByteArray storeKey();
QByteArray storeVector();

} // namespace SetupSettings
