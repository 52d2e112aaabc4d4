#pragma once

#include "VentanaVentaCuenta.h"

// Sells time vouchers to an existing account: each confirmed sale raises the stored credit,
// journals it and extends the account's running use at a station.
class Tfrmmovcuetiempo : public TVentanaVentaCuenta
{
    Q_OBJECT
public:
    // sala: the room whose running use is extended (none in a console without stations).
    Tfrmmovcuetiempo(TDatos &datos, TCuentas &cuentas, TUsosCuenta *sala, QWidget *parent = nullptr);

    bool cargar(const QString &login) override;

    // The sale line (udart), posted when the window is left.
    LineaVenta udart;

    void btncerrarClick() override;
    void BtnSalirClick() override;

protected:
    void eleccion() override;
    void salida_cantidad() override;

private:
    void mostrar_linea();
};
