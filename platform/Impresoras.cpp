#include "Impresoras.h"

#include <cups/cups.h>

namespace Impresoras {

QStringList instaladas(QString *error)
{
    cups_dest_t *destinos = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinos);
    QStringList nombres;
    for (int i = 0; i < n; ++i) {
        QString nombre = QString::fromUtf8(destinos[i].name);
        if (destinos[i].instance)
            nombre += QLatin1Char('/') + QString::fromUtf8(destinos[i].instance);
        nombres << nombre;
    }
    cupsFreeDests(n, destinos);
    if (error)
        *error = n == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE
                     ? QString::fromUtf8(cupsLastErrorString())
                     : QString();
    return nombres;
}

} // namespace Impresoras
