/*
 * Holds what a station's next send carries: a standing text, a one-shot text and a bounded queue
 * of orders, all under one mutex. Texts become CP1252 bytes ending in CR before the lock is taken.
 * tomar() chooses by priority (queued order, then one-shot text, then the standing text unless the
 * last send is being repeated) and counts non-empty sends.
 */
#include "RanuraPuesto.h"

#include "Cp1252.h"

#include <iterator>

QByteArray TRanuraPuesto::bytes_envio(const QString &texto)
{
    // CR ends a text on the wire: one inside a text would make the rest read as another one.
    QByteArray bytes = Cp1252::fromUnicode(texto);
    // Replacing keeps the length: "a\rb" goes out as "a b\r".
    bytes.replace('\r', ' ');
    return bytes + '\r';
}

void TRanuraPuesto::poner_texto(const QString &texto)
{
    // An empty text stays empty, with no CR, so tomar() then sends nothing and counts nothing.
    QByteArray bytes = texto.isEmpty() ? QByteArray() : bytes_envio(texto);
    const std::lock_guard<std::mutex> l(m_mutex);
    m_texto.swap(bytes);
    // A new standing text ends any repetition, so the next send carries it.
    m_repetir = false;
}

void TRanuraPuesto::repetir_ultimo()
{
    const std::lock_guard<std::mutex> l(m_mutex);
    m_repetir = true;
}

void TRanuraPuesto::poner_una_vez(const QString &texto)
{
    QByteArray bytes = bytes_envio(texto);
    const std::lock_guard<std::mutex> l(m_mutex);
    m_unaVez = std::move(bytes);
}

bool TRanuraPuesto::poner_orden(const QString &texto, quint8 tipo, const QString &clave)
{
    Orden orden{bytes_envio(texto), tipo, clave};
    const std::lock_guard<std::mutex> l(m_mutex);
    // Once kMaxOrdenes orders wait, the new one is dropped and the caller learns it from false.
    if (m_ordenes.size() >= std::size_t(kMaxOrdenes))
        return false;
    m_ordenes.push_back(std::move(orden));
    return true;
}

int TRanuraPuesto::quitar_ordenes(const Filtro &quitar)
{
    const std::lock_guard<std::mutex> l(m_mutex);
    return int(std::erase_if(m_ordenes, quitar));
}

std::vector<TRanuraPuesto::Orden> TRanuraPuesto::tomar_ordenes()
{
    const std::lock_guard<std::mutex> l(m_mutex);
    std::vector<Orden> ordenes(std::make_move_iterator(m_ordenes.begin()), std::make_move_iterator(m_ordenes.end()));
    m_ordenes.clear();
    return ordenes;
}

void TRanuraPuesto::agregar_ordenes(std::vector<Orden> ordenes)
{
    const std::lock_guard<std::mutex> l(m_mutex);
    for (Orden &o : ordenes)
        m_ordenes.push_back(std::move(o));
}

void TRanuraPuesto::intercambiar_ordenes(TRanuraPuesto &a, TRanuraPuesto &b, const Filtro &mover)
{
    // Locking the same mutex twice would deadlock.
    if (&a == &b)
        return;
    const std::scoped_lock l(a.m_mutex, b.m_mutex);
    const auto partir = [&mover](std::deque<Orden> &cola) {
        std::deque<Orden> quedan, van;
        for (Orden &o : cola)
            (mover(o) ? van : quedan).push_back(std::move(o));
        cola.swap(quedan);
        return van;
    };
    std::deque<Orden> deA = partir(a.m_ordenes);
    std::deque<Orden> deB = partir(b.m_ordenes);
    // Moved orders go after the ones that stay, in their original relative order.
    for (Orden &o : deB)
        a.m_ordenes.push_back(std::move(o));
    for (Orden &o : deA)
        b.m_ordenes.push_back(std::move(o));
}

std::vector<quint8> TRanuraPuesto::tipos_pendientes() const
{
    const std::lock_guard<std::mutex> l(m_mutex);
    std::vector<quint8> tipos;
    tipos.reserve(m_ordenes.size());
    for (const Orden &o : m_ordenes)
        tipos.push_back(o.tipo);
    return tipos;
}

bool TRanuraPuesto::orden_pendiente() const
{
    const std::lock_guard<std::mutex> l(m_mutex);
    return !m_ordenes.empty();
}

QByteArray TRanuraPuesto::tomar()
{
    const std::lock_guard<std::mutex> l(m_mutex);
    if (!m_ordenes.empty()) {
        m_ultimo = std::move(m_ordenes.front().bytes);
        m_ordenes.pop_front();
    } else if (m_unaVez) {
        m_ultimo = std::move(*m_unaVez);
        m_unaVez.reset();
    } else if (!m_repetir) {
        m_ultimo = m_texto;
    }
    if (!m_ultimo.isEmpty())
        ++m_envios;
    return m_ultimo;
}

quint64 TRanuraPuesto::envios() const
{
    const std::lock_guard<std::mutex> l(m_mutex);
    return m_envios;
}
