#include "Umovcueimpresiones.h"

#include "SesionCuenta.h"
#include "VentaCredito.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

Tfrmmovcueimpresiones::Tfrmmovcueimpresiones(TDatos &datos, TCuentas &cuentas, TUsosCuenta *sala, QWidget *parent)
    : TVentanaVentaCuenta(QStringLiteral("frmmovcueimpresiones"), Tipo::Copias, datos, cuentas, sala, parent, "EditCan")
{
}

void Tfrmmovcueimpresiones::mostrar_linea()
{
    const ArticuloRecarga *a = elegido();
    if (!a)
        return;
    qint64 ud = 0;
    // A quantity that is not a whole number shows as 1 and counts as 1.
    if (!leer_entero(ud)) {
        cantidad->setText(QStringLiteral("1"));
        ud = 1;
    }
    resultado->setText(QString::number(ud * a->cantidad));
    Editsaldores->setText(QString::number(ud * a->cantidad + saldo_ventana));
}

void Tfrmmovcueimpresiones::eleccion()
{
    mostrar_linea();
    btncerrar->setFocus();
}

void Tfrmmovcueimpresiones::salida_cantidad()
{
    if (cantidad->isEnabled())
        mostrar_linea();
}

void Tfrmmovcueimpresiones::btncerrarClick()
{
    const ArticuloRecarga *a = articulo_de_venta();
    if (!a)
        return;
    qint64 ud = 0;
    const bool entero = leer_entero(ud);
    // A sale of no copies (the quantity "Nuevo [F1]" presets) sells nothing: the quantity is asked again.
    if (entero && ud == 0) {
        aviso("CantidadNoValida");
        cantidad->setFocus();
        return;
    }
    entrando(false);
    if (!entero) {
        aviso("CantidadNoValida");
        return;
    }
    QString error;
    // The running use changes with the sale, in its transaction.
    const VentaCredito::Resultado r =
        SesionCuenta::vender_copias(m_sala, m_datos, m_cuentas, m_login, a->descripcion, ud, a->cantidad, &error);
    if (r.rechazo == VentaCredito::Rechazo::Rango) {
        aviso("FueraDeRango");
        return;
    }
    terminar_venta(r, error);
}

void Tfrmmovcueimpresiones::BtnSalirClick()
{
    resultado->clear();
    reject();
}
