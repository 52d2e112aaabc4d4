#pragma once

#include "Estadistica.h"

#include "RegistroDespertares.h"

#include <QByteArray>
#include <QList>

#include <vector>

// The console's network thread wake-ups for its sends (TRegistroDespertares), from the child
// that records them to the driver that reports them.
namespace Despertares {

// Child side: one "WAKE ..." line per wake-up on standard output.
void imprimir(const std::vector<TRegistroDespertares::Despertar> &despertares);

// Driver side: the wake-ups read back, reported against the baseline.
class Informe
{
public:
    // A line of the child split at blanks; false when it is no wake-up.
    bool leer(const QList<QByteArray> &campos);
    // Lateness of the wake-ups whose deadline lies from desdeUs to hastaUs, and the late ones
    // with what the thread did before them and the baseline beside them.
    void informar(const MaximosBase &base, qint64 desdeUs, qint64 hastaUs, qint64 inicioUs) const;

private:
    std::vector<TRegistroDespertares::Despertar> m_despertares;
};

} // namespace Despertares
