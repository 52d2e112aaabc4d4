#pragma once

#include "LineasPendientes.h"
#include "VentanaLineaNueva.h"

// Fills one pending print-credit line of a new account (the last of lineas); nothing is written.
class Tfrmmovcueimpresiones_a : public TVentanaLineaNueva
{
    Q_OBJECT
public:
    Tfrmmovcueimpresiones_a(TDatos &datos, QList<elementoc> &lineas, QWidget *parent = nullptr);

    // False (the line kept as it was) when the quantity is not a whole number.
    bool agregar_linea_copias();
    qint64 SumaCreditoCopias() const;

    void btnAceptarClick() override;

protected:
    void mostrar_linea() override;
    void quitar_linea() override;

private:
    QList<elementoc> &m_lineas;
};
