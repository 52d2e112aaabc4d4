/*
 * Formats dates and times in the default QLocale's formats; a moment is its short date and its
 * long time joined by a blank.
 */
#include "TextosFecha.h"

#include <QLocale>
#include <QRegularExpression>

namespace TextosFecha {

QString fecha_corta(const QDate &fecha)
{
    return QLocale().toString(fecha, QLocale::ShortFormat);
}

QString hora(const QTime &hora)
{
    // The long format without its time zone.
    QString formato = QLocale().timeFormat(QLocale::LongFormat);
    // Takes out the time zone letters together with any parentheses around them, so "HH:mm:ss t"
    // becomes "HH:mm:ss " before the trim.
    formato.remove(QRegularExpression(QStringLiteral("\\(?t+\\)?")));
    return QLocale().toString(hora, formato.trimmed());
}

QString fecha_hora(const QDateTime &momento)
{
    return fecha_corta(momento.date()) + QLatin1Char(' ') + hora(momento.time());
}

} // namespace TextosFecha
