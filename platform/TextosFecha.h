#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// The system's date and time texts, in the locale's formats.
namespace TextosFecha {

// Short date ("16/12/26" in Spanish).
QString fecha_corta(const QDate &fecha);
// Long time ("10:00:00").
QString hora(const QTime &hora);
// Short date, a blank and the long time.
QString fecha_hora(const QDateTime &momento);

} // namespace TextosFecha
