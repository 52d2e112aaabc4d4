#include "ColaMensajes.h"

#include "Clock.h"
#include "TextosFecha.h"

#include <utility>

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
    if (abierta) {
        LoadListViewConversacion(puesto, {}, false);
        return {texto};
    }
    LoadListViewConversacion(puesto, texto, true);
    return {};
}

void TColaMensajes::LoadListViewConversacion(qint32 puesto, const QString &texto, bool no_leido)
{
    const QString hora = TextosFecha::hora(Clock::current().now().toLocalTime().time());
    bool hallada = false;
    for (TConversacion &c : m_lineas) {
        if (c.puesto != puesto)
            continue;
        hallada = true;
        c.hora = hora;
        if (!texto.isEmpty())
            encolar(c.sin_leer, c.descartados, texto);
        c.no_leido = no_leido;
    }
    if (!hallada) {
        TConversacion c;
        c.puesto = puesto;
        c.hora = hora;
        if (!texto.isEmpty())
            encolar(c.sin_leer, c.descartados, texto);
        c.no_leido = no_leido;
        m_lineas << c;
    }
    emit cambiado(puesto);
}

qint64 TColaMensajes::descartar(qint32 puesto, qint64 cuantos, bool abierta)
{
    if (cuantos <= 0 || abierta)
        return qMax<qint64>(0, cuantos);
    if (!buscar(puesto))
        LoadListViewConversacion(puesto, {}, true);
    for (TConversacion &c : m_lineas) {
        if (c.puesto == puesto) {
            c.descartados += cuantos;
            c.no_leido = true;
        }
    }
    emit cambiado(puesto);
    return 0;
}

QStringList TColaMensajes::abrir(qint32 puesto, qint64 *descartados)
{
    QStringList textos;
    qint64 n = 0;
    for (TConversacion &c : m_lineas) {
        if (c.puesto == puesto) {
            textos << c.sin_leer;
            n += std::exchange(c.descartados, 0);
            c.sin_leer.clear();
            c.no_leido = false;
        }
    }
    if (descartados)
        *descartados = n;
    emit cambiado(puesto);
    return textos;
}

void TColaMensajes::borrar(qint32 puesto)
{
    m_lineas.removeIf([puesto](const TConversacion &c) { return c.puesto == puesto; });
    emit cambiado(puesto);
}

void TColaMensajes::borrar_todas()
{
    m_lineas.clear();
    emit cambiado(0);
}

const TConversacion *TColaMensajes::buscar(qint32 puesto) const
{
    for (const TConversacion &c : m_lineas) {
        if (c.puesto == puesto)
            return &c;
    }
    return nullptr;
}

QString TColaMensajes::titulo(qint32 puesto)
{
    return QString::number(puesto).rightJustified(2, QLatin1Char('0'));
}

QString TColaMensajes::titulo(qint32 puesto, const QString &texto_puesto)
{
    return texto_puesto + QString::number(puesto);
}
