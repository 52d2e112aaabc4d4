#include "RanuraPuesto.h"

#include "Cp1252.h"

QByteArray TRanuraPuesto::bytes_envio(const QString &texto)
{
    // CR ends a text on the wire: one inside a text would make the rest read as another one.
    QByteArray bytes = Cp1252::fromUnicode(texto);
    bytes.replace('\r', ' ');
    return bytes + '\r';
}

void TRanuraPuesto::poner_texto(const QString &texto)
{
    QByteArray bytes = texto.isEmpty() ? QByteArray() : bytes_envio(texto);
    const std::lock_guard<std::mutex> l(m_mutex);
    m_texto.swap(bytes);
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

bool TRanuraPuesto::poner_orden(const QString &texto)
{
    QByteArray bytes = bytes_envio(texto);
    const std::lock_guard<std::mutex> l(m_mutex);
    const bool reemplaza = m_orden.has_value();
    m_orden = std::move(bytes);
    return reemplaza;
}

bool TRanuraPuesto::anular_orden()
{
    const std::lock_guard<std::mutex> l(m_mutex);
    const bool habia = m_orden.has_value();
    m_orden.reset();
    return habia;
}

bool TRanuraPuesto::orden_pendiente() const
{
    const std::lock_guard<std::mutex> l(m_mutex);
    return m_orden.has_value();
}

QByteArray TRanuraPuesto::tomar()
{
    const std::lock_guard<std::mutex> l(m_mutex);
    if (m_orden) {
        m_ultimo = std::move(*m_orden);
        m_orden.reset();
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
