/*
 * Talks to the CUPS print server through the library's default connection, or for PDFs through a
 * connection of the job's own. instaladas lists destinations, imprimir_crudo sends bytes
 * unfiltered, and imprimir_pdf streams a file in 64 KiB pieces, asking the caller's stop function
 * between pieces, then asks for the job's state. rechazo sorts a refused PDF job by cupsLastError;
 * for a queue that takes no jobs it also fetches the queue's state message. Attribute requests go
 * through consultar, and each caller frees its answer with ippDelete.
 */
#include "Impresoras.h"

#include <QFile>
#include <QScopeGuard>

#include <cups/cups.h>

#include <vector>

namespace Impresoras {

QStringList instaladas(QString *error)
{
    cups_dest_t *destinos = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinos);
    QStringList nombres;
    for (int i = 0; i < n; ++i) {
        QString nombre = QString::fromUtf8(destinos[i].name);
        // An instance is named queue/instance, the form the senders split again at the first
        // slash.
        if (destinos[i].instance)
            nombre += QLatin1Char('/') + QString::fromUtf8(destinos[i].instance);
        nombres << nombre;
    }
    cupsFreeDests(n, destinos);
    // An error is given only for an empty list with an error status; an empty list without one
    // means nothing is installed.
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
    // For example "lp/draft" gives queue lp and instance draft. The lookup only checks that the
    // destination exists, and its record is freed at once.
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
    // The three steps must succeed in order. On a failure the reason is taken first, before the
    // cancel request is made.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, cola.constData(), trabajo, nombreTrabajo.constData(),
                          CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE
        || cupsWriteRequestData(CUPS_HTTP_DEFAULT, datos.constData(), size_t(datos.size())) != HTTP_STATUS_CONTINUE
        || cupsFinishDocument(CUPS_HTTP_DEFAULT, cola.constData()) != IPP_STATUS_OK) {
        fallo(error);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, cola.constData(), trabajo, 0);
        return 0;
    }
    // On success a stale message from an earlier call is cleared.
    if (error)
        error->clear();
    return trabajo;
}

namespace {

// The server's answer to a request about one object (its uri under clave_uri) for the
// attributes named; nullptr when there is none. The caller frees it with ippDelete.
ipp_t *consultar(ipp_op_t operacion, const char *clave_uri, const QByteArray &uri,
                 const std::vector<const char *> &nombres)
{
    // cupsDoRequest takes the request and frees it; the answer, or nullptr, goes to the caller.
    ipp_t *peticion = ippNewRequest(operacion);
    ippAddString(peticion, IPP_TAG_OPERATION, IPP_TAG_URI, clave_uri, nullptr, uri.constData());
    ippAddString(peticion, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(peticion, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(nombres.size()),
                  nullptr, nombres.data());
    return cupsDoRequest(CUPS_HTTP_DEFAULT, peticion, "/");
}

QString texto(ipp_t *respuesta, const char *nombre)
{
    // Empty when there is no answer or no attribute of that name with a text tag.
    ipp_attribute_t *a = respuesta ? ippFindAttribute(respuesta, nombre, IPP_TAG_TEXT) : nullptr;
    return a ? QString::fromUtf8(ippGetString(a, 0, nullptr)) : QString();
}

QByteArray uri(const char *ruta, const QByteArray &nombre)
{
    char buffer[HTTP_MAX_URI];
    // For example ruta "printers" and nombre lp give an ipp URI on localhost with the path
    // /printers/lp.
    httpAssembleURIf(HTTP_URI_CODING_ALL, buffer, sizeof buffer, "ipp", nullptr, "localhost", 0, "/%s/%s", ruta,
                     nombre.constData());
    return QByteArray(buffer);
}

// The server refused to create or finish the job: why. A queue that refuses jobs gives the
// reason its administrator set; the server's own answer is told only when it is neither that
// nor a missing queue.
Envio rechazo(const QByteArray &cola)
{
    Envio e;
    const ipp_status_t estado = cupsLastError();
    if (estado == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
        e.fallo = Envio::Fallo::NoAcepta;
        // The queue may be a printer or a class. The printers path is asked first, and the loop
        // stops at the first successful answer. When neither answers, motivo keeps whatever the
        // classes answer held.
        for (const char *ruta : {"printers", "classes"}) {
            ipp_t *r = consultar(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", uri(ruta, cola),
                                 {"printer-state-message"});
            e.motivo = texto(r, "printer-state-message");
            const bool hallada = r && ippGetStatusCode(r) <= IPP_STATUS_OK_EVENTS_COMPLETE;
            ippDelete(r);
            if (hallada)
                break;
        }
    } else if (estado == IPP_STATUS_ERROR_NOT_FOUND) {
        e.fallo = Envio::Fallo::SinCola;
    } else {
        e.fallo = Envio::Fallo::Rechazado;
        e.motivo = QString::fromUtf8(cupsLastErrorString());
    }
    return e;
}

} // namespace

Envio imprimir_pdf(const QString &nombre, const QString &titulo, const QString &fichero, const Opciones &opciones,
                   const std::function<bool()> &detener)
{
    // True only when a detener was given and it returns true.
    const auto detenido = [&detener] { return detener && detener(); };
    Envio parado;
    parado.fallo = Envio::Fallo::Detenido;
    if (detenido())
        return parado;
    // An instance is a set of the client's own options: the job goes to its queue.
    const QByteArray cola = nombre.section(QLatin1Char('/'), 0, 0).toUtf8();
    // The file is opened before any job exists, so a file that cannot be read leaves nothing at
    // the server.
    QFile datos(fichero);
    if (!datos.open(QIODevice::ReadOnly)) {
        Envio e;
        e.fallo = Envio::Fallo::Rechazado;
        e.motivo = datos.errorString();
        return e;
    }
    int n = 0;
    cups_option_t *lista = nullptr;
    for (const auto &[clave, valor] : opciones)
        n = cupsAddOption(clave.constData(), valor.constData(), n, &lista);
    // A connection of the job's own: a stopped sending is broken off with it, so that the job
    // never gets its end and cannot print.
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    // When httpConnect2 fails, http stays null, which CUPS takes as its default connection. The
    // guard closes a connection still held on every return.
    const auto cerrar = qScopeGuard([&http] {
        if (http)
            httpClose(http);
    });
    const QByteArray nombreTrabajo = titulo.toUtf8();
    const int trabajo = cupsCreateJob(http, cola.constData(), nombreTrabajo.constData(), n, lista);
    // The options are freed as soon as the job is made; a job number of 0 means it was refused.
    cupsFreeOptions(n, lista);
    if (trabajo == 0)
        return rechazo(cola);
    bool escrito = cupsStartDocument(http, cola.constData(), trabajo, nombreTrabajo.constData(), CUPS_FORMAT_PDF, 1)
        == HTTP_STATUS_CONTINUE;
    bool parar = false;
    // parar is set inside the condition, so the stop is asked only while writing still succeeds.
    // An empty read also ends the loop, as a failed write.
    while (escrito && !datos.atEnd() && !(parar = detenido())) {
        const QByteArray trozo = datos.read(64 * 1024);
        escrito = !trozo.isEmpty()
            && cupsWriteRequestData(http, trozo.constData(), size_t(trozo.size())) == HTTP_STATUS_CONTINUE;
    }
    // Closing the connection before the document ends leaves the job without its end. It is then
    // cancelled and purged (last argument 1) over the default connection.
    if (parar && http) {
        httpClose(http);
        http = nullptr;
        cupsCancelJob2(CUPS_HTTP_DEFAULT, cola.constData(), trabajo, 1);
        return parado;
    }
    // The document is ended even after a failed write so that the server gives its answer, which
    // rechazo reads before the cancel.
    if (cupsFinishDocument(http, cola.constData()) != IPP_STATUS_OK || !escrito) {
        Envio e = rechazo(cola);
        cupsCancelJob2(http, cola.constData(), trabajo, 0);
        return e;
    }
    // Reached on a stop only when the default connection was in use: the job is ended first, then
    // cancelled and purged.
    if (parar) {
        cupsCancelJob2(http, cola.constData(), trabajo, 1);
        return parado;
    }
    // Taken: what became of it at once.
    char uri_trabajo[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri_trabajo, sizeof uri_trabajo, "ipp", nullptr, "localhost", 0,
                     "/jobs/%d", trabajo);
    ipp_t *r = consultar(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", QByteArray(uri_trabajo),
                         {"job-state", "job-state-message"});
    ipp_attribute_t *estado = r ? ippFindAttribute(r, "job-state", IPP_TAG_ENUM) : nullptr;
    Envio e;
    // Cancelled or aborted right after it was taken counts as a failure, with the job's state
    // message. Any other state, or no answer at all, counts as taken.
    if (estado && (ippGetInteger(estado, 0) == IPP_JSTATE_CANCELED || ippGetInteger(estado, 0) == IPP_JSTATE_ABORTED)) {
        e.fallo = Envio::Fallo::Cancelado;
        e.motivo = texto(r, "job-state-message");
    } else {
        e.trabajo = trabajo;
    }
    ippDelete(r);
    return e;
}

} // namespace Impresoras
