#pragma once

#include <QList>
#include <QString>

#include <optional>

// One progress line of the personal-card dialog: parts that are language keys ("notarjeta")
// or literal texts ("Login : "), shown joined.
struct ParteLinea
{
    QString texto;
    bool clave = true;
};
using LineaTarjeta = QList<ParteLinea>;

inline ParteLinea K(const char *clave)
{
    return {QString::fromLatin1(clave), true};
}
inline ParteLinea T(const QString &texto)
{
    return {texto, false};
}

// The row of Cuentas that a write puts on the card.
struct TFilaCuenta
{
    QString Login;
    QString Pass;
    QString Nombre;
};

// What a card procedure asks of its dialog. The procedures run on the dialog's worker; each
// call is made on the window thread, in order, before the procedure goes on.
class TVentanaTarjeta
{
public:
    virtual ~TVentanaTarjeta() = default;
    virtual void anadir_linea(const LineaTarjeta &linea) = 0;
    virtual void limpiar_lineas() = 0;
    virtual void habilitar_aceptar(bool si) = 0;
    virtual void habilitar_grabar(bool si) = 0;
    virtual void poner_login_leido(const QString &login) = 0;
    // The accounts grid's current Login.
    virtual QString login_actual() = 0;
    // The account with that login (a bound look-up); none when it does not exist.
    virtual std::optional<TFilaCuenta> leer_cuenta(const QString &login) = 0;
    // The worker's own waits between card steps (cut short once cancelled).
    virtual void esperar(int ms) = 0;
    // The operator cancelled: the procedure sends nothing more to the card and ends.
    virtual bool cancelado() const { return false; }
};
