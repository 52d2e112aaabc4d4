#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class TTareaCliente;

// The station protocol as pure code: splitting what a station sends, composing what the
// console sends, and dispatching a station's payload onto its record.
namespace Protocolo {

// A station's message: first identity TAB second identity TAB payload.
struct Mensaje {
    QString identidad1;
    QString identidad2;
    QString carga;
};
// Bytes are Windows-1252. A text with fewer than two TABs yields empty fields where missing.
Mensaje partir_mensaje(const QByteArray &bytes);

// The fields after a keyword: each up to the next TAB, the last one the rest; n fields, the
// missing ones empty.
QStringList campos(const QString &texto, int n);
// A whole decimal number, or nothing.
std::optional<qint32> numero(const QString &texto);

// The text of the pending command (orden_pendiente must not be 0).
QString texto_orden(const TTareaCliente &puesto);

// The status text of the station's state, or GNIP. nuevo is false when nothing is composed
// (states 3 and 6): the last text is sent again.
struct Composicion {
    bool nuevo = false;
    QString texto;
    qint32 ultimoMinutoGnip = -1;
};
Composicion texto_estado(const TTareaCliente &puesto, qint32 ultimoMinutoGnip);

// The bytes of one send: the text in Windows-1252 followed by CR; a CR inside the text is sent
// as a blank.
QByteArray bytes_envio(const QString &texto);

// What the dispatch hands to the rest of the console. Each step runs on the window thread.
class Manejador
{
public:
    virtual ~Manejador() = default;
    virtual void registrar_admin(TTareaCliente &) {}
    // Accounts the end of a use that the next tick would account (state 0, use still saved).
    virtual void terminar_uso(TTareaCliente &) {}
    virtual void validar_login(TTareaCliente &, const QString & /*login*/, const QString & /*pass*/) {}
    virtual void aplicar_setpass(TTareaCliente &, const QString & /*nueva*/, const QString & /*flag*/) {}
    virtual void trabajo_recibido(TTareaCliente &, const QStringList & /*campos*/) {}
    virtual void confirmar_trabajo(TTareaCliente &, const QStringList & /*campos*/) {}
    // Current tick count for FINADM's new tick base.
    virtual qint64 ticks() const;
};

// Dispatches puesto.carga_recibida by its keyword. Returns false when the payload matched
// no keyword and was dropped.
bool procesar_respuesta(TTareaCliente &puesto, Manejador &manejador);

} // namespace Protocolo
