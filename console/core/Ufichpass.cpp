/*
 * Reads, checks and writes the database password kept as one enciphered record. preparar_almacen
 * makes sure setup.ini has a readable store key before the first read. leer_pass_bd deciphers the
 * record and takes the text between the marker's 0x02 and the next 0x02 or 0x03. guardar_pass_bd
 * checks the password, makes a key when none exists, builds the record and replaces the file in
 * one commit.
 */
#include "Ufichpass.h"

#include "Cp1252.h"
#include "Paths.h"
#include "SecretFile.h"
#include "SetupSettings.h"
#include "TextosConsola.h"
#include "UUsuarios.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Record layout: these 9 marker bytes, 0x02, the password bytes, 0x02, then zeros; 9 + 1 + 501 + 1
// = 512 is why kMaxPassword is 501.
const QByteArray kMarker = QByteArrayLiteral("MNHVISTA8");
constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;

} // namespace

QString Ufichpass::storePath()
{
    return Paths::resolveIn(Paths::databaseFolder(), QStringLiteral("iorlp.dll"));
}

bool existe_fichero(const QString &path)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    // This is the result of a read-only open, so a file that exists but cannot be read counts as
    // absent; an empty path is false without any attempt.
    return file.open(QIODevice::ReadOnly);
}

bool preparar_almacen(QString *error)
{
    // With no store file there is no record to keep readable, so a key is made when setup.ini
    // lacks one; otherwise the key is only read, which reports a malformed one.
    if (!QFileInfo::exists(Ufichpass::storePath()))
        return SetupSettings::createStoreKey(error);
    SetupSettings::StoreKey clave;
    return SetupSettings::storeKey(&clave, error);
}

QString leer_pass_bd(QString *error)
{
    const QString path = Ufichpass::storePath();
    SecretFile::restrict(path);
    SetupSettings::StoreKey clave;
    // The key is checked before the file, so a malformed key reaches error even when the store is
    // missing.
    if (!SetupSettings::storeKey(&clave, error))
        return {};
    if (!existe_fichero(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Exactly one record is read: a shorter file is rejected, and bytes past 512 are ignored.
    const QByteArray cifrado = file.read(Ufichpass::kRecordSize);
    if (cifrado.size() != Ufichpass::kRecordSize)
        return {};
    const QByteArray plano = descifrar_bloque(cifrado);
    // Deciphering under another key gives bytes without the marker, which this test turns into the
    // empty text.
    if (plano.size() != Ufichpass::kRecordSize || !plano.startsWith(kMarker))
        return {};
    QByteArray pass = plano.mid(kMarker.size() + 1);
    // pass_bd_valida bars control characters, so the first 0x02 or 0x03 after the opening one ends
    // the password; for example, marker, 0x02, a, b, c, 0x02, zeros gives abc.
    for (int i = 0; i < pass.size(); ++i) {
        if (pass.at(i) == kStx || pass.at(i) == kEtx) {
            pass.truncate(i);
            break;
        }
    }
    return Cp1252::toUnicode(pass);
}

bool pass_bd_valida(const QString &pass)
{
    if (pass.size() > Ufichpass::kMaxPassword || !Cp1252::canEncode(pass))
        return false;
    for (QChar c : pass) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

bool guardar_pass_bd(const QString &pass, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!pass_bd_valida(pass))
        return fail(texto_datos("PassNoCabe").arg(Ufichpass::kMaxPassword));
    // Never under the key that was built into the program: a store rewritten without a key
    // in setup.ini gets a new one first.
    QString clave;
    // Here clave receives the error text, not the key.
    if (!SetupSettings::createStoreKey(&clave))
        return fail(clave);

    // For abc the record is the marker at 0–8, 0x02 at 9, abc at 10–12, 0x02 at 13 and zeros up to
    // 511; with 501 characters the closing 0x02 falls on byte 511.
    QByteArray plano(Ufichpass::kRecordSize, '\0');
    const QByteArray bytes = Cp1252::fromUnicode(pass);
    plano.replace(0, kMarker.size(), kMarker);
    plano[kMarker.size()] = kStx;
    plano.replace(kMarker.size() + 1, bytes.size(), bytes);
    plano[kMarker.size() + 1 + bytes.size()] = kStx;
    const QByteArray cifrado = cifrar_bloque(plano);

    const QString path = Ufichpass::storePath();
    // QSaveFile writes a temporary file and renames it only on commit, so a failed write leaves
    // the previous store as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(texto_datos("NoEscribeFichero").arg(path, file.errorString()));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(cifrado) != cifrado.size() || !file.commit())
        return fail(texto_datos("NoEscribeFichero").arg(path, file.errorString()));
    return true;
}
