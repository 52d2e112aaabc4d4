#pragma once

#include <QByteArray>
#include <QString>

// Keys and pass phrases kept in setup.ini (program folder), each with the program's default.
namespace SetupSettings {

// The password store's Blowfish key and vector: 8 bytes each, 16 hex digits in section
// "Almacen", keys "Clave" and "Vector".
struct StoreKey
{
    QByteArray key;
    QByteArray vector;
};

// The store's key and vector. A setting that is absent gives the value the program held
// before it had the setting, under which the stores of that time were written. False, with a
// text naming setup.ini and the key, when a setting is not 16 hex digits.
bool storeKey(StoreKey *out, QString *error = nullptr);

// When setup.ini holds neither "Clave" nor "Vector", writes a new random pair there (the file
// readable by its owner only); otherwise checks the pair it holds. False with a text naming
// the file when it cannot be written or holds a malformed key.
bool createStoreKey(QString *error = nullptr);

// The daily activity log's pass phrase (UTF-8; section "Registro", key "Frase"). A missing or
// empty value gives the program's default.
QByteArray logPassPhrase();

} // namespace SetupSettings
