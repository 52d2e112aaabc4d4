/*
 * Builds the code from pieces drawn with SecureRandom::below, joined as unpadded decimal text and
 * then left-padded.
 */
#include "CodigoAleatorio.h"

#include "SecureRandom.h"

QString codigo_aleatorio(int digitos)
{
    QString code;
    switch (digitos) {
    case 4:
        code = QString::number(SecureRandom::below(1000));
        break;
    case 6: {
        // The second piece is drawn first.
        const uint32_t last = SecureRandom::below(100);
        code = QString::number(SecureRandom::below(1000)) + QString::number(last);
        break;
    }
    case 8: {
        const uint32_t first = SecureRandom::below(1000);
        const uint32_t second = SecureRandom::below(100);
        code = QString::number(first) + QString::number(second)
            + QString::number(SecureRandom::below(100));
        break;
    }
    default:
        break;
    }
    // The pieces give at most digitos − 1 characters (for example 999 and 99 join to 99999 for 6),
    // so nothing is cut. qMax turns a negative count into an empty result.
    return code.rightJustified(qMax(digitos, 0), QLatin1Char('0'));
}
