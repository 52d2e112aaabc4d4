#include "ListaPuestos.h"

#include "Uclient.h"

TListaPuestos::~TListaPuestos()
{
    qDeleteAll(m_puestos);
}

int TListaPuestos::agregar(TTareaCliente *puesto)
{
    Bloqueo bloqueo(*this);
    m_puestos.append(puesto);
    return int(m_puestos.size());
}

void TListaPuestos::eliminar(TTareaCliente *puesto)
{
    Bloqueo bloqueo(*this);
    if (m_puestos.removeOne(puesto)) {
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
    for (TTareaCliente *p : m_puestos) {
        if (p->num_puesto == numero)
            return p;
    }
    return nullptr;
}
