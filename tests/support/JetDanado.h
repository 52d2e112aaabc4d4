#pragma once

#include "TestPaths.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// The real Jet 4 fixture with a few bytes changed, to damage it in a known way. The places were
// found once by a search over the file's long-value pages and its table definitions.
struct CambioJet
{
    qint64 offset;
    QByteArray bytes;
};

// The page pointer (three bytes) of a long value's chunk on page 703 made to point at its own
// page: libmdb follows the chain round and round, growing its buffer without end.
inline const CambioJet kJetCadenaCircular{2879509, QByteArray::fromHex("bf0200")};
// The type of column B of Table1 (a text column) made one that libmdb cannot read.
inline const CambioJet kJetTipoDanado{98416, QByteArray::fromHex("13")};

// Writes the damaged copy to ruta; false when it could not.
inline bool escribir_jet_danado(const QString &ruta, const CambioJet &cambio)
{
    QFile in(QStringLiteral(MV_FIXTURES_DIR "/jet/testV2000.mdb"));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = in.readAll();
    if (cambio.offset + cambio.bytes.size() > bytes.size())
        return false;
    bytes.replace(cambio.offset, cambio.bytes.size(), cambio.bytes);
    QFile out(ruta);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}
