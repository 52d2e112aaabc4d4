#pragma once

#include "LineasPendientes.h"
#include "VentanaLineaNueva.h"

// Fills one pending time line of a new account (the last of lineas); nothing is written.
class Tfrmmovcuetiempo_a : public TVentanaLineaNueva
{
    Q_OBJECT
public:
    Tfrmmovcuetiempo_a(TDatos &datos, QList<elementot> &lineas, QWidget *parent = nullptr);

    void agregar_linea_tiempo();
    // The pending balance as hours:minutes:seconds: the lines sold in order, never below 0.
    QString SumaCreditoTiempo() const;
    // The pending total in minutes.
    qint64 SumaTiempo() const;

    void btnAceptarClick() override;

protected:
    void mostrar_linea() override;
    void quitar_linea() override;

private:
    QList<elementot> &m_lineas;
};
