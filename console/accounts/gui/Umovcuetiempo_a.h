#pragma once

#include "LineasPendientes.h"
#include "VentanaRecarga.h"

// Fills one pending time line of a new account (the last of lineas); nothing is written.
class Tfrmmovcuetiempo_a : public TVentanaRecarga
{
    Q_OBJECT
public:
    Tfrmmovcuetiempo_a(TDatos &datos, QList<elementot> &lineas, QWidget *parent = nullptr);

    QPushButton *btnAceptar;
    QPushButton *BtnCancelar;

    void agregar_linea_tiempo();
    // The pending balance as hours:minutes:seconds: the lines sold in order, never below 0.
    QString SumaCreditoTiempo() const;
    // The pending total in minutes.
    qint64 SumaTiempo() const;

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

    QList<elementot> &m_lineas;
    bool m_quitada = false;
};
