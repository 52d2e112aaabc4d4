#pragma once

#include <QHash>
#include <QList>
#include <QString>

// Refused logins counted per station and per account. After kIntentos refusals within
// kVentanaMs, further logins from that station (or for that account) are refused without being
// checked, for a delay that doubles at each new block up to kRetardoMaxMs. An accepted login
// clears its station and its account. Times are the clock's monotonic milliseconds.
class TFrenoLogin
{
public:
    static constexpr int kIntentos = 5;
    static constexpr qint64 kVentanaMs = 60 * 1000;
    static constexpr qint64 kRetardoInicialMs = 10 * 1000;
    static constexpr qint64 kRetardoMaxMs = 5 * 60 * 1000;
    // A station or account without a refusal for this long starts again from nothing.
    static constexpr qint64 kOlvidoMs = 60 * 60 * 1000;

    // cuenta: the login as the check reads it (letter case is ignored); empty for none.
    bool frenado(qint32 puesto, const QString &cuenta, qint64 ahora) const;
    // A refused login (cuenta empty when the refusal names no account). The milliseconds of
    // the block it starts, 0 when it starts none.
    qint64 rechazado(qint32 puesto, const QString &cuenta, qint64 ahora);
    void aceptado(qint32 puesto, const QString &cuenta);

    // Stations and accounts counted now.
    int contados() const { return int(m_puestos.size() + m_cuentas.size()); }

private:
    struct Contador {
        QList<qint64> rechazos;   // the last ones, within the window
        qint64 hasta = 0;         // refused unchecked until then
        qint64 retardo = 0;       // the delay of the last block
        qint64 ultimo = 0;        // the last refusal
    };
    static bool bloqueado(const Contador *c, qint64 ahora) { return c && ahora < c->hasta; }
    static qint64 contar(Contador &c, qint64 ahora);
    void olvidar(qint64 ahora);

    QHash<qint32, Contador> m_puestos;
    QHash<QString, Contador> m_cuentas;
    qint64 m_ultimoOlvido = 0;
};
