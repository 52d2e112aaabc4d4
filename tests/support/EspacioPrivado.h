#pragma once

#include <QString>

// Peers that cannot be bound to loopback run inside a private user, network and mount
// namespace: CTest starts such a test under `unshare -rnm`. Once per process this brings up
// the namespace's loopback and mounts a private /run, so that nothing reaches the machine's
// network or its /run.
namespace EspacioPrivado {

// Whether the process runs in a namespace of its own (as root of a user namespace).
bool dentro();
// Loopback up and a private /run; false with the reason when that cannot be done.
bool preparar(QString *motivo);
// Also a route for 255.255.255.255 on the namespace's loopback, without which a send there
// fails with "network unreachable".
bool preparar_difusion(QString *motivo);

} // namespace EspacioPrivado

// In a Qt Test body: skips (or fails under CI) when no private namespace can be made; nothing
// is ever sent on the machine's own network.
#define MV_REQUIERE_ESPACIO_QT(preparacion)                                                     \
    do {                                                                                         \
        QString motivo_;                                                                         \
        if (!EspacioPrivado::preparacion(&motivo_)) {                                            \
            if (qEnvironmentVariableIsSet("CI"))                                                 \
                QFAIL(qPrintable(motivo_));                                                      \
            QSKIP(qPrintable(motivo_));                                                          \
        }                                                                                        \
    } while (0)
