#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

class TTareaCliente;

// The station protocol as pure code: splitting and decoding what a station sends, composing
// what the console sends. TManejadorPuesto applies a decoded payload to a record.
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

// The text of a command from the record's fields (orden is not ORDEN_PING).
QString texto_orden(const TTareaCliente &puesto, quint8 orden);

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

// What a station's payload says, one value per keyword. Numbers a later step needs as
// numbers are kept as received (the print monitor validates them).
struct Msg { QString texto; };
struct Clino {};
struct Tarno {};
struct Pingtar {
    qint32 tiempo_ms = 0;   // 0 when the field is not a whole number
    QString importe;
};
struct Ack {};
struct Setpass {
    QString nueva;
    QString marca;   // "1": the forced change that follows code 21
};
struct Cli {
    QString login;
    QString pass;   // the rest of the payload
};
struct Adm {};
struct Finpau {};
struct Imppau {
    QString impresora, trabajo, documento, paginas, copias;
};
struct Impcon {
    QString tipo, impresora, trabajo, marca;
};
struct Finadm {};

using Carga = std::variant<Msg, Clino, Tarno, Pingtar, Ack, Setpass, Cli, Adm, Finpau, Imppau, Impcon, Finadm>;

// The payload's keyword, tested in the protocol's order as a case-sensitive prefix. In
// administrator mode only FINADM and MSG are recognised; elsewhere FINADM is not. Nothing
// when the payload matches no keyword (it is dropped).
std::optional<Carga> decodificar(const QString &carga, bool en_administrador);

} // namespace Protocolo
