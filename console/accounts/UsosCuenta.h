#pragma once

#include <QString>

#include <functional>

class TCuentas;
class TDatos;

// The accounts' uses running at the stations, as the accounts see them. The station side
// implements it; through it the accounts ask whether a login is in use and announce what a
// sale does to the account's running use, which the station side applies.
class TUsosCuenta
{
public:
    // A sale that left the account's balance at nuevo_saldo (seconds or copies).
    struct Venta
    {
        enum class Credito { Tiempo, Copias };
        Credito credito = Credito::Tiempo;
        QString login;
        qint32 nuevo_saldo = 0;
    };

    virtual ~TUsosCuenta() = default;

    // Whether a login is in use on a station, letter case ignored.
    virtual bool cuenta_activa(const QString &login) const = 0;

    // The sale has been written in an open transaction of datos. The account's running use, if
    // any, follows it and its station's row is written in that transaction; then confirmar
    // commits it. When a step fails the use gets back what it held and the answer is false
    // (error: the reason when one is known). Once committed the station is told.
    virtual bool anunciar_venta(const Venta &venta, TDatos &datos, TCuentas &cuentas,
                                const std::function<bool()> &confirmar, QString *error) = 0;
};
