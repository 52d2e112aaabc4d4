// The main window's action bars, popup menu and the supervision actions' handlers.
#include "UMain.h"

#include "AccionesPuesto.h"
#include "AsistenteAcciones.h"
#include "ConsolaSala.h"
#include "MessageBox.h"
#include "PanelAcciones.h"
#include "Paths.h"
#include "RejillaSupervision.h"
#include "Sala.h"
#include "TablasAcciones.h"
#include "Uclient.h"
#include "Uclient2.h"
#include "Umdatos.h"
#include "VisibilidadAcciones.h"
#include "VistaContenido.h"

#include <QMenu>
#include <QMetaMethod>
#include <QProcess>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QString L(const char *s)
{
    return QString::fromLatin1(s);
}

using Accion = TAccionesPuesto::Accion;

} // namespace

// A handler name is accepted only when it appears in one of the supervision tables' items and is
// not one of the pending names below. The table list is built once, on the first call, and kept in
// a function-local static.
bool TFrmMain::existe_manejador(const QString &manejador) const
{
    static const QStringList supervision = [] {
        QStringList l;
        for (const BarraAccion &b : TablasAcciones::supervision().barras) {
            for (const ItemAccion &i : b.items)
                l << i.manejador;
        }
        return l;
    }();
    // Chat, volume, swap and wake-on-LAN need windows that arrive with their own work.
    static const QStringList pendientes = {L("IniciarConversacionClick"), L("VolumenAudioClick"),
                                           L("IntercambiarPuestosClick"), L("EncenderEquipoClick"),
                                           L("EncenderEquiposClick")};
    return supervision.contains(manejador) && !pendientes.contains(manejador);
}

// Runs a supervision handler by name. It first checks the name against existe_manejador, then
// looks up a no-argument method of that name in this window's meta-object and calls it
// synchronously. It returns false, and does nothing, when the name is not accepted or no method of
// that name is registered with the meta-object system.
bool TFrmMain::ejecutar(const QString &manejador)
{
    if (!existe_manejador(manejador))
        return false;
    // The lookup key is the name followed by "()". For example, "AbrirPuestoClick" becomes
    // "AbrirPuestoClick()", so only a method that takes no arguments can match.
    const QByteArray firma = manejador.toLatin1() + "()";
    const int indice = metaObject()->indexOfMethod(firma.constData());
    if (indice < 0)
        return false;
    metaObject()->method(indice).invoke(this, Qt::DirectConnection);
    return true;
}

// Fills the action panel from one action set. The panel receives callbacks for the text of a key,
// the icon (always an empty icon here), running a handler by name and checking whether a handler
// exists, plus the popup menu.
void TFrmMain::construir(const ConjuntoAcciones &conjunto)
{
    JvAcciones->construir(
        conjunto, [this](const QString &clave) { return traductor.text(clave); },
        [](int) { return QIcon(); }, [this](const QString &m) { ejecutar(m); },
        [this](const QString &m) { return existe_manejador(m); }, JvContenidoPopupMenu);
}

void TFrmMain::acciones_supervision()
{
    construir(TablasAcciones::supervision());
}

void TFrmMain::acciones_puestos()
{
    construir(TablasAcciones::puestos());
}

void TFrmMain::acciones_movimientos()
{
    construir(TablasAcciones::movimientos());
    // Every set except supervision and stations sets the panel's tag to 1 before asking it to lay
    // itself out again.
    JvAcciones->tag = 1;
    JvAcciones->JvAccionesResize();
}

void TFrmMain::acciones_informes()
{
    construir(TablasAcciones::informes());
    JvAcciones->tag = 1;
    JvAcciones->JvAccionesResize();
}

void TFrmMain::acciones_parametros()
{
    // Hides the detail panel before building; the parameters view reuses the reports' action set.
    mostrar_detalle(0);
    construir(TablasAcciones::informes());
    JvAcciones->tag = 1;
    JvAcciones->JvAccionesResize();
}

void TFrmMain::acciones_operadores()
{
    construir(TablasAcciones::operadores());
    JvAcciones->tag = 1;
    JvAcciones->JvAccionesResize();
}

void TFrmMain::acciones_cuentas()
{
    construir(TablasAcciones::cuentas());
    JvAcciones->tag = 1;
    JvAcciones->JvAccionesResize();
}

// Turns the grid's marked rows, which count from 1, into station indices through mapa_filas,
// skipping rows outside 1..size. For example, with mapa_filas = {7, 3} and marked rows {2, 5}, the
// result is {3}. It returns an empty list when there is no grid.
QList<int> TFrmMain::indices_seleccionados() const
{
    QList<int> indices;
    if (!rejilla)
        return indices;
    for (int fila : rejilla->filas_marcadas_actuales()) {
        if (fila >= 1 && fila <= rejilla->mapa_filas.size())
            indices << rejilla->mapa_filas.at(fila - 1);
    }
    return indices;
}

void TFrmMain::actualizar_acciones_supervision()
{
    // This does nothing unless the panel currently shows the supervision set and the station side
    // exists.
    if (JvAcciones->conjunto() != &TablasAcciones::supervision() || !m_consola)
        return;
    QSet<QString> visibles;
    const QList<int> indices = indices_seleccionados();
    {
        // The station list stays locked only while the selected stations are read and the visible
        // keys are worked out. The pointers gathered in sel are not used after the lock is
        // released.
        auto bloqueo = m_consola->sala().lista_puestos.bloquear();
        QList<const TTareaCliente *> sel;
        for (int i : indices) {
            if (const TTareaCliente *p = bloqueo.puestos().value(i))
                sel << p;
        }
        const bool filas = rejilla && !rejilla->mapa_filas.isEmpty();
        visibles = acciones_supervision_visibles(sel, filas);
    }
    const ConjuntoAcciones &c = TablasAcciones::supervision();
    // Each item of each bar is shown only when its key is in the visible set.
    for (qsizetype b = 0; b < c.barras.size(); ++b) {
        for (const ItemAccion &i : c.barras.at(b).items)
            JvAcciones->setItemVisible(int(b), i.clave, visibles.contains(i.clave));
    }
    // Detail 5 describes a single station; detail 4 is the summary, used for zero or several
    // selected stations.
    mostrar_detalle(indices.size() == 1 ? 5 : 4);
    JvAcciones->ajustar_botones_plegado();
    JvAcciones->tag = 1;
    JvAcciones->JvAccionesResize();
}

void TFrmMain::estado_acciones_equipos()
{
    // Modify, erase and wake-on-LAN on bar 0 are shown only when the list has rows. On bar 1,
    // modify and erase also need the current tree node to be a group, that is, a node with a
    // parent.
    const bool listados = JvContenidoListView->count() > 0;
    QTreeWidgetItem *nodo = arboles[0]->currentItem();
    const bool grupo = nodo && nodo->parent();
    for (const char *k : {"mod", "erase", "HabWOL"})
        JvAcciones->setItemVisible(0, L(k), listados);
    JvAcciones->setItemVisible(0, L("add"), true);
    JvAcciones->setItemVisible(1, L("add"), true);
    JvAcciones->setItemVisible(1, L("mod"), grupo);
    JvAcciones->setItemVisible(1, L("erase"), grupo);
    JvAcciones->setItemVisible(1, L("HabWOL"), listados);
    JvAcciones->ajustar_botones_plegado();
    JvAcciones->tag = 1;
    JvAcciones->JvAccionesResize();
}

void TFrmMain::estado_acciones_lista()
{
    JvAcciones->setItemVisible(0, L("abrir"), JvContenidoListView->seleccionado() >= 0);
    JvAcciones->ajustar_botones_plegado();
    JvAcciones->tag = 1;
    JvAcciones->JvAccionesResize();
}

// Opens the action wizard for the selected stations. It returns Rejected without opening anything
// when there is no station side or data, or when a right is given (0 or more) and the operator
// lacks it; -1 skips the check. The stations are collected before the mode is set. When none are
// collected, error 5 is shown, but the dialog still runs. Accepting it refreshes which supervision
// actions are visible.
int TFrmMain::asistente(int accion, int derecho)
{
    if (!m_consola || !m_datos)
        return QDialog::Rejected;
    if (derecho >= 0 && !comprobar_permiso_accion(derecho))
        return QDialog::Rejected;
    TFrmOpen ventana(m_consola->acciones(), [this](int op) { return comprobar_permiso_accion(op); },
                     TOpcionesApertura::leer(*m_datos), this);
    m_consola->acciones().recoger(static_cast<Accion>(accion), indices_seleccionados());
    ventana.setModo(static_cast<Accion>(accion));
    if (m_consola->acciones().puestos_accion.isEmpty())
        ventana.mostrar_error(5);
    const int resultado = ventana.exec();
    if (resultado == QDialog::Accepted)
        actualizar_acciones_supervision();
    return resultado;
}

// The second argument is the right checked before the wizard opens; -1 means no check.
void TFrmMain::AbrirPuestoClick() { asistente(int(Accion::Abrir), -1); }
void TFrmMain::CerrarPuestoClick() { asistente(int(Accion::Cerrar), -1); }
void TFrmMain::IncrementarTiempoClick() { asistente(int(Accion::IncrementarTiempo), -1); }
void TFrmMain::DetenerContadorClick() { asistente(int(Accion::Detener), 5); }
void TFrmMain::ReanudarContadorClick() { asistente(int(Accion::Reanudar), -1); }
void TFrmMain::AbrirAdministradorClick() { asistente(int(Accion::AbrirAdministrador), 4); }
void TFrmMain::CerrarAdministradorClick() { asistente(int(Accion::CerrarAdministrador), -1); }
void TFrmMain::ApagarEquipoClick() { asistente(int(Accion::Apagar), -1); }
void TFrmMain::DesactivarPuestoClick() { asistente(int(Accion::Desactivar), 8); }
void TFrmMain::ActivarPuestoClick() { asistente(int(Accion::Activar), 9); }

// Needs right 7 and a Yes answer. The whole room is shut down when the supervision root, or no
// node, is current. When a group is current, its name is looked up from the id stored on the node
// and only that group is shut down.
void TFrmMain::ApagarEquiposClick()
{
    if (!m_consola || !comprobar_permiso_accion(7))
        return;
    if (MessageBox::show(this, traductor.text(L("Atencion")), traductor.text(L("ApagarTodos")),
                         MessageBox::Icon::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    QTreeWidgetItem *nodo = nodo_supervision();
    m_consola->acciones().apagar_sala(nodo && nodo->parent() ? nombre_grupo(nodo->data(0, Qt::UserRole).toInt()) : QString());
}

// Needs right 6 and acts only on the first selected station. Its address and number are copied
// under the lock, and the command is sent after the lock is released. Mode 3 also starts the
// external viewer program with the address and number as its two arguments.
void TFrmMain::iniciar_visor(int modo)
{
    if (!m_consola || !comprobar_permiso_accion(6))
        return;
    const QList<int> indices = indices_seleccionados();
    if (indices.isEmpty())
        return;
    QString direccion;
    qint32 numero = 0;
    {
        auto bloqueo = m_consola->sala().lista_puestos.bloquear();
        const TTareaCliente *p = bloqueo.puestos().value(indices.first());
        if (!p)
            return;
        direccion = p->direccion;
        numero = p->num_puesto;
    }
    m_consola->acciones().visor(numero, modo);
    // The viewer gets exactly two words; no shell sees them.
    if (modo == 3)
        QProcess::startDetached(Paths::resolveIn(Paths::programFolder(), L("Ocularo")),
                                {direccion, QString::number(numero)});
    actualizar_acciones_supervision();
}

// The four handlers pass modes 0 to 3 to the same routine.
void TFrmMain::IniciarVisorClick() { iniciar_visor(0); }
void TFrmMain::IniciarSilencioClick() { iniciar_visor(1); }
void TFrmMain::FinalizarVisorClick() { iniciar_visor(2); }
void TFrmMain::ConectarVisorClick() { iniciar_visor(3); }
