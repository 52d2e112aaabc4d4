/*
 * Converts puestos.estado to and from its two state digits: 35 decodes to {2, 4}, and
 * codificar_estado(2, 4) gives 3 × 10 + 5 = 35. A missing digit, '0' or '-' reads as state 0.
 */
#include "EstadoPuesto.h"

#include <QString>

EstadoGuardado decodificar_estado(qint64 valor)
{
    // The decimal text, read character by character: "1".."9" give states 0..8.
    const QString texto = QString::number(valor);
    auto digito = [&texto](int i) -> quint8 {
        if (i >= texto.size())
            return 0;
        const QChar c = texto.at(i);
        return c >= QLatin1Char('1') && c <= QLatin1Char('9') ? quint8(c.unicode() - '1') : 0;
    };
    return {digito(0), digito(1)};
}

qint64 codificar_estado(quint8 guardado, quint8 actual)
{
    return qint64(guardado + 1) * 10 + (actual + 1);
}
