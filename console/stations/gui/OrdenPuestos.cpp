/*
 * Sorts the station list by the key of one grid column. Each key is computed once per station, the
 * (key, station) pairs are sorted by key, and the pointers are written back in that order. The
 * caller holds the list's lock, as TRejillaSupervision::ordenar_puestos does. mapa_filas holds
 * indices into this list, so the grid rows must be rebuilt after a sort.
 */
#include "OrdenPuestos.h"

#include "ContenidoCelda.h"
#include "Cp1252.h"
#include "Uclient.h"

#include <QByteArray>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

template<typename Clave>
void ordenar_por(QList<TTareaCliente *> &puestos, bool ascendente, Clave clave)
{
    using Valor = decltype(clave(*puestos.front()));
    // The keys are taken once, so a costly key such as the encoded account is not recomputed for
    // every comparison.
    std::vector<std::pair<Valor, TTareaCliente *>> claves;
    claves.reserve(size_t(puestos.size()));
    for (TTareaCliente *p : puestos)
        claves.emplace_back(clave(*p), p);
    std::sort(claves.begin(), claves.end(), [ascendente](const auto &a, const auto &b) {
        // Descending swaps the operands. Pairs with equal keys may come out in any order.
        return ascendente ? a.first < b.first : b.first < a.first;
    });
    for (qsizetype i = 0; i < puestos.size(); ++i)
        puestos[i] = claves[size_t(i)].second;
}

} // namespace

void ordenar_lista_puestos(QList<TTareaCliente *> &puestos, int columna, int direccion)
{
    if (puestos.isEmpty())
        return;
    // Any direccion other than 0 sorts ascending.
    const bool ascendente = direccion != 0;
    switch (columna) {
    case COLUMNA_EQUIPO:
        ordenar_por(puestos, ascendente, [](const TTareaCliente &p) { return p.num_puesto; });
        break;
    case COLUMNA_USUARIO:
        // The logins as the stations send them: Windows-1252 bytes, compared unsigned.
        ordenar_por(puestos, ascendente,
                    [](const TTareaCliente &p) { return Cp1252::fromUnicode(p.cuenta_sesion); });
        break;
    case COLUMNA_TIEMPO:
        ordenar_por(puestos, ascendente, [](const TTareaCliente &p) { return p.tiempo_ms; });
        break;
    default:
        break;
    }
}
