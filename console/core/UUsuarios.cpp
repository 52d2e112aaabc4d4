/*
 * Each call reads the store key from the settings anew and runs Blowfish CBC with it; an
 * unreadable key gives an empty array.
 */
#include "UUsuarios.h"

#include "BlowfishCbc.h"
#include "SetupSettings.h"

QByteArray cifrar_bloque(const QByteArray &plano)
{
    SetupSettings::StoreKey k;
    return SetupSettings::storeKey(&k) ? BlowfishCbc::encrypt(k.key, k.vector, plano) : QByteArray();
}

QByteArray descifrar_bloque(const QByteArray &cifrado)
{
    SetupSettings::StoreKey k;
    return SetupSettings::storeKey(&k) ? BlowfishCbc::decrypt(k.key, k.vector, cifrado) : QByteArray();
}
