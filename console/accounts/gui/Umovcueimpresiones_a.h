#pragma once

#include "LineasPendientes.h"
#include "VentanaRecarga.h"

// Fills one pending print-credit line of a new account (the last of lineas); nothing is written.
class Tfrmmovcueimpresiones_a : public TVentanaRecarga
{
    Q_OBJECT
public:
    Tfrmmovcueimpresiones_a(TDatos &datos, QList<elementoc> &lineas, QWidget *parent = nullptr);

    QPushButton *btnAceptar;
    QPushButton *BtnCancelar;

    // False (the line kept as it was) when the quantity is not a whole number.
    bool agregar_linea_copias();
    qint64 SumaCreditoCopias() const;

    void btnAceptarClick();
    void BtnCancelarClick();
    // "&Cancelar", Esc and the close box alike: the window's line goes.
    void reject() override;

protected:
    void eleccion() override;
    void salida_cantidad() override;
    void intro_cantidad() override;

private:
    void mostrar_linea();

    QList<elementoc> &m_lineas;
    bool m_quitada = false;
};
