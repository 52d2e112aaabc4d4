#pragma once

#include <QStringList>

// The printers installed on this machine: the CUPS destinations (queues and instances), by
// name, as the print server that CUPS_SERVER or the client configuration names lists them.
namespace Impresoras {

// The names in the server's order; empty when none is installed or the server cannot be
// reached (error, when given, says which).
QStringList instaladas(QString *error = nullptr);

} // namespace Impresoras

namespace Impresoras {

// Sends the bytes as one raw job (never filtered) titled titulo to the destination nombre (as
// instaladas() names it). The job's number, or 0 with the reason in error; a job whose data
// could not all be written is cancelled.
int imprimir_crudo(const QString &nombre, const QString &titulo, const QByteArray &datos,
                   QString *error = nullptr);

} // namespace Impresoras
