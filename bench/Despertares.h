#pragma once

#include "Estadistica.h"

#include "RegistroDespertares.h"

#include <QByteArray>
#include <QList>

#include <vector>

// The console's network thread wake-ups for its sends (TRegistroDespertares), from the child
// that records them to the driver that reports them.
namespace Despertares {

// Child side: one "WAKE ..." line per wake-up on standard output, then one "SEND <grid point>
// <lateness> <wake-up deadline> <set to sleep while due>" line per send (us).
void imprimir(const std::vector<TRegistroDespertares::Despertar> &despertares,
              const std::vector<TRegistroDespertares::Envio> &envios);

// A thread that does nothing but sleep to the sends' grid of 25 ms, beside the console: how often
// the machine alone wakes a sleeping thread late (a processor of a virtual machine that its
// host does not run stalls the threads it holds, and one baseline thread cannot see that).
void informarDormido(Retrasos &dormido);

// Driver side: the wake-ups read back, reported against the baseline.
class Informe
{
public:
    // A line of the child split at blanks; false when it is no wake-up.
    bool leer(const QList<QByteArray> &campos);
    // Lateness of the wake-ups whose deadline lies from desdeUs to hastaUs, and the late ones
    // with what the thread did before them and the baseline beside them.
    void informar(const MaximosBase &base, qint64 desdeUs, qint64 hastaUs, qint64 inicioUs) const;
    // One line for a span: the sends' lateness against their grid points, and the latest
    // wake-up with the time the thread waited for a CPU before it.
    void resumir(qint64 desdeUs, qint64 hastaUs) const;
    // Every wake-up and send into a text file, times in ms from inicioUs:
    //   wake <deadline> <late> <CPU> <waiting for a CPU> <handlers> <handlers run> <handing over>
    //        <texts> <voluntary switches> <major faults> <steal>
    //   send <grid point> <late> <deadline of the wake-up it went in, or - > <set to sleep while due>
    bool escribirTraza(const QString &fichero, qint64 inicioUs) const;

private:
    std::vector<TRegistroDespertares::Despertar> m_despertares;
    std::vector<TRegistroDespertares::Envio> m_envios;
};

} // namespace Despertares
