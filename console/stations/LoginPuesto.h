#pragma once

#include "CupoPuestos.h"
#include "FrenoLogin.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class TCuentas;
class TDatos;
class TSala;
class TTareaCliente;

// Result codes of a login at a station (resultado_login); every code but 0 and 21 is sent
// with NOCLI, 21 with CLI.
enum ResultadoLogin : qint32 {
    LOGIN_ACEPTADO = 0,
    LOGIN_PASS_ERRONEA = 1,
    LOGIN_NO_EXISTE = 2,        // also any login at a free-use station
    LOGIN_DESACTIVADA = 3,
    LOGIN_SIN_TIEMPO = 4,
    LOGIN_EN_USO = 5,           // the account is on a station, or this station is busy
    LOGIN_CADUCADA = 13,
    LOGIN_CAMBIAR_PASS = 21,
};

// Logins of accounts at the stations (CLI) and password changes from the stations (SETPASS).
// Runs on the window thread inside the server socket's read handler, with the station list
// locked. Every value reaches the database bound. A database error is reported through
// error() and the station gets no answer for that message. A station that guesses passwords
// is slowed down (TFrenoLogin): while it or the account it tries is held back, its logins get
// the wrong-password code without being checked; each block is told to the operator and
// written to the daily log. A station's password changes reach the database at most
// kCambiosPass times within kVentanaCambiosMs; beyond, the change is refused and nothing is
// written. A new password with
// a control character is refused. The change is written without waiting for another
// program's lock: while one holds the database it fails at once, as any database error.
class TLoginPuesto : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCambiosPass = 3;
    static constexpr qint64 kVentanaCambiosMs = 60 * 1000;

    TLoginPuesto(TSala &sala, TDatos &datos, TCuentas &cuentas, QObject *parent = nullptr);

    // CLI: login and password as the dispatch split them (the password is the rest of the
    // payload). Accepts the account onto the station, or queues NOCLI or CLI 21.
    void validar_login(TTareaCliente &puesto, const QString &login, const QString &pass);
    // SETPASS: the new password and the flag ("1" = the forced change after code 21).
    void aplicar_setpass(TTareaCliente &puesto, const QString &nueva, const QString &flag);

    // What the account may use now; see TTiempoPermitido. resultado is 2 or 4.
    bool tiempo_permitido(const QString &login, qint32 &segundos, int &resultado,
                          QString *error = nullptr);
    // TCuentas::cambiar_pass_cuenta, refused while the account editor shows the account.
    bool cambiar_pass_cuenta(const QString &login, const QString &nueva, QString &resultado,
                             QString *error = nullptr);

    // The login of the account the account editor shows, empty when it is not shown.
    std::function<QString()> cuenta_en_editor;

    // Logins whose check is running, as received.
    const QStringList &logins_en_validacion() const { return m_logins_en_validacion; }
    const TFrenoLogin &freno() const { return m_freno; }

signals:
    void error(const QString &texto);
    // Logins from the station (cuenta empty), or for the account last tried there, are
    // refused unchecked for the given seconds: too many were refused.
    void login_frenado(qint32 puesto, const QString &cuenta, qint32 segundos);

private:
    bool comprobar(TTareaCliente &puesto, const QString &login, const QString &pass, QString *error);
    void responder(TTareaCliente &puesto);
    void anotar_freno(const TTareaCliente &puesto, const QString &cuenta, qint64 ahora);

    TSala &m_sala;
    TDatos &m_datos;
    TCuentas &m_cuentas;
    QStringList m_logins_en_validacion;
    TFrenoLogin m_freno;
    TCupoPuestos m_cambios_pass{kCambiosPass, kVentanaCambiosMs};
};
