#pragma once

#include "VentanaRecarga.h"

class TCuentas;
class TUsosCuenta;

// What the two sale windows of an existing account share: the buttons "Nuevo [F1]" to "Salir"
// and their keys, the account read when the window opens, and the end of a confirmed sale.
class TVentanaVentaCuenta : public TVentanaRecarga
{
    Q_OBJECT
public:
    // Reads the account; false when it is not there.
    virtual bool cargar(const QString &login);

    QPushButton *btnnuevo;
    QPushButton *btncerrar;
    QPushButton *btncancelar;
    QPushButton *BtnSalir;

    // The account's credit as the window knows it.
    qint64 saldo_ventana = 0;

    void btnnuevoClick();
    virtual void btncerrarClick() = 0;
    void btncancelarClick();
    virtual void BtnSalirClick() = 0;

protected:
    // sala: the room whose running use the sale changes (none in a console without stations).
    TVentanaVentaCuenta(const QString &nombre, Tipo tipo, TDatos &datos, TCuentas &cuentas, TUsosCuenta *sala,
                        QWidget *parent, const char *nombre_cantidad);

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void intro_eleccion() override;
    void intro_cantidad() override;

    // The choice and the quantity open only while a sale is entered.
    void entrando(bool si);
    // The chosen voucher or pack; nullptr, once said so, when none is chosen.
    const ArticuloRecarga *articulo_de_venta();
    // The error of a refused sale, or the new balance shown and handed on; true when sold.
    bool terminar_venta(const VentaCredito::Resultado &r, const QString &error);

    TCuentas &m_cuentas;
    TUsosCuenta *m_sala;
    QString m_login;
};
