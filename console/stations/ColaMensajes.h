#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <set>
#include <utility>

// One station's line in the conversation queue.
struct TConversacion
{
    qint32 puesto = 0;
    // Time text of the last text received or shown.
    QString hora;
    // Texts not yet read, each whole, in order; at most kMaxSinLeer, the latest.
    QStringList sin_leer;
    // Older unread texts dropped to keep the bounds, since the line was last opened.
    qint64 descartados = 0;
    bool no_leido = false;
    // The place of each unread text in the room's order of arrival (parallel to sin_leer).
    QList<quint64> llegadas;
};

// The conversation queue without its window: one line per station that has written, with its
// unread texts. Texts are kept as plain text. A station that floods the console with chat
// holds no more than kMaxSinLeer texts of kMaxTexto characters each, and the unread texts of
// the whole room hold no more than kMaxSinLeerSala characters: beyond either bound the oldest
// unread texts (of the station, of the room) are dropped and counted in their lines. A text
// costs the same whatever the number of lines: its line is found by number, and only that
// line is announced.
class TColaMensajes : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static constexpr int kMaxSinLeer = 100;
    static constexpr int kMaxTexto = 4096;
    static constexpr qint64 kMaxSinLeerSala = 4 * 1024 * 1024;
    // A received text as it is kept: its first kMaxTexto characters.
    static QString acotar(const QString &texto) { return texto.left(kMaxTexto); }
    // Appends a received text to a list of unread ones; the oldest is dropped and counted
    // beyond kMaxSinLeer.
    static void encolar(QStringList &textos, qint64 &descartados, const QString &texto);

    // A text from a station (the supervision tick). abierta: the station's chat window is the
    // active window; the text is then returned to be shown at once and the line stays read.
    // Otherwise it waits in the line and an empty list is returned.
    QStringList MensajeRecibido(qint32 puesto, const QString &texto, bool abierta);
    // Updates or adds the station's line.
    void LoadListViewConversacion(qint32 puesto, const QString &texto, bool no_leido);
    // Texts of the station dropped before they reached the queue. abierta as for
    // MensajeRecibido: the count is returned to be shown at once; otherwise the line keeps it
    // and 0 is returned.
    qint64 descartar(qint32 puesto, qint64 cuantos, bool abierta);
    // Opening a line: its unread texts, in order, and how many older ones were dropped; the
    // line becomes read.
    QStringList abrir(qint32 puesto, qint64 *descartados = nullptr);
    void borrar(qint32 puesto);
    void borrar_todas();

    const QList<TConversacion> &conversaciones() const { return m_lineas; }
    const TConversacion *buscar(qint32 puesto) const;

    // The line's caption: the number with a leading "0" when it has one digit; after a
    // language switch, the text of "Puesto" followed by the number.
    static QString titulo(qint32 puesto);
    static QString titulo(qint32 puesto, const QString &texto_puesto);

signals:
    // A line changed, was added or was removed (0: every line).
    void cambiado(qint32 puesto);

private:
    TConversacion *linea(qint32 puesto);
    TConversacion &linea_o_nueva(qint32 puesto);
    void anadir(TConversacion &c, const QString &texto);
    // The line's oldest unread text is dropped and counted.
    void quitar_primero(TConversacion &c);
    void vaciar(TConversacion &c);

    QList<TConversacion> m_lineas;
    QHash<qint32, qsizetype> m_indice;
    // The oldest unread text of each line with any: its place in the order of arrival, and
    // the station.
    std::set<std::pair<quint64, qint32>> m_primeros;
    quint64 m_llegadas = 0;
    qint64 m_caracteres = 0;
};
