#pragma once

#include "VentanaRecarga.h"

// What the two windows that fill a pending line of a new account share: "&Aceptar" and
// "&Cancelar", the line shown as the choice and quantity change, and the line taken back when
// the window is left without accepting.
class TVentanaLineaNueva : public TVentanaRecarga
{
    Q_OBJECT
public:
    QPushButton *btnAceptar;
    QPushButton *BtnCancelar;

    virtual void btnAceptarClick() = 0;
    void BtnCancelarClick();
    // "&Cancelar", Esc and the close box alike: the window's line goes.
    void reject() override;

protected:
    TVentanaLineaNueva(const QString &nombre, Tipo tipo, TDatos &datos, QWidget *parent, const char *nombre_combo,
                       const char *nombre_cantidad);

    void eleccion() override;
    void salida_cantidad() override;
    void intro_cantidad() override;

    virtual void mostrar_linea() = 0;
    // Takes the window's line (the last pending one) away.
    virtual void quitar_linea() = 0;

private:
    bool m_quitada = false;
};
