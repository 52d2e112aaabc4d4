#pragma once

#include "VentanaRecarga.h"

class TCuentas;
class TUsosCuenta;

// Sells print packs to an existing account: each confirmed sale moves the stored balance,
// journals it and sets the print credit of the account's running use at a station.
class Tfrmmovcueimpresiones : public TVentanaRecarga
{
    Q_OBJECT
public:
    Tfrmmovcueimpresiones(TDatos &datos, TCuentas &cuentas, TUsosCuenta *sala, QWidget *parent = nullptr);

    bool cargar(const QString &login);

    QPushButton *btnnuevo;
    QPushButton *btncerrar;
    QPushButton *btncancelar;
    QPushButton *BtnSalir;

    // The account's print credit when the window was opened.
    qint64 saldo_ventana = 0;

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
