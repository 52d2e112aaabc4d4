/*
 * Builds the accounts part of the loaded console. The constructor puts an accounts grid into the
 * content area's accounts panel, hands the grid to the column keeper and routes the grid's context
 * menu to the shared popup. It then builds the accounts actions over that grid, with hooks taken
 * from the environment, and registers them along with the two personal-card actions. The content
 * area is told to refresh the actions each time the accounts view is shown, and finally the
 * accounts query is opened and the accounts are counted. The card actions give their dialog a
 * handle that reads and moves the grid's current account.
 */
#include "CuentasConsola.h"

#include "AccionesCuentas.h"
#include "Columnas.h"
#include "ConsolaSala.h"
#include "Contenido.h"
#include "CuentaActual.h"
#include "Derechos.h"
#include "RegistroAcciones.h"
#include "RejillaCuentas.h"
#include "Sala.h"
#include "UFrmVentaTar.h"
#include "Ufrmopciones.h"

#include <QLayout>
#include <QMenu>

// The main window is the QObject parent, so this object is destroyed with it. Every lambda below
// reads the moved-in environment through m_e.
TCuentasConsola::TCuentasConsola(Entorno entorno, TRegistroAcciones &registro)
    : QObject(entorno.ventana), m_e(std::move(entorno))
{
    // The accounts panel must already have a layout, since the grid is added to it without a
    // check.
    QWidget *panel = m_e.contenido->panel(TContenido::Panel::Cuentas);
    m_rejilla = new TRejillaCuentas(*m_e.traductor, *m_e.datos, panel);
    panel->layout()->addWidget(m_rejilla);
    TGridCuentas *grid = m_rejilla->JvContenidoDBGridCuentas();
    m_e.columnas->setGridCuentas(grid);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &p) {
        m_e.popup->popup(grid->viewport()->mapToGlobal(p));
    });
    TAccionesCuentas::Entorno e;
    e.ventana = m_e.ventana;
    e.datos = m_e.datos;
    e.cuentas = &m_e.consola->cuentas();
    e.sala = &m_e.consola->sala();
    e.traductor = m_e.traductor;
    e.permiso = m_e.permiso;
    // Each rights check builds a fresh TDerechos for the operator current at call time, so a
    // change of operator is seen without rebuilding the actions.
    e.derecho = [this](const QString &columna) {
        TDerechos derechos(*m_e.datos);
        derechos.setOperador(m_e.operador());
        return derechos.consultar(columna) == TDerechos::Resultado::Concedido;
    };
    e.estado = m_e.estado;
    e.imprimir_ticket_cuenta = [this](const QString &login, const QString &password, const QString &credito) {
        if (Tfrmopciones *opciones = m_e.opciones())
            opciones->imprimir_ticket_cuenta(login, password, credito, m_e.ventana);
    };
    m_acciones = new TAccionesCuentas(e, *m_rejilla, this);
    m_acciones->registrar(registro);
    registro.registrar(QStringLiteral("leer_tarjeta"), [this] { leer_tarjeta(); });
    registro.registrar(QStringLiteral("grabar_tarjeta"), [this] { grabar_tarjeta(); });
    m_e.contenido->setAlMostrarCuentas([this] { m_acciones->mostrar(); });
    // The accounts query is opened at loading.
    QString error;
    // A failed open is reported through the error hook, but construction goes on and the accounts
    // are still counted.
    if (!m_rejilla->abrir(&error))
        m_e.error(error);
    m_acciones->contar_cuentas();
}

TCuentaActual TCuentasConsola::cuenta_actual() const
{
    // The first callback reads the selected login. The second moves the grid to a login and
    // returns true only if the grid's current login then equals it.
    return {[this] { return m_rejilla->login_actual(); },
            [this](const QString &login) {
                m_rejilla->ir_a(login);
                return m_rejilla->login_actual() == login;
            }};
}

void TCuentasConsola::leer_tarjeta()
{
    // Each card action checks its own permission number before opening the dialog. The two actions
    // differ only in that number and in the write flag.
    if (m_e.permiso(7))
        abrir_tarjeta_personal(*m_e.datos, cuenta_actual(), false, m_e.ventana);
}

void TCuentasConsola::grabar_tarjeta()
{
    if (m_e.permiso(8))
        abrir_tarjeta_personal(*m_e.datos, cuenta_actual(), true, m_e.ventana);
}
