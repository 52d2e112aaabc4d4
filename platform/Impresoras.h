#pragma once

#include <QStringList>

// The printers installed on this machine: the CUPS destinations (queues and instances), by
// name, as the print server that CUPS_SERVER or the client configuration names lists them.
namespace Impresoras {

// The names in the server's order; empty when none is installed or the server cannot be
// reached (error, when given, says which).
QStringList instaladas(QString *error = nullptr);

} // namespace Impresoras
