#include "Umovcuetiempo.h"

#include "DuracionTexto.h"
#include "MessageBox.h"
#include "SesionCuenta.h"
#include "Ucuentas.h"
#include "Umdatos.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

QString texto(qint64 segundos)
{
    return segundos_a_texto(qint32(qBound(qint64(INT32_MIN), qint64(segundos), qint64(INT32_MAX))));
}

} // namespace

Tfrmmovcuetiempo::Tfrmmovcuetiempo(TDatos &datos, TCuentas &cuentas, TSala *sala, QWidget *parent)
    : TVentanaRecarga(QStringLiteral("frmmovcuetiempo"), Tipo::Tiempo, datos, parent, "DBLookCombo", "DBEditcan"),
      m_cuentas(cuentas), m_sala(sala)
{
    btnnuevo = boton("btnnuevo");
    btncerrar = boton("btncerrar");
    btncancelar = boton("btncancelar");
    BtnSalir = boton("BtnSalir");
    connect(btnnuevo, &QPushButton::clicked, this, &Tfrmmovcuetiempo::btnnuevoClick);
    connect(btncerrar, &QPushButton::clicked, this, &Tfrmmovcuetiempo::btncerrarClick);
    connect(btncancelar, &QPushButton::clicked, this, &Tfrmmovcuetiempo::btncancelarClick);
    connect(BtnSalir, &QPushButton::clicked, this, &Tfrmmovcuetiempo::BtnSalirClick);
    aplicar_textos();
    entrando(false);
}

bool Tfrmmovcuetiempo::cargar(const QString &login)
{
    Statement q = m_datos.db().query(QStringLiteral("SELECT Login, Nombre, BonoTiempo FROM cuentas WHERE Login = ?"),
                                     {login});
    if (!q.next())
        return false;
    m_login = q.text(0);
    Editcuenta->setText(m_login);
    Editde->setText(q.text(1));
    saldo_ventana = q.intValue(2);
    Editsaldo->setText(texto(saldo_ventana));
    resultado->clear();
    Editsaldores->clear();
    udart = LineaVenta();
    return true;
}

void Tfrmmovcuetiempo::entrando(bool si)
{
    btnnuevo->setEnabled(!si);
    BtnSalir->setEnabled(!si);
    btncerrar->setEnabled(si);
    btncancelar->setEnabled(si);
    combo->setEnabled(si);
    cantidad->setEnabled(si);
}

void Tfrmmovcuetiempo::showEvent(QShowEvent *event)
{
    TVentanaRecarga::showEvent(event);
    btnnuevo->setFocus();
}

void Tfrmmovcuetiempo::keyPressEvent(QKeyEvent *event)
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

void Tfrmmovcuetiempo::btnnuevoClick()
{
    entrando(true);
    combo->setFocus();
}

void Tfrmmovcuetiempo::mostrar_linea()
{
    const ArticuloRecarga *a = elegido();
    double ud = 0;
    if (!a || !leer_decimal(ud))
        return;
    udart.UD = ud;
    udart.IMP = qint64(std::llround(ud * double(udart.PRE)));
    qint64 segundos = 0;
    if (!VentaCredito::segundos_linea(ud, a->cantidad, segundos)) {
        resultado->clear();
        Editsaldores->clear();
        return;
    }
    // The line shows whole minutes; the balance the seconds of the sale.
    resultado->setText(texto(qint64(std::trunc(ud * double(a->cantidad))) * 60));
    Editsaldores->setText(segundos + saldo_ventana > 0 ? texto(segundos + saldo_ventana) : QStringLiteral("00:00:00"));
}

void Tfrmmovcuetiempo::eleccion()
{
    const ArticuloRecarga *a = elegido();
    if (!a)
        return;
    cantidad->setText(QStringLiteral("1"));
    udart.ART = a->descripcion;
    udart.PRE = a->precio;
    mostrar_linea();
    btncerrar->setFocus();
}

void Tfrmmovcuetiempo::intro_eleccion()
{
    btncerrar->setFocus();
}

void Tfrmmovcuetiempo::salida_cantidad()
{
    double ud = 0;
    if (!cantidad->isEnabled() || leer_decimal(ud) || cantidad->text().trimmed().isEmpty()) {
        mostrar_linea();
        return;
    }
    resultado->clear();
    Editsaldores->clear();
}

void Tfrmmovcuetiempo::intro_cantidad()
{
    btncerrar->setFocus();
}

void Tfrmmovcuetiempo::btncerrarClick()
{
    const ArticuloRecarga *a = elegido();
    if (!a) {
        aviso("NoDescripcion");
        combo->setFocus();
        return;
    }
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
    if (r.rechazo == VentaCredito::Rechazo::Tope) {
        aviso("Bono");
        cantidad->setFocus();
        return;
    }
    entrando(false);
    if (r.rechazo != VentaCredito::Rechazo::Ninguno) {
        MessageBox::show(this, t("Atencion"), error, MessageBox::Icon::Error);
        return;
    }
    Editsaldo->setText(texto(r.despues));
    if (al_cambiar_saldo)
        al_cambiar_saldo(Editsaldo->text());
    Editsaldores->clear();
    saldo_ventana = r.despues;
    btnnuevo->setFocus();
}

void Tfrmmovcuetiempo::btncancelarClick()
{
    entrando(false);
    reject();
}

void Tfrmmovcuetiempo::BtnSalirClick()
{
    udart = LineaVenta();
    QString error;
    if (!VentaCredito::guardar_udart(m_datos, udart, &error))
        MessageBox::show(this, t("Atencion"), error, MessageBox::Icon::Error);
    resultado->clear();
    reject();
}
