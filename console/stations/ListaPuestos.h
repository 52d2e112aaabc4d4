#pragma once

#include <QList>
#include <QMutexLocker>
#include <QRecursiveMutex>

class TTareaCliente;

// The station list: owns its records, in table order as loaded (the grid may sort it).
// Only the window thread locks it, once around each walk or lookup; the lock is re-entrant.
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

private:
    QRecursiveMutex m_mutex;
    QList<TTareaCliente *> m_puestos;
    int m_bloqueos = 0;
};
