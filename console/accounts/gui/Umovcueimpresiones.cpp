#include "Umovcueimpresiones.h"

#include "MessageBox.h"
#include "SesionCuenta.h"
#include "Ucuentas.h"
#include "Umdatos.h"
#include "VentaCredito.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

Tfrmmovcueimpresiones::Tfrmmovcueimpresiones(TDatos &datos, TCuentas &cuentas, TSala *sala, QWidget *parent)
    : TVentanaRecarga(QStringLiteral("frmmovcueimpresiones"), Tipo::Copias, datos, parent, "DBLookCombo", "EditCan"),
      m_cuentas(cuentas), m_sala(sala)
{
    btnnuevo = boton("btnnuevo");
    btncerrar = boton("btncerrar");
    btncancelar = boton("btncancelar");
    BtnSalir = boton("BtnSalir");
    connect(btnnuevo, &QPushButton::clicked, this, &Tfrmmovcueimpresiones::btnnuevoClick);
    connect(btncerrar, &QPushButton::clicked, this, &Tfrmmovcueimpresiones::btncerrarClick);
    connect(btncancelar, &QPushButton::clicked, this, &Tfrmmovcueimpresiones::btncancelarClick);
    connect(BtnSalir, &QPushButton::clicked, this, &Tfrmmovcueimpresiones::BtnSalirClick);
    aplicar_textos();
    entrando(false);
    cantidad->setText(QStringLiteral("0"));
}

bool Tfrmmovcueimpresiones::cargar(const QString &login)
{
    Statement q = m_datos.db().query(QStringLiteral("SELECT Login, Nombre, BonoCopias FROM cuentas WHERE Login = ?"),
                                     {login});
    if (!q.next())
        return false;
    m_login = q.text(0);
    Editcuenta->setText(m_login);
    Editde->setText(q.text(1));
    saldo_ventana = q.intValue(2);
    Editsaldo->setText(QString::number(saldo_ventana));
    resultado->clear();
    Editsaldores->clear();
    return true;
}

void Tfrmmovcueimpresiones::entrando(bool si)
{
    btnnuevo->setEnabled(!si);
    BtnSalir->setEnabled(!si);
    btncerrar->setEnabled(si);
    btncancelar->setEnabled(si);
    combo->setEnabled(si);
    cantidad->setEnabled(si);
}

void Tfrmmovcueimpresiones::showEvent(QShowEvent *event)
{
    TVentanaRecarga::showEvent(event);
    btnnuevo->setFocus();
}

void Tfrmmovcueimpresiones::keyPressEvent(QKeyEvent *event)
{
    QPushButton *b = nullptr;
    switch (event->key()) {
    case Qt::Key_Escape: b = BtnSalir; break;
    case Qt::Key_F1: b = btnnuevo; break;
    case Qt::Key_F2: b = btncerrar; break;
    case Qt::Key_F3: b = btncancelar; break;
    default: TVentanaRecarga::keyPressEvent(event); return;
    }
    if (b->isEnabled())
        b->click();
}

void Tfrmmovcueimpresiones::btnnuevoClick()
{
    entrando(true);
    cantidad->setText(QStringLiteral("0"));
    combo->setFocus();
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

void Tfrmmovcueimpresiones::intro_eleccion()
{
    btncerrar->setFocus();
}

void Tfrmmovcueimpresiones::salida_cantidad()
{
    if (cantidad->isEnabled())
        mostrar_linea();
}

void Tfrmmovcueimpresiones::intro_cantidad()
{
    btncerrar->setFocus();
}

void Tfrmmovcueimpresiones::btncerrarClick()
{
    const ArticuloRecarga *a = elegido();
    if (!a) {
        aviso("NoDescripcion");
        combo->setFocus();
        return;
    }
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
    if (r.rechazo != VentaCredito::Rechazo::Ninguno) {
        MessageBox::show(this, t("Atencion"), error, MessageBox::Icon::Error);
        return;
    }
    Editsaldo->setText(QString::number(r.despues));
    if (al_cambiar_saldo)
        al_cambiar_saldo(Editsaldo->text());
    Editsaldores->clear();
    btnnuevo->setFocus();
}

void Tfrmmovcueimpresiones::btncancelarClick()
{
    entrando(false);
    reject();
}

void Tfrmmovcueimpresiones::BtnSalirClick()
{
    resultado->clear();
    reject();
}
