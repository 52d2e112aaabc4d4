#pragma once

#include "Umodusr.h"

#include <QObject>
#include <QPointer>

#include <functional>

class LanguageFile;
class QWidget;
class TCuentas;
class TDatos;
class TRegistroAcciones;
class TRejillaCuentas;
class TUsosCuenta;
class TVentanaVentaCuenta;

// The account actions of the main window, each registered under its name: they check the
// operator's right, work on the grid's current account and open the editor or a top-up.
class TAccionesCuentas : public QObject
{
    Q_OBJECT
public:
    struct Entorno
    {
        QWidget *ventana = nullptr;
        TDatos *datos = nullptr;
        TCuentas *cuentas = nullptr;
        TUsosCuenta *sala = nullptr;                  // the accounts' uses at the stations; none without stations
        const LanguageFile *traductor = nullptr;      // the main window's
        std::function<bool(uint)> permiso;            // comprobar_permiso_cuentas
        std::function<bool(const QString &)> derecho; // a right of the operator, asked silently
        std::function<void(bool, int)> estado;        // estado_acciones_cuentas (rows, order)
        // Prints the credentials receipt (login, password, time credit text); the settings
        // dialog shows what refused it.
        std::function<void(const QString &, const QString &, const QString &)> imprimir_ticket_cuenta;
    };

    TAccionesCuentas(const Entorno &entorno, TRejillaCuentas &rejilla, QObject *parent = nullptr);

    void registrar(TRegistroAcciones &registro);

    // The accounts view shown: the query read, the count and the actions' state.
    void mostrar();
    void estado_acciones_cuentas();
    void contar_cuentas();

    void nueva_cuenta();
    void modificar_cuenta();
    void eliminar_cuenta();
    void ficha_cliente();
    void enviar_email();
    void modificar_credito_tiempo();
    void modificar_credito_copias();
    void imprimir_etiquetas();
    void imprimir_login();
    void buscar_cuenta();
    void eliminar_cuentas_caducadas();
    void ordenar_cuentas_login();
    void ordenar_cuentas_nombre();
    void JvContenidoDBGridCuentasMouseDown();
    void JvContenidoDBGridCuentasDblClick();

    // The editor while it is open (the top-ups show their new balance in it).
    TFrmModusr *editor() const { return m_editor; }

private:
    QString t(const char *clave) const;
    bool hay_filas() const;
    void recargar(const QString &login = {});
    void abrir_editor(TFrmModusr &editor);
    // The top-ups open over the editor while it is open.
    QWidget *padre_de_venta() const;
    // A top-up of the current account; each sale shows its balance in the editor's field.
    void vender(TVentanaVentaCuenta &ventana, QLineEdit *TFrmModusr::*campo_editor);
    void error(const QString &texto);

    Entorno m_e;
    TRejillaCuentas &m_rejilla;
    QPointer<TFrmModusr> m_editor;
};
