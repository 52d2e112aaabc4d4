/*
 * Fills the last pending print-credit line of a new account from the chosen pack and quantity, and
 * shows the sum of all pending lines as the balance. mostrar_linea previews and writes the line as
 * the user edits, and btnAceptarClick writes it once more, reports the sum through
 * al_cambiar_saldo and closes. quitar_linea drops the last line. The list is the caller's, held by
 * reference, so the editor that owns it sees each change.
 */
#include "Umovcueimpresiones_a.h"

#include <QLineEdit>
#include <QPushButton>

#include <limits>

Tfrmmovcueimpresiones_a::Tfrmmovcueimpresiones_a(TDatos &datos, QList<elementoc> &lineas, QWidget *parent)
    : TVentanaLineaNueva(QStringLiteral("frmmovcueimpresiones_a"), Tipo::Copias, datos, parent,
                         "DBLookupComboBox", "EditCan"),
      m_lineas(lineas)
{
}

qint64 Tfrmmovcueimpresiones_a::SumaCreditoCopias() const
{
    qint64 s = 0;
    for (const elementoc &l : m_lineas)
        s += l.copias_total;
    return s;
}

bool Tfrmmovcueimpresiones_a::agregar_linea_copias()
{
    const ArticuloRecarga *a = elegido();
    qint64 ud = 0;
    // No pack chosen, or no line to fill, counts as success: nothing changes and the window may
    // still close.
    if (!a || m_lineas.isEmpty())
        return true;
    // The line stores both the units and the copies as int, so each must fit in 32 bits; for
    // example, 3 units of a 500-copy pack give 1500 copies.
    constexpr qint64 kMax = std::numeric_limits<qint32>::max();
    if (!leer_entero(ud) || qAbs(ud) > kMax || qAbs(ud * a->cantidad) > kMax) {
        aviso("CantidadNoValida");
        return false;
    }
    // Only the last line is edited; earlier lines stay as they were sold.
    elementoc &l = m_lineas.last();
    l.codigo_pack = a->codigo;
    l.descripcion_pack = a->descripcion;
    l.unidades = int(ud);
    l.copias_total = int(ud * a->cantidad);
    Editsaldores->setText(QString::number(SumaCreditoCopias()));
    return true;
}

void Tfrmmovcueimpresiones_a::mostrar_linea()
{
    const ArticuloRecarga *a = elegido();
    if (!a)
        return;
    qint64 ud = 0;
    const bool entero = leer_entero(ud);
    // A quantity that is not a positive whole number previews one pack's copies; for example, a
    // 100-copy pack shows 100 while the quantity is blank.
    resultado->setText(QString::number(entero && ud > 0 ? ud * a->cantidad : a->cantidad));
    // A pack of no copies leaves the line untouched and shows a zero balance.
    if (a->cantidad > 0)
        agregar_linea_copias();
    else
        Editsaldores->setText(QStringLiteral("0"));
}

void Tfrmmovcueimpresiones_a::btnAceptarClick()
{
    if (!agregar_linea_copias()) {
        cantidad->setFocus();
        return;
    }
    if (al_cambiar_saldo)
        al_cambiar_saldo(QString::number(SumaCreditoCopias()));
    accept();
}

void Tfrmmovcueimpresiones_a::quitar_linea()
{
    if (!m_lineas.isEmpty())
        m_lineas.removeLast();
}
