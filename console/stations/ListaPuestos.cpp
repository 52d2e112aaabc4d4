/*
 * Keeps the room's station records in list order with two indexes, by number and by address, each
 * mapping to every record that shares the key. The public methods hold the list's lock. The list
 * owns the records: it deletes them in eliminar and in its destructor.
 */
#include "ListaPuestos.h"

#include "Uclient.h"

TListaPuestos::~TListaPuestos()
{
    qDeleteAll(m_puestos);
}

// The returned count is the record's one-based position.
int TListaPuestos::agregar(TTareaCliente *puesto)
{
    Bloqueo bloqueo(*this);
    m_puestos.append(puesto);
    m_porNumero[puesto->num_puesto].append(puesto);
    m_porDireccion[puesto->direccion].append(puesto);
    return int(m_puestos.size());
}

void TListaPuestos::eliminar(TTareaCliente *puesto)
{
    Bloqueo bloqueo(*this);
    if (m_puestos.removeOne(puesto)) {
        // A key whose last record leaves is erased, so the indexes hold only keys in use.
        const auto quitar = [puesto](auto &indice, const auto &clave) {
            const auto it = indice.find(clave);
            if (it == indice.end())
                return;
            it->removeOne(puesto);
            if (it->isEmpty())
                indice.erase(it);
        };
        quitar(m_porNumero, puesto->num_puesto);
        quitar(m_porDireccion, puesto->direccion);
        puesto->terminar();
        delete puesto;
    }
}

int TListaPuestos::contar()
{
    Bloqueo bloqueo(*this);
    return int(m_puestos.size());
}

TTareaCliente *TListaPuestos::buscar(qint32 numero)
{
    Bloqueo bloqueo(*this);
    return primero(m_porNumero.value(numero));
}

TTareaCliente *TListaPuestos::buscar_direccion(const QString &identidad1, const QString &identidad2)
{
    Bloqueo bloqueo(*this);
    // Records under identidad2 are gathered before those under identidad1, and primero returns
    // whichever comes first in the list.
    QList<TTareaCliente *> candidatos = m_porDireccion.value(identidad2);
    if (identidad1 != identidad2)
        candidatos += m_porDireccion.value(identidad1);
    return primero(candidatos);
}

TTareaCliente *TListaPuestos::primero(const QList<TTareaCliente *> &candidatos) const
{
    if (candidatos.size() <= 1)
        return candidatos.value(0);
    // Rare (two records share a number or an address): the list order decides.
    for (TTareaCliente *p : m_puestos) {
        if (candidatos.contains(p))
            return p;
    }
    return nullptr;
}
