#pragma once

#include "VentanaRecarga.h"
#include "VentaCredito.h"

class TCuentas;
class TUsosCuenta;

// Sells time vouchers to an existing account: each confirmed sale raises the stored credit,
// journals it and extends the account's running use at a station.
class Tfrmmovcuetiempo : public TVentanaRecarga
{
    Q_OBJECT
public:
    // sala: the room whose running use is extended (none in a console without stations).
    Tfrmmovcuetiempo(TDatos &datos, TCuentas &cuentas, TUsosCuenta *sala, QWidget *parent = nullptr);

    // Reads the account; false when it is not there.
    bool cargar(const QString &login);

    QPushButton *btnnuevo;
    QPushButton *btncerrar;
    QPushButton *btncancelar;
    QPushButton *BtnSalir;

    // The account's time credit as the window knows it.
    qint64 saldo_ventana = 0;
    // The sale line (udart), posted when the window is left.
    LineaVenta udart;

    void btnnuevoClick();
    void btncerrarClick();
    void btncancelarClick();
    void BtnSalirClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void eleccion() override;
    void intro_eleccion() override;
    void salida_cantidad() override;
    void intro_cantidad() override;

private:
    void entrando(bool si);
    void mostrar_linea();

    TCuentas &m_cuentas;
    TUsosCuenta *m_sala;
    QString m_login;
};
