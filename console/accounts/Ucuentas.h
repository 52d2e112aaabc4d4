#pragma once

#include "LineasPendientes.h"
#include "ListasCuentas.h"
#include "TiempoPermitido.h"

#include <QDate>
#include <QString>

#include <optional>

class TDatos;

// Every column of one account that the account editor saves.
struct TDatosCuenta
{
    QString login;   // the account to write (key)
    QString pass;
    QString dir;
    QString localidad;
    QString cp;
    QString provincia;
    QString telf;
    QString dni;
    QString email;
    QString foto;
    QString tarifa;
    QString tipo;
    int id_limite = 0;
    int bono_tiempo = 0;    // written only with con_creditos
    int bono_copias = 0;    // written only with con_creditos
    int escritorio = 0;
    int id_esquema = 0;
    int id_level = 0;
    QDate fecha_nac;        // an invalid date is stored as null
    QDate ultima;
    QDate alta;
    int edad = 0;
    bool bono_copias_act = false;
    bool pausar_copias = false;
    bool desactivada = false;
    bool nomodpass = false;
    bool intropass = false;
    bool bloquear = false;
    bool con_creditos = false;   // a new account: its credits are written too
    QString observaciones;
    QString nombre;          // written by Crear_Cuenta and Modificar_Cuenta
};

// The account updates and the credit journal. Every change of an account's credit and every
// journal row is written here. Values are bound, so any text (quotes, line breaks, any
// script) is stored as given, cut to its column's width. Each call returns false with a
// reason in error when the database refuses it; an update of a login that does not exist
// changes nothing and succeeds.
class TCuentas
{
public:
    explicit TCuentas(TDatos &datos) : m_datos(datos), m_tiempo(datos, &m_listas) {}
    TCuentas(const TCuentas &) = delete;
    TCuentas &operator=(const TCuentas &) = delete;

    // The in-memory time limits and access schedules, built at loading (cargar_listas) and
    // kept current by the editors; the time an account may use takes its limits from them.
    bool cargar_listas(QString *error = nullptr);
    TListasCuentas &listas() { return m_listas; }
    const QList<TLimites> &lista_limites() const { return m_listas.lista_limites(); }
    const QList<TEsquemas> &lista_esquemas() const { return m_listas.lista_esquemas(); }

    // What the account may use now; see TTiempoPermitido. resultado is 2 or 4.
    bool tiempo_permitido(const QString &login, qint32 &segundos, int &resultado,
                          QString *error = nullptr)
    {
        return m_tiempo.tiempo_permitido(login, segundos, resultado, error);
    }
    TTiempoPermitido &tiempo() { return m_tiempo; }

    // A new password set from a station: its first 10 characters become the account's
    // password and its must-set-password mark is cleared. resultado "1" when stored, "0" when
    // refused: no such account, the account may not change it, an access code, or the account
    // editor shows it (en_editor: the login the editor shows, empty when it is not shown).
    bool cambiar_pass_cuenta(const QString &login, const QString &nueva, QString &resultado,
                             const QString &en_editor = {}, QString *error = nullptr);

    // BonoTiempo := segundos and Ultima := today.
    bool Update_TiempoCuenta(const QString &login, int segundos, QString *error = nullptr);
    // BonoCopias := copias and Ultima := today.
    bool Update_CopiasCuenta(const QString &login, int copias, QString *error = nullptr);

    // Appends a time movement dated now. A deduction journals the seconds in SALDOTI_MOV_BONO
    // and "-h:mm:ss" in SALDOTI_MOV; a credit journals 0 and "h:mm:ss".
    bool Update_Mov_Ti_Cuenta(const QString &login, const QString &concepto, int segundos,
                              int saldo_anterior, int saldo_final, bool contabilizado,
                              bool deduccion, QString *error = nullptr);
    // Appends a copies movement dated now; the caller gives the amount text.
    bool Update_Mov_Copias_Cuenta(const QString &login, const QString &concepto,
                                  const QString &importe, int saldo_anterior, int saldo_final,
                                  bool contabilizado, QString *error = nullptr);

    // The account editor's save of one account (keyed by cuenta.login).
    bool Update_Cuenta(const TDatosCuenta &cuenta, QString *error = nullptr);

    // A credit change and its journal row as one transaction: the account's BonoTiempo
    // becomes nuevo_saldo (and Ultima today) and the movement is appended, or neither is.
    // Inside a transaction of the caller it is a savepoint of that transaction.
    bool Cambiar_TiempoCuenta(const QString &login, int nuevo_saldo, const QString &concepto,
                              int segundos, int saldo_anterior, int saldo_final, bool deduccion,
                              QString *error = nullptr);
    // The same for the print credit (BonoCopias).
    bool Cambiar_CopiasCuenta(const QString &login, int nuevo_saldo, const QString &concepto,
                              const QString &importe, int saldo_anterior, int saldo_final,
                              QString *error = nullptr);

    // A charge (a use's seconds, a job's copies) taken from the balance the account holds, not
    // from a copy of it: the balance becomes the stored one less the amount, never below 0, and
    // the journal row goes from the stored balance to the new one, as one transaction. The
    // seconds journalled are the seconds charged, whatever the floor leaves. saldo (if given)
    // gets the new balance. An account that is not there gets only its journal row, without
    // balances (-1).
    bool Cobrar_TiempoCuenta(const QString &login, const QString &concepto, int segundos,
                             int *saldo = nullptr, QString *error = nullptr);
    bool Cobrar_CopiasCuenta(const QString &login, const QString &concepto, const QString &importe,
                             qint64 copias, int *saldo = nullptr, QString *error = nullptr);

    // A new account as one transaction: its row, its values with the credits of its pending
    // lines, and one journal row per line of a quantity other than 0; on any error nothing.
    // The time lines count as sales in their order (pasos_tiempo): a balance over the cap of a
    // sale refuses the whole account.
    bool Crear_Cuenta(const TDatosCuenta &cuenta, const LineasCuenta &lineas, QString *error = nullptr);
    // An account's row, renamed from login_inicial to cuenta.login when they differ, with its
    // name and values, as one transaction.
    bool Modificar_Cuenta(const QString &login_inicial, const TDatosCuenta &cuenta, QString *error = nullptr);
    // Whether a login is taken, letter case ignored.
    bool existe_cuenta(const QString &login, bool &existe, QString *error = nullptr);

private:
    bool setCredit(const char *column, const QString &login, int value, QString *error);
    // The stored balance in column (nullopt for no such account) into saldo; false on an error.
    bool leer_saldo(const char *column, const QString &login, std::optional<qint64> &saldo, QString *error);
    bool fail(const QString &what, QString *error);

    TDatos &m_datos;
    TListasCuentas m_listas;
    TTiempoPermitido m_tiempo;
};
