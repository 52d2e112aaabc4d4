/*
 * The window that sells time vouchers to an existing account. Choosing a voucher presets the
 * quantity to 1 and puts its description and price in udart. mostrar_linea then previews the whole
 * minutes of the line and the balance after it, counted from saldo_ventana. btncerrarClick sells
 * through SesionCuenta::vender_tiempo, and after a finished sale it carries the new balance in
 * saldo_ventana, so the next line adds to it. BtnSalirClick clears udart and saves it through
 * VentaCredito::guardar_udart before the window is rejected.
 */
#include "Umovcuetiempo.h"

#include "MessageBox.h"
#include "SesionCuenta.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

Tfrmmovcuetiempo::Tfrmmovcuetiempo(TDatos &datos, TCuentas &cuentas, TUsosCuenta *sala, QWidget *parent)
    : TVentanaVentaCuenta(QStringLiteral("frmmovcuetiempo"), Tipo::Tiempo, datos, cuentas, sala, parent, "DBEditcan")
{
}

bool Tfrmmovcuetiempo::cargar(const QString &login)
{
    if (!TVentanaVentaCuenta::cargar(login))
        return false;
    // Each loaded account starts with a fresh sale line, so a previous account's article and price
    // do not carry over.
    udart = LineaVenta();
    return true;
}

void Tfrmmovcuetiempo::mostrar_linea()
{
    const ArticuloRecarga *a = elegido();
    double ud = 0;
    if (!a || !leer_decimal(ud))
        return;
    udart.UD = ud;
    // The amount is units times unit price, rounded to the nearest whole; for example, 1.5 units
    // at price 2000 give 3000.
    udart.IMP = qint64(std::llround(ud * double(udart.PRE)));
    qint64 segundos = 0;
    // When segundos_linea refuses the quantity, both figures are blanked instead of showing a
    // wrong value.
    if (!VentaCredito::segundos_linea(ud, a->cantidad, segundos)) {
        resultado->clear();
        Editsaldores->clear();
        return;
    }
    // The line shows whole minutes; the balance the seconds of the sale.
    resultado->setText(texto_saldo(qint64(std::trunc(ud * double(a->cantidad))) * 60));
    // A total of zero or less shows as 00:00:00.
    Editsaldores->setText(segundos + saldo_ventana > 0 ? texto_saldo(segundos + saldo_ventana)
                                                       : QStringLiteral("00:00:00"));
}

void Tfrmmovcuetiempo::eleccion()
{
    const ArticuloRecarga *a = elegido();
    if (!a)
        return;
    // Each new choice resets the quantity to 1.
    cantidad->setText(QStringLiteral("1"));
    udart.ART = a->descripcion;
    udart.PRE = a->precio;
    mostrar_linea();
    btncerrar->setFocus();
}

void Tfrmmovcuetiempo::salida_cantidad()
{
    double ud = 0;
    // The preview is redrawn when the field is disabled, holds a valid decimal, or is empty; any
    // other unreadable text clears both figures.
    if (!cantidad->isEnabled() || leer_decimal(ud) || cantidad->text().trimmed().isEmpty()) {
        mostrar_linea();
        return;
    }
    resultado->clear();
    Editsaldores->clear();
}

void Tfrmmovcuetiempo::btncerrarClick()
{
    const ArticuloRecarga *a = articulo_de_venta();
    if (!a)
        return;
    double ud = 0;
    if (!leer_decimal(ud)) {
        aviso("CantidadNoValida");
        cantidad->setFocus();
        return;
    }
    QString error;
    // The running use changes with the sale, in its transaction.
    const VentaCredito::Resultado r =
        SesionCuenta::vender_tiempo(m_sala, m_datos, m_cuentas, m_login, a->descripcion, ud, a->cantidad, &error);
    // A Tope refusal keeps the window in entry mode with focus on the quantity; entrando(false)
    // runs only after this check.
    if (r.rechazo == VentaCredito::Rechazo::Tope) {
        aviso("Bono");
        cantidad->setFocus();
        return;
    }
    entrando(false);
    // saldo_ventana advances only when terminar_venta reports success.
    if (terminar_venta(r, error))
        saldo_ventana = r.despues;
}

void Tfrmmovcuetiempo::BtnSalirClick()
{
    // The line is reset before it is saved, so the stored sale line is the empty one.
    udart = LineaVenta();
    QString error;
    if (!VentaCredito::guardar_udart(m_datos, udart, &error))
        MessageBox::show(this, t("Atencion"), error, MessageBox::Icon::Error);
    resultado->clear();
    reject();
}
