/*
 * Fills the shared top-up window with "&Aceptar" and "&Cancelar" and ties the choice and the
 * quantity to the pending line. A new choice resets the quantity and shows the line, and leaving
 * the quantity shows it again. Esc, the close box and "&Cancelar" all pass through reject, which
 * takes the line away.
 */
#include "VentanaLineaNueva.h"

#include <QLineEdit>
#include <QPushButton>

TVentanaLineaNueva::TVentanaLineaNueva(const QString &nombre, Tipo tipo, TDatos &datos, QWidget *parent,
                                       const char *nombre_combo, const char *nombre_cantidad)
    : TVentanaRecarga(nombre, tipo, datos, parent, nombre_combo, nombre_cantidad)
{
    btnAceptar = boton("btnAceptar");
    BtnCancelar = boton("BtnCancelar");
    connect(btnAceptar, &QPushButton::clicked, this, &TVentanaLineaNueva::btnAceptarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TVentanaLineaNueva::BtnCancelarClick);
    aplicar_textos();
}

void TVentanaLineaNueva::eleccion()
{
    if (!elegido())
        return;
    // A fresh choice starts at one unit, so the line first shown is for a single voucher or pack.
    cantidad->setText(QStringLiteral("1"));
    mostrar_linea();
}

void TVentanaLineaNueva::salida_cantidad()
{
    mostrar_linea();
    if (salida_por_teclado())
        btnAceptar->setFocus();
}

void TVentanaLineaNueva::intro_cantidad()
{
    BtnCancelar->setFocus();
}

void TVentanaLineaNueva::BtnCancelarClick()
{
    reject();
}

void TVentanaLineaNueva::reject()
{
    // m_quitada makes the removal happen once, even if reject runs again.
    if (!m_quitada)
        quitar_linea();
    m_quitada = true;
    TVentanaRecarga::reject();
}
