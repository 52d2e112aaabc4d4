#include "SetupSettings.h"

#include "IniFile.h"
#include "Paths.h"

namespace {

const char kSection[] = "Almacen";

QByteArray hexSetting(const char *key, const QByteArray &def)
{
    const QString text = IniFile(Paths::setupIni(), IniFile::Access::OwnerOnly)
                             .readString(QLatin1String(kSection), QLatin1String(key));
    const QByteArray value = QByteArray::fromHex(text.toLatin1());
    return value.size() == def.size() ? value : def;
}

} // namespace

namespace SetupSettings {

QByteArray storeKey()
{
    return hexSetting("Clave", QByteArray::fromHex("4d3e8a17c2905bf6"));
}

QByteArray storeVector()
{
    return hexSetting("Vector", QByteArray::fromHex("a1b2c3d4e5f60718"));
}

QByteArray logPassPhrase()
{
    const QString text = IniFile(Paths::setupIni(), IniFile::Access::OwnerOnly)
                             .readString(QStringLiteral("Registro"), QStringLiteral("Frase"));
    return text.isEmpty() ? QByteArrayLiteral("Menhirvista: diario de puestos 4k9T") : text.toUtf8();
}

} // namespace SetupSettings
