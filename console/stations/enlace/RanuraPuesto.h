#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>
#include <optional>

// What the window thread hands over for one station's next sends: the status text, sent
// every period; a one-time text sent once in its place; and the pending command, which goes
// first. Texts are kept as their wire bytes. The window thread writes, the network thread
// takes; a command is taken and cleared in one step, so it is sent once or replaced by a
// newer one before it went, never lost.
class TRanuraPuesto
{
public:
    // The bytes of one send: the text in Windows-1252 followed by CR; a CR inside the text
    // goes as a blank.
    static QByteArray bytes_envio(const QString &texto);

    // An empty status text sends nothing: its periods pass without a byte on the wire.
    void poner_texto(const QString &texto);
    // No new status text: each period sends again what was sent last, whatever it was
    // (until a status text is set).
    void repetir_ultimo();
    void poner_una_vez(const QString &texto);
    // Returns true when it replaced a command not yet sent.
    bool poner_orden(const QString &texto);
    // Drops a command not yet sent; returns true when there was one.
    bool anular_orden();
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
    std::optional<QByteArray> m_orden;
    QByteArray m_ultimo = QByteArray(1, '\r');
    bool m_repetir = false;
    quint64 m_envios = 0;
};
