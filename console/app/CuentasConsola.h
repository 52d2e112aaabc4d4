#pragma once

#include <QObject>

#include <functional>

class LanguageFile;
class QMenu;
class QWidget;
class TAccionesCuentas;
class TColumnas;
class TConsolaSala;
class TContenido;
class TDatos;
class Tfrmopciones;
class TRegistroAcciones;
class TRejillaCuentas;
struct TCuentaActual;

// The accounts in the loaded console: the accounts grid in its panel of the content area
// (its columns kept, its popup the content's), its actions, and the personal-card actions
// over the grid's current account.
class TCuentasConsola : public QObject
{
    Q_OBJECT
public:
    struct Entorno {
        QWidget *ventana = nullptr;
        TDatos *datos = nullptr;
        TConsolaSala *consola = nullptr;
        const LanguageFile *traductor = nullptr;
        TContenido *contenido = nullptr;
        TColumnas *columnas = nullptr;
        QMenu *popup = nullptr;
        std::function<bool(uint)> permiso;             // comprobar_permiso_cuentas
        std::function<QString()> operador;
        std::function<void(bool, int)> estado;         // estado_acciones_cuentas (rows, order)
        std::function<Tfrmopciones *()> opciones;      // the receipts; nullptr before it is made
        std::function<void(const QString &)> error;
    };

    // Opens the accounts query and registers the actions.
    TCuentasConsola(Entorno entorno, TRegistroAcciones &registro);

    TRejillaCuentas *rejilla() const { return m_rejilla; }
    TAccionesCuentas *acciones() const { return m_acciones; }

private:
    // The grid's current account, which the card dialogs read and move.
    TCuentaActual cuenta_actual() const;
    void leer_tarjeta();
    void grabar_tarjeta();

    Entorno m_e;
    TRejillaCuentas *m_rejilla = nullptr;
    TAccionesCuentas *m_acciones = nullptr;
};
