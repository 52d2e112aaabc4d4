#pragma once

#include "VentanaVentaCuenta.h"

// Sells print packs to an existing account: each confirmed sale moves the stored balance,
// journals it and sets the print credit of the account's running use at a station.
// saldo_ventana stays the account's print credit when the window was opened.
class Tfrmmovcueimpresiones : public TVentanaVentaCuenta
{
    Q_OBJECT
public:
    Tfrmmovcueimpresiones(TDatos &datos, TCuentas &cuentas, TUsosCuenta *sala, QWidget *parent = nullptr);

    void btncerrarClick() override;
    void BtnSalirClick() override;

protected:
    void eleccion() override;
    void salida_cantidad() override;

private:
    void mostrar_linea();
};
