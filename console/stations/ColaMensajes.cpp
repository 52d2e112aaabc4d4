/*
 * Keeps one line per station with its unread chat texts, bounded per station and across the whole
 * room. Lines sit in a list, found through a hash from station number to list position. A sorted
 * set holds, for each line with unread texts, the arrival number of its oldest one, so the room
 * bound always drops the room's oldest text first. A running character total covers every unread
 * text. Every add, drop and clear keeps the set, the total and each line's llegadas in step, and
 * each change is announced through cambiado.
 */
#include "ColaMensajes.h"

#include "Clock.h"
#include "TextosFecha.h"

#include <utility>

// For unread lists kept outside the queue: the 101st text drops the first one and adds 1 to
// descartados.
void TColaMensajes::encolar(QStringList &textos, qint64 &descartados, const QString &texto)
{
    textos.append(acotar(texto));
    while (textos.size() > kMaxSinLeer) {
        textos.removeFirst();
        ++descartados;
    }
}

QStringList TColaMensajes::MensajeRecibido(qint32 puesto, const QString &texto, bool abierta)
{
    // Only hora is refreshed and the line is marked read; the text is not stored.
    if (abierta) {
        LoadListViewConversacion(puesto, {}, false);
        return {texto};
    }
    LoadListViewConversacion(puesto, texto, true);
    return {};
}

TConversacion *TColaMensajes::linea(qint32 puesto)
{
    const auto it = m_indice.constFind(puesto);
    // The pointer points into m_lineas, so an append or removeAt on the list can leave it
    // dangling.
    return it == m_indice.cend() ? nullptr : &m_lineas[*it];
}

const TConversacion *TColaMensajes::buscar(qint32 puesto) const
{
    const auto it = m_indice.constFind(puesto);
    return it == m_indice.cend() ? nullptr : &m_lineas.at(*it);
}

TConversacion &TColaMensajes::linea_o_nueva(qint32 puesto)
{
    if (TConversacion *c = linea(puesto))
        return *c;
    TConversacion c;
    c.puesto = puesto;
    // The size before the append is the new line's position.
    m_indice.insert(puesto, m_lineas.size());
    m_lineas << c;
    return m_lineas.last();
}

void TColaMensajes::anadir(TConversacion &c, const QString &texto)
{
    const QString t = acotar(texto);
    c.sin_leer.append(t);
    // Arrival numbers rise across all lines, so the set orders texts by their age in the room.
    c.llegadas.append(++m_llegadas);
    // A line's first unread text becomes its entry in the set; later texts leave its oldest
    // unchanged.
    if (c.llegadas.size() == 1)
        m_primeros.insert({c.llegadas.constFirst(), c.puesto});
    m_caracteres += t.size();
    while (c.sin_leer.size() > kMaxSinLeer)
        quitar_primero(c);
    // The room's oldest unread texts go first, whoever wrote them.
    while (m_caracteres > kMaxSinLeerSala && !m_primeros.empty()) {
        // The first entry in the set may be c itself; other lines are announced here, while c is
        // announced by the caller.
        const qint32 otro = m_primeros.begin()->second;
        quitar_primero(*linea(otro));
        if (otro != c.puesto)
            emit cambiado(otro);
    }
}

void TColaMensajes::quitar_primero(TConversacion &c)
{
    // The entry is keyed by the text being dropped, so it is erased first and then replaced by the
    // next oldest.
    m_primeros.erase({c.llegadas.constFirst(), c.puesto});
    m_caracteres -= c.sin_leer.constFirst().size();
    c.sin_leer.removeFirst();
    c.llegadas.removeFirst();
    ++c.descartados;
    if (!c.llegadas.isEmpty())
        m_primeros.insert({c.llegadas.constFirst(), c.puesto});
}

void TColaMensajes::vaciar(TConversacion &c)
{
    if (!c.llegadas.isEmpty())
        m_primeros.erase({c.llegadas.constFirst(), c.puesto});
    for (const QString &t : std::as_const(c.sin_leer))
        m_caracteres -= t.size();
    c.sin_leer.clear();
    c.llegadas.clear();
}

void TColaMensajes::LoadListViewConversacion(qint32 puesto, const QString &texto, bool no_leido)
{
    TConversacion &c = linea_o_nueva(puesto);
    c.hora = TextosFecha::hora(Clock::current().now().toLocalTime().time());
    if (!texto.isEmpty())
        anadir(c, texto);
    c.no_leido = no_leido;
    emit cambiado(puesto);
}

qint64 TColaMensajes::descartar(qint32 puesto, qint64 cuantos, bool abierta)
{
    // A negative count gives 0.
    if (cuantos <= 0 || abierta)
        return qMax<qint64>(0, cuantos);
    // Creating the line first keeps the dereference below from meeting a null pointer.
    if (!buscar(puesto))
        LoadListViewConversacion(puesto, {}, true);
    TConversacion &c = *linea(puesto);
    c.descartados += cuantos;
    c.no_leido = true;
    emit cambiado(puesto);
    return 0;
}

QStringList TColaMensajes::abrir(qint32 puesto, qint64 *descartados)
{
    QStringList textos;
    qint64 n = 0;
    if (TConversacion *c = linea(puesto)) {
        textos = c->sin_leer;
        n = std::exchange(c->descartados, 0);
        vaciar(*c);
        c->no_leido = false;
    }
    if (descartados)
        *descartados = n;
    emit cambiado(puesto);
    return textos;
}

void TColaMensajes::borrar(qint32 puesto)
{
    if (TConversacion *c = linea(puesto)) {
        vaciar(*c);
        // removeAt shifts every later line down by one, so the hash is rebuilt: removing position
        // 1 of 3 moves the station at 2 to 1.
        m_lineas.removeAt(m_indice.take(puesto));
        m_indice.clear();
        for (qsizetype i = 0; i < m_lineas.size(); ++i)
            m_indice.insert(m_lineas.at(i).puesto, i);
    }
    emit cambiado(puesto);
}

void TColaMensajes::borrar_todas()
{
    m_lineas.clear();
    m_indice.clear();
    m_primeros.clear();
    m_caracteres = 0;
    // m_llegadas is not reset, so arrival numbers keep rising.
    emit cambiado(0);
}

QString TColaMensajes::titulo(qint32 puesto)
{
    // 7 gives "07"; 12 gives "12".
    return QString::number(puesto).rightJustified(2, QLatin1Char('0'));
}

QString TColaMensajes::titulo(qint32 puesto, const QString &texto_puesto)
{
    return texto_puesto + QString::number(puesto);
}
