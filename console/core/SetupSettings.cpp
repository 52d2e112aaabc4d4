/*
 * Reads and creates the password store's key and vector in setup.ini, and reads the activity log's
 * pass phrase. Both store settings go through hexSetting, which falls back to the former fixed
 * pair when a setting is absent and rejects anything but the exact number of hex digits.
 * createStoreKey writes a random pair of the same sizes only when neither setting exists, and
 * otherwise checks the pair it finds.
 */
#include "SetupSettings.h"

#include "IniFile.h"
#include "Paths.h"
#include "SecureRandom.h"
#include "TextosConsola.h"

namespace {

const QString kSection = QStringLiteral("Almacen");
const QString kKey = QStringLiteral("Clave");
const QString kVector = QStringLiteral("Vector");
// The pair of the versions without the setting.
const QByteArray kFormerKey = QByteArray::fromHex("4d3e8a17c2905bf6");
const QByteArray kFormerVector = QByteArray::fromHex("a1b2c3d4e5f60718");

IniFile setup()
{
    return IniFile(Paths::setupIni(), IniFile::Access::OwnerOnly);
}

// hexDigits("0aF3", 4) is true, while "0aG3" or a text of three digits gives false.
bool hexDigits(const QString &text, int count)
{
    if (text.size() != count)
        return false;
    for (const QChar c : text) {
        if (!QStringView(u"0123456789abcdefABCDEF").contains(c))
            return false;
    }
    return true;
}

bool hexSetting(const IniFile &ini, const QString &key, const QByteArray &former, QByteArray *out,
                QString *error)
{
    if (!ini.valueExists(kSection, key)) {
        *out = former;
        return true;
    }
    const QString text = ini.readString(kSection, key);
    // An 8-byte former value requires exactly 16 digits, in either case.
    if (!hexDigits(text, int(former.size()) * 2)) {
        if (error)
            *error = texto_datos("ClaveNoValida").arg(ini.path(), kSection, key).arg(former.size() * 2);
        return false;
    }
    *out = QByteArray::fromHex(text.toLatin1());
    return true;
}

} // namespace

namespace SetupSettings {

bool storeKey(StoreKey *out, QString *error)
{
    const IniFile ini = setup();
    return hexSetting(ini, kKey, kFormerKey, &out->key, error)
           && hexSetting(ini, kVector, kFormerVector, &out->vector, error);
}

bool createStoreKey(QString *error)
{
    IniFile ini = setup();
    // One setting present is enough to skip generation; the missing one then reads as its former
    // value.
    if (ini.valueExists(kSection, kKey) || ini.valueExists(kSection, kVector)) {
        StoreKey checked;
        return storeKey(&checked, error);
    }
    // Both values go into one update and are committed together.
    ini.beginUpdate();
    ini.writeString(kSection, kKey, QString::fromLatin1(SecureRandom::bytes(int(kFormerKey.size())).toHex()));
    ini.writeString(kSection, kVector, QString::fromLatin1(SecureRandom::bytes(int(kFormerVector.size())).toHex()));
    if (ini.commitUpdate())
        return true;
    if (error)
        *error = texto_datos("NoEscribeFichero").arg(ini.path(), ini.lastReason());
    return false;
}

QByteArray logPassPhrase()
{
    const QString text = setup().readString(QStringLiteral("Registro"), QStringLiteral("Frase"));
    // A missing or empty setting gives the built-in phrase.
    return text.isEmpty() ? QByteArrayLiteral("Menhirvista: diario de puestos 4k9T") : text.toUtf8();
}

} // namespace SetupSettings
