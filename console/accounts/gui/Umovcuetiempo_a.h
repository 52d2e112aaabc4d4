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
    // The pending total as hours:minutes:seconds.
    QString SumaCreditoTiempo() const;
    // The pending total in minutes.
    qint64 SumaTiempo() const;

    void btnAceptarClick();
    void BtnCancelarClick();

protected:
    void eleccion() override;
    void salida_cantidad() override;
    void intro_cantidad() override;

private:
    void mostrar_linea();

    QList<elementot> &m_lineas;
};
