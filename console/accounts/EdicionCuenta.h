#pragma once

#include "Catalogos.h"
#include "LineasPendientes.h"
#include "Ucuentas.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class TDatos;

// A new account as the settings start it, before the operator types anything.
struct CuentaNueva
{
    QString login;             // the counter's number and a random code (op2_1), else empty
    // 0: no password (the user sets it at first use); 1: a random code shown in clear;
    // 2: the settings' initial password.
    int modo_pass = 0;
    QString pass;
    bool nomodpass = false;
    int id_level = 0;          // 0..4
    std::optional<elementot> linea_tiempo;   // the initial voucher, quantity 1, when it exists
    std::optional<elementoc> linea_copias;   // the initial pack, quantity 1, when it exists
    bool credito_tiempo = false;
    bool credito_copias = false;
    bool pausar_copias = false;
    qint64 id_esquema = 0;     // the initial schedule's key; 0 when none has that name
    qint64 id_limite = 0;      // the initial limit's key; 0 when none has that description
};

// The account editor's reading, checks and saving, with no window.
class TEdicionCuenta
{
public:
    TEdicionCuenta(TDatos &datos, TCuentas &cuentas) : m_datos(datos), m_cuentas(cuentas) {}

    // The values a new account starts with. A generated login counts: opciones.contador is
    // raised and stored at once.
    CuentaNueva nueva();

    // The stored row of login (letter case ignored; cuenta.login as stored). False when
    // there is none.
    bool leer(const QString &login, TDatosCuenta &cuenta);

    // The checks of saving, in their order; the first refusal, its field named as the editor
    // names it ("EDITCUENTA", "EditPass1"). login_inicial: the edited account's login when
    // modifying; cuenta_activa tells whether a login is in use at a station.
    TRechazo comprobar(const QString &login, const QString &pass1, const QString &pass2, bool es_modificacion,
                       const QString &login_inicial, const std::function<bool(const QString &)> &cuenta_activa);

    // A new account with its pending lines, or the row of login_inicial with the values.
    bool guardar(bool es_nueva, const QString &login_inicial, const TDatosCuenta &cuenta, const LineasCuenta &lineas,
                 QString *error);

    // "2" with a time credit; else "1" with a limit or a schedule; else "0".
    static QString tipo(bool credito_tiempo, qint64 id_limite, qint64 id_esquema);
    // An empty text (blanks only) is stored as the given number of blanks.
    static QString o_blancos(const QString &texto, int blancos);
    // Whole years from the birth date to hoy; none without a date or for a birth in hoy's year
    // or later.
    static std::optional<int> edad(const QDate &nacimiento, const QDate &hoy);
    // The pending time lines' balance in seconds as their sales would leave it.
    static qint32 saldo_pendiente(const QList<elementot> &lineas);

private:
    TDatos &m_datos;
    TCuentas &m_cuentas;
};
