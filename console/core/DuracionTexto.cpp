#include "DuracionTexto.h"

namespace {

QString dosCifras(qint32 value)
{
    // "%.2d": at least two digits; a minus sign does not count as one.
    const QString digits = QString::number(qAbs(value)).rightJustified(2, QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace

QString segundos_a_texto(qint32 segundos)
{
    const qint32 horas = segundos / 3600;
    const qint32 resto = segundos % 3600;
    return QString::number(horas) + QLatin1Char(':') + dosCifras(resto / 60) + QLatin1Char(':') +
           dosCifras(resto % 60);
}
