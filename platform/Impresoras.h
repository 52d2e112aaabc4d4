#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>
#include <utility>

// The printers installed on this machine: the CUPS destinations (queues and instances), by
// name, as the print server that CUPS_SERVER or the client configuration names lists them.
namespace Impresoras {

// The names in the server's order; empty when none is installed or the server cannot be
// reached (error, when given, says which).
QStringList instaladas(QString *error = nullptr);

// Sends the bytes as one raw job (never filtered) titled titulo to the destination nombre (as
// instaladas() names it). The job's number, or 0 with the reason in error; a job whose data
// could not all be written is cancelled.
int imprimir_crudo(const QString &nombre, const QString &titulo, const QByteArray &datos,
                   QString *error = nullptr);

// What the print server made of a job.
struct Envio {
    enum class Fallo {
        Ninguno,     // taken: trabajo is its number
        SinCola,     // no such destination
        NoAcepta,    // the destination refuses new jobs
        Cancelado,   // taken, then cancelled or aborted at once
        Rechazado,   // any other refusal of the server
        Detenido,    // stopped by the caller: nothing was printed
    };
    int trabajo = 0;
    Fallo fallo = Fallo::Ninguno;
    // The reason in the server's own words: the one a refusing queue's administrator gave, the
    // job's state message, or the server's answer to any other refusal; may be empty.
    QString motivo;
};

// IPP job options (name, value), as cupsAddOption takes them.
using Opciones = QList<std::pair<QByteArray, QByteArray>>;

// Sends the PDF file as one job titled titulo to the destination nombre (an instance's jobs go
// to its queue), then reads the job's state back from the server. detener, when given, is
// asked before the job is made and while its data goes: true stops the sending, and a job
// already made is cancelled and purged.
Envio imprimir_pdf(const QString &nombre, const QString &titulo, const QString &fichero,
                   const Opciones &opciones = {}, const std::function<bool()> &detener = {});

} // namespace Impresoras
