#include "UUsuarios.h"

#include "BlowfishCbc.h"
#include "SetupSettings.h"

QByteArray cifrar_bloque(const QByteArray &plano)
{
    return BlowfishCbc::encrypt(SetupSettings::storeKey(), SetupSettings::storeVector(), plano);
}

QByteArray descifrar_bloque(const QByteArray &cifrado)
{
    return BlowfishCbc::decrypt(SetupSettings::storeKey(), SetupSettings::storeVector(), cifrado);
}
