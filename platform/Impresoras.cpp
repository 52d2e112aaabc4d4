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

namespace {

int fallo(QString *error)
{
    if (error)
        *error = QString::fromUtf8(cupsLastErrorString());
    return 0;
}

} // namespace

int imprimir_crudo(const QString &nombre, const QString &titulo, const QByteArray &datos, QString *error)
{
    const QByteArray cola = nombre.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray instancia = nombre.section(QLatin1Char('/'), 1).toUtf8();
    cups_dest_t *destino = cupsGetNamedDest(CUPS_HTTP_DEFAULT, cola.constData(),
                                            instancia.isEmpty() ? nullptr : instancia.constData());
    if (!destino)
        return fallo(error);
    cupsFreeDests(1, destino);
    const QByteArray nombreTrabajo = titulo.toUtf8();
    const int trabajo = cupsCreateJob(CUPS_HTTP_DEFAULT, cola.constData(), nombreTrabajo.constData(), 0, nullptr);
    if (trabajo == 0)
        return fallo(error);
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, cola.constData(), trabajo, nombreTrabajo.constData(),
                          CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE
        || cupsWriteRequestData(CUPS_HTTP_DEFAULT, datos.constData(), size_t(datos.size())) != HTTP_STATUS_CONTINUE
        || cupsFinishDocument(CUPS_HTTP_DEFAULT, cola.constData()) != IPP_STATUS_OK) {
        fallo(error);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, cola.constData(), trabajo, 0);
        return 0;
    }
    if (error)
        error->clear();
    return trabajo;
}

} // namespace Impresoras
