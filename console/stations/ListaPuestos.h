#pragma once

#include <QHash>
#include <QList>
#include <QMutexLocker>
#include <QRecursiveMutex>

class TTareaCliente;

// The station list: owns its records, in table order as loaded (the grid may sort it).
// Only the window thread locks it, once around each walk or lookup; the lock is re-entrant.
// A record's number and address are set before it is added and stay as they are while it is
// in the list: the lookups by number and by address find it without a walk.
class TListaPuestos
{
public:
    TListaPuestos() = default;
    ~TListaPuestos();
    TListaPuestos(const TListaPuestos &) = delete;
    TListaPuestos &operator=(const TListaPuestos &) = delete;

    class Bloqueo
    {
    public:
        explicit Bloqueo(TListaPuestos &lista) : m_lista(lista), m_locker(&lista.m_mutex)
        {
            ++m_lista.m_bloqueos;
        }
        ~Bloqueo() { --m_lista.m_bloqueos; }
        Bloqueo(const Bloqueo &) = delete;
        Bloqueo &operator=(const Bloqueo &) = delete;
        QList<TTareaCliente *> &puestos() { return m_lista.m_puestos; }
        QList<TTareaCliente *>::iterator begin() { return m_lista.m_puestos.begin(); }
        QList<TTareaCliente *>::iterator end() { return m_lista.m_puestos.end(); }

    private:
        TListaPuestos &m_lista;
        QMutexLocker<QRecursiveMutex> m_locker;
    };

    Bloqueo bloquear() { return Bloqueo(*this); }
    // Whether the window thread holds the lock now (no modal dialog may open then).
    bool bloqueada() const { return m_bloqueos > 0; }

    // Takes ownership; returns the new number of entries.
    int agregar(TTareaCliente *puesto);
    // Removes and frees a record; its sends have been ended.
    void eliminar(TTareaCliente *puesto);
    int contar();
    // The first record with that number, or nullptr.
    TTareaCliente *buscar(qint32 numero);
    // The first record whose address is either identity, or nullptr.
    TTareaCliente *buscar_direccion(const QString &identidad1, const QString &identidad2);

private:
    // The one of candidatos that comes first in list order.
    TTareaCliente *primero(const QList<TTareaCliente *> &candidatos) const;

    QRecursiveMutex m_mutex;
    QList<TTareaCliente *> m_puestos;
    QHash<qint32, QList<TTareaCliente *>> m_porNumero;
    QHash<QString, QList<TTareaCliente *>> m_porDireccion;
    int m_bloqueos = 0;
};
