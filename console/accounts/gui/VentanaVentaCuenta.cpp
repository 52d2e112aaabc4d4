/*
 * Adds to the top-up window the buttons of a sale on an existing account, with F1, F2, F3 and Esc
 * as their keys. cargar reads the account's login, name and time or copies balance into the
 * fields. btnnuevo opens the choice and quantity through entrando, and btncancelar closes them
 * again. terminar_venta serves a subclass's closing step: it shows either the refusal or the new
 * balance and passes that balance on through al_cambiar_saldo.
 */
#include "VentanaVentaCuenta.h"

#include "ConsultasCuenta.h"
#include "MessageBox.h"
#include "Umdatos.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

TVentanaVentaCuenta::TVentanaVentaCuenta(const QString &nombre, Tipo tipo, TDatos &datos, TCuentas &cuentas,
                                         TUsosCuenta *sala, QWidget *parent, const char *nombre_cantidad)
    : TVentanaRecarga(nombre, tipo, datos, parent, "DBLookCombo", nombre_cantidad), m_cuentas(cuentas), m_sala(sala)
{
    btnnuevo = boton("btnnuevo");
    btncerrar = boton("btncerrar");
    btncancelar = boton("btncancelar");
    BtnSalir = boton("BtnSalir");
    connect(btnnuevo, &QPushButton::clicked, this, &TVentanaVentaCuenta::btnnuevoClick);
    connect(btncerrar, &QPushButton::clicked, this, &TVentanaVentaCuenta::btncerrarClick);
    connect(btncancelar, &QPushButton::clicked, this, &TVentanaVentaCuenta::btncancelarClick);
    connect(BtnSalir, &QPushButton::clicked, this, &TVentanaVentaCuenta::BtnSalirClick);
    aplicar_textos();
    // The window starts idle, with only "new" and "exit" usable.
    entrando(false);
}

bool TVentanaVentaCuenta::cargar(const QString &login)
{
    const auto credito = m_tipo == Tipo::Tiempo ? ConsultasCuenta::Credito::Tiempo : ConsultasCuenta::Credito::Copias;
    ConsultasCuenta::Saldo fila;
    // When the account cannot be read, no field changes and the caller gets false.
    if (!ConsultasCuenta::saldo(m_datos.db(), login, credito, &fila))
        return false;
    m_login = fila.login;
    Editcuenta->setText(m_login);
    Editde->setText(fila.nombre);
    saldo_ventana = fila.saldo;
    Editsaldo->setText(texto_saldo(saldo_ventana));
    // Result fields left from an earlier account or sale are cleared.
    resultado->clear();
    Editsaldores->clear();
    return true;
}

void TVentanaVentaCuenta::entrando(bool si)
{
    // The two states are exclusive: "new" and "exit" work only when idle; "close", "cancel", the
    // choice and the quantity work only while a sale is entered.
    btnnuevo->setEnabled(!si);
    BtnSalir->setEnabled(!si);
    btncerrar->setEnabled(si);
    btncancelar->setEnabled(si);
    combo->setEnabled(si);
    cantidad->setEnabled(si);
}

void TVentanaVentaCuenta::showEvent(QShowEvent *event)
{
    TVentanaRecarga::showEvent(event);
    // Focus goes to "new" each time the window is shown, so Space starts a sale right away.
    btnnuevo->setFocus();
}

void TVentanaVentaCuenta::keyPressEvent(QKeyEvent *event)
{
    QPushButton *b = nullptr;
    switch (event->key()) {
    case Qt::Key_Escape: b = BtnSalir; break;
    case Qt::Key_F1: b = btnnuevo; break;
    case Qt::Key_F2: b = btncerrar; break;
    case Qt::Key_F3: b = btncancelar; break;
    default: TVentanaRecarga::keyPressEvent(event); return;
    }
    // A key whose button is disabled does nothing and is not passed on; F2 while idle is an
    // example.
    if (b->isEnabled())
        b->click();
}

void TVentanaVentaCuenta::btnnuevoClick()
{
    entrando(true);
    // A copies sale restarts at 0, while a time sale keeps the quantity text as it was.
    poner_cantidad_inicial();
    combo->setFocus();
}

void TVentanaVentaCuenta::intro_eleccion()
{
    btncerrar->setFocus();
}

void TVentanaVentaCuenta::intro_cantidad()
{
    btncerrar->setFocus();
}

const ArticuloRecarga *TVentanaVentaCuenta::articulo_de_venta()
{
    const ArticuloRecarga *a = elegido();
    if (!a) {
        aviso("NoDescripcion");
        combo->setFocus();
    }
    return a;
}

bool TVentanaVentaCuenta::terminar_venta(const VentaCredito::Resultado &r, const QString &error)
{
    // Any refusal shows the given error and leaves the balance fields as they were.
    if (r.rechazo != VentaCredito::Rechazo::Ninguno) {
        MessageBox::show(this, t("Atencion"), error, MessageBox::Icon::Error);
        return false;
    }
    Editsaldo->setText(texto_saldo(r.despues));
    if (al_cambiar_saldo)
        al_cambiar_saldo(Editsaldo->text());
    Editsaldores->clear();
    btnnuevo->setFocus();
    return true;
}

void TVentanaVentaCuenta::btncancelarClick()
{
    entrando(false);
    // Cancel returns to the idle state first, so if the same window is shown again it starts idle.
    reject();
}
