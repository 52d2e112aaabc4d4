#pragma once

#include <QtGlobal>

namespace LimiteFicheros {

// Raises the process's open-file limit to its hard limit; returns the limit now in force.
qint64 elevar();
// The open-file limit in force.
qint64 actual();
// Descriptors the process holds now.
int abiertos();

} // namespace LimiteFicheros
