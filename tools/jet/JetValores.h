#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

// How the importer turns the columns and values of a Jet table (as libmdb gives them, text)
// into those of the new database.
namespace JetValores {

enum class Tipo {
    Texto,        // Text, Memo, replication ID: TEXT COLLATE JET
    Entero,       // Byte, Integer, Long
    Autonumero,   // INTEGER PRIMARY KEY AUTOINCREMENT with its values
    SiNo,         // 0/1
    Moneda,       // INTEGER in 1/10000
    Real,         // Single, Double, Decimal
    Fecha,        // a date column of the current schema: whole day number
    Hora,         // a time column of the current schema: seconds of the day
    FechaHora,    // any other date-time: REAL day serial
    Binario,      // OLE, Binary: BLOB
};

// The current schema's INTEGER columns, by "table.column" in lower case.
class Esquema
{
public:
    explicit Esquema(const QString &sql);
    // The type for a column of libmdb type mdbType; autonumero: libmdb's long-auto flag, for
    // the first such column only.
    Tipo tipo(const QString &table, const QString &column, int mdbType, bool autonumero) const;

private:
    QHash<QString, QString> m_tipos;   // "table.column" -> declared type, upper case
};

QString declaracion(Tipo tipo);

// A value as libmdb's text gives it (empty: NULL). ok is false for a text that does not fit.
QVariant valor(Tipo tipo, const QByteArray &texto, bool *ok);

// "-12.3400" -> -123400, exactly (never through a double).
bool moneda(const QByteArray &texto, qint64 *resultado);

} // namespace JetValores
