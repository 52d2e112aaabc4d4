/*
 * Fills the last pending time line of a new account. mostrar_linea previews the minutes and writes
 * the line as the user edits. btnAceptarClick checks the quantity, writes the line, checks the
 * whole list against VentaCredito::kTopeTiempo through pasos_tiempo, reports the balance and
 * accepts. SumaCreditoTiempo runs pasos_tiempo with no cap to get the balance text, while
 * SumaTiempo just adds up the minutes of the lines.
 */
#include "Umovcuetiempo_a.h"

#include "DuracionTexto.h"
#include "VentaCredito.h"

#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <limits>

Tfrmmovcuetiempo_a::Tfrmmovcuetiempo_a(TDatos &datos, QList<elementot> &lineas, QWidget *parent)
    : TVentanaLineaNueva(QStringLiteral("frmmovcuetiempo_a"), Tipo::Tiempo, datos, parent, "DBLookCombo", "DBEditcan"),
      m_lineas(lineas)
{
}

qint64 Tfrmmovcuetiempo_a::SumaTiempo() const
{
    qint64 s = 0;
    for (const elementot &l : m_lineas)
        s += l.minutos_linea;
    return s;
}

QString Tfrmmovcuetiempo_a::SumaCreditoTiempo() const
{
    qint64 saldo = 0;
    // The largest qint64 as the limit means no cap applies here; only the balance is wanted.
    pasos_tiempo(m_lineas, std::numeric_limits<qint64>::max(), nullptr, &saldo);
    // The balance is clamped to INT32_MAX so the narrowing cast to qint32 cannot wrap.
    return segundos_a_texto(qint32(qMin(saldo, qint64(INT32_MAX))));
}

void Tfrmmovcuetiempo_a::agregar_linea_tiempo()
{
    const ArticuloRecarga *a = elegido();
    double ud = 0;
    qint64 segundos = 0;
    if (!a || m_lineas.isEmpty() || !leer_decimal(ud) || !VentaCredito::segundos_linea(ud, a->cantidad, segundos))
        return;
    elementot &l = m_lineas.last();
    l.codigo_bono = a->codigo;
    l.descripcion_bono = a->descripcion;
    // The units are rounded to the nearest whole, while the minutes use the exact product; for
    // example, 1.5 units of a 25-minute voucher store 2 units and lround(37.5) = 38 minutes.
    l.unidades = int(std::lround(ud));
    // The stored price is the catalogue value divided by 10000; for example, 25000 becomes 2.5.
    l.precio_bono = double(a->precio) / 10000.0;
    l.minutos_linea = int(std::lround(double(a->cantidad) * ud));
    Editsaldores->setText(SumaCreditoTiempo());
}

void Tfrmmovcuetiempo_a::mostrar_linea()
{
    const ArticuloRecarga *a = elegido();
    double ud = 0;
    qint64 segundos = 0;
    if (!a || !leer_decimal(ud) || !VentaCredito::segundos_linea(ud, a->cantidad, segundos)) {
        resultado->clear();
        return;
    }
    resultado->setText(segundos_a_texto(qint32(std::trunc(ud * double(a->cantidad))) * 60));
    // A line worth no seconds is not written, and the balance shows zero.
    if (segundos > 0)
        agregar_linea_tiempo();
    else
        Editsaldores->setText(QStringLiteral("00:00:00"));
}

void Tfrmmovcuetiempo_a::btnAceptarClick()
{
    const ArticuloRecarga *a = elegido();
    double ud = 0;
    qint64 segundos = 0;
    // With no voucher chosen, both checks are skipped, and agregar_linea_tiempo then leaves the
    // list unchanged.
    if (a && !leer_decimal(ud)) {
        aviso("CantidadNoValida");
        cantidad->setFocus();
        return;
    }
    if (a && !VentaCredito::segundos_linea(ud, a->cantidad, segundos)) {
        aviso("Bono");
        cantidad->setFocus();
        return;
    }
    agregar_linea_tiempo();
    // The check runs after the line is written, so the new line counts against the cap; a refusal
    // leaves that line in the list.
    if (!pasos_tiempo(m_lineas, VentaCredito::kTopeTiempo, nullptr, nullptr)) {
        aviso("Bono");
        cantidad->setFocus();
        return;
    }
    if (al_cambiar_saldo)
        al_cambiar_saldo(SumaCreditoTiempo());
    accept();
}

void Tfrmmovcuetiempo_a::quitar_linea()
{
    if (!m_lineas.isEmpty())
        m_lineas.removeLast();
}
