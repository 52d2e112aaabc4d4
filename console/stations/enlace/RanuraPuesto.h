#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// What the window thread hands over for one station's next sends: the status text, sent
// every period; a one-time text sent once in its place; and the commands, queued in order,
// which go first, one per send. Texts are kept as their wire bytes. The window thread writes,
// the network thread takes; a command is taken off the queue in the step that sends it, so it
// is sent once, never lost to a newer one.
class TRanuraPuesto
{
public:
    // Commands waiting beyond which a new one is refused: a station's backlog stays bounded.
    static constexpr int kMaxOrdenes = 64;

    // One queued command: its bytes, the caller's kind of command, and what it is about (for
    // the caller to find it again).
    struct Orden {
        QByteArray bytes;
        quint8 tipo = 0;
        QString clave;
    };
    using Filtro = std::function<bool(const Orden &)>;

    // The bytes of one send: the text in Windows-1252 followed by CR; a CR inside the text
    // goes as a blank.
    static QByteArray bytes_envio(const QString &texto);

    // An empty status text sends nothing: its periods pass without a byte on the wire.
    void poner_texto(const QString &texto);
    // No new status text: each period sends again what was sent last, whatever it was
    // (until a status text is set).
    void repetir_ultimo();
    void poner_una_vez(const QString &texto);
    // Queues a command after those not yet sent; false, and nothing queued, when kMaxOrdenes
    // wait already.
    bool poner_orden(const QString &texto, quint8 tipo = 0, const QString &clave = {});
    // Drops the commands not yet sent that quitar picks; how many.
    int quitar_ordenes(const Filtro &quitar);
    // Takes every command not yet sent, in order; agregar_ordenes puts such commands after
    // those waiting, whatever their number (each was taken within the bound once).
    std::vector<Orden> tomar_ordenes();
    void agregar_ordenes(std::vector<Orden> ordenes);
    // Two stations' slots in one step: the commands mover picks change slot, each after the
    // commands that stay in the other, in their order.
    static void intercambiar_ordenes(TRanuraPuesto &a, TRanuraPuesto &b, const Filtro &mover);
    // The kinds of the commands not yet sent, in order.
    std::vector<quint8> tipos_pendientes() const;
    bool orden_pendiente() const;

    // Network thread: the bytes of this period's send; none when nothing is to be sent.
    QByteArray tomar();
    // Sends taken that carried bytes.
    quint64 envios() const;

private:
    mutable std::mutex m_mutex;
    // Nothing composed yet: a lone CR.
    QByteArray m_texto = QByteArray(1, '\r');
    std::optional<QByteArray> m_unaVez;
    std::deque<Orden> m_ordenes;
    QByteArray m_ultimo = QByteArray(1, '\r');
    bool m_repetir = false;
    quint64 m_envios = 0;
};
