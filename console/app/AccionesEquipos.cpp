/*
 * Carries out the Equipos page's actions on the station list, the navigation pane's group tree and
 * the action panel. registrar adds each action to the registry under its name, and wires the
 * tree's double click and the page change. The owned TAdministracionPuestos makes the stored
 * changes. This class checks rights, confirms with message boxes, opens the editors and refreshes
 * the list or tree afterwards. Every action ends by giving the focus back: to the list for
 * stations, to the tree for groups.
 */
#include "AccionesEquipos.h"
#include "Latin1.h"
#include "NodosArbol.h"

#include "AccionesPuesto.h"
#include "AdministracionPuestos.h"
#include "ConsolaSala.h"
#include "ConsultasPuestos.h"
#include "Contenido.h"
#include "Database.h"
#include "LanguageFile.h"
#include "MessageBox.h"
#include "Navegacion.h"
#include "PanelAcciones.h"
#include "RegistroAcciones.h"
#include "RejillaSupervision.h"
#include "UFrmNGrupo.h"
#include "UFrmWol.h"
#include "Umdatos.h"
#include "Unpuestos.h"
#include "VistaContenido.h"
#include "VistaSupervision.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

// A node's Grupos.ID, as the navigation pane stores it.
using namespace NodosArbol;

} // namespace

TAccionesEquipos::TAccionesEquipos(Entorno entorno, QObject *parent)
    : QObject(parent), m_e(std::move(entorno)),
      m_admin(std::make_unique<TAdministracionPuestos>(*m_e.consola, *m_e.datos))
{
}

// Defined here, where TAdministracionPuestos is complete, so the unique_ptr can delete it.
TAccionesEquipos::~TAccionesEquipos() = default;

void TAccionesEquipos::registrar(TRegistroAcciones &registro)
{
    // The table pairs each registry name with a member function, and each entry becomes a closure
    // that calls it on this.
    const struct {
        const char *nombre;
        void (TAccionesEquipos::*accion)();
    } acciones[] = {
        {"nuevo_puesto", &TAccionesEquipos::nuevo_puesto},
        {"modificar_puesto", &TAccionesEquipos::modificar_puesto},
        {"eliminar_puesto", &TAccionesEquipos::eliminar_puesto},
        {"mostrar_por_ip", &TAccionesEquipos::mostrar_por_ip},
        {"mostrar_por_host", &TAccionesEquipos::mostrar_por_host},
        {"configurar_wol_puesto", &TAccionesEquipos::configurar_wol_puesto},
        {"configurar_wol_todos", &TAccionesEquipos::configurar_wol_todos},
        {"nuevo_grupo", &TAccionesEquipos::nuevo_grupo},
        {"modificar_grupo", &TAccionesEquipos::modificar_grupo},
        {"eliminar_grupo", &TAccionesEquipos::eliminar_grupo},
    };
    for (const auto &a : acciones) {
        // The member pointer is copied into the lambda because a refers to the local table, which
        // no longer exists when the action runs.
        const auto accion = a.accion;
        registro.registrar(L(a.nombre), [this, accion] { (this->*accion)(); });
    }
    connect(arbol(), &QTreeWidget::itemDoubleClicked, this, &TAccionesEquipos::JvNavegacionTreeView0DblClick);
    // The bars are built again on each visit of the page; the mode items follow the list
    // once they are.
    connect(
        m_e.navegacion, &QToolBox::currentChanged, this,
        [this](int pagina) {
            if (pagina == int(Pagina::Equipos))
                ajustar_modo();
        },
        Qt::QueuedConnection);
}

QTreeWidget *TAccionesEquipos::arbol() const
{
    return m_e.navegacion->arbol(Pagina::Equipos);
}

QString TAccionesEquipos::t(const char *clave) const
{
    return m_e.traductor->text(L(clave));
}

void TAccionesEquipos::foco_lista()
{
    m_e.contenido->lista()->vistaActiva()->setFocus();
}

void TAccionesEquipos::foco_arbol()
{
    arbol()->setFocus();
}

void TAccionesEquipos::aviso(const char *clave, const char *caption)
{
    MessageBox::show(m_e.ventana, t(caption), t(clave), MessageBox::Icon::Warning);
}

bool TAccionesEquipos::pregunta(const char *clave, const QString &valor)
{
    // No is the default button, so Enter alone declines; valor fills the message's first
    // placeholder.
    return MessageBox::show(m_e.ventana, t("Atencion"), t(clave).arg(valor), MessageBox::Icon::Warning,
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TAccionesEquipos::error(const QString &texto)
{
    MessageBox::show(m_e.ventana, t("Atencion"), texto, MessageBox::Icon::Error);
}

qint32 TAccionesEquipos::puesto_seleccionado()
{
    const TVistaContenido *lista = m_e.contenido->lista();
    const int sel = lista->seleccionado();
    // 0 means nothing is selected; callers go on only when the number is greater than 0.
    if (sel < 0) {
        aviso("selectPuesto", "atencion");
        return 0;
    }
    return lista->dato(sel).toInt();
}

bool TAccionesEquipos::modo_host() const
{
    return m_e.contenido->lista()->modo() == ModoContenido::PuestosHost;
}

void TAccionesEquipos::refrescar_lista(qint32 npuesto)
{
    m_e.navegacion->JvNavegacionTreeView0Change();
    ajustar_modo();
    // With npuesto 0 the list is only refilled and the mode items set. Otherwise the first item
    // holding that number is selected and scrolled into view; if no item holds it, nothing more is
    // done.
    if (npuesto == 0)
        return;
    TVistaContenido *lista = m_e.contenido->lista();
    for (int i = 0; i < lista->count(); ++i) {
        if (lista->dato(i).toInt() == npuesto) {
            lista->seleccionar(i);
            if (auto *v = qobject_cast<QAbstractItemView *>(lista->vistaActiva()))
                v->scrollTo(v->currentIndex());
            return;
        }
    }
}

void TAccionesEquipos::nuevo_puesto()
{
    if (!m_e.permiso_puestos()) {
        foco_lista();
        return;
    }
    TFrmnpuestos editor(*m_e.consola, *m_e.datos, true, modo_host(), m_e.ventana);
    // The editor opens with the number m_admin proposes for a new station.
    editor.Spin_npuesto->setValue(m_admin->nuevo_numero());
    const QTreeWidgetItem *nodo = arbol()->currentItem();
    // When the current tree node is a group, its name is looked up in the editor's group combo.
    // findText gives -1 when the name is absent, and both -1 and 0 fall back to the first entry.
    const int g = es_grupo(nodo) ? editor.cmb_grupo->findText(nodo->text(0)) : 0;
    editor.cmb_grupo->setCurrentIndex(g > 0 ? g : 0);
    editor.Spin_npuesto->setFocus();
    // After OK, the list is refilled and the station with the number left in the editor is
    // selected.
    if (editor.exec() == QDialog::Accepted)
        refrescar_lista(editor.Spin_npuesto->value());
    foco_lista();
}

bool TAccionesEquipos::hay_puestos_editables()
{
    if (m_e.permiso_puestos() && ConsultasPuestos::hay_puestos(*m_e.datos))
        return true;
    foco_lista();
    return false;
}

void TAccionesEquipos::modificar_puesto()
{
    if (!hay_puestos_editables())
        return;
    const qint32 n = puesto_seleccionado();
    if (n > 0) {
        TAccionesPuesto &acciones = m_e.consola->acciones();
        // Two checks come before the editor opens, each with its own warning: puesto_libre first,
        // then puesto_libre_guardado.
        if (!acciones.puesto_libre(n)) {
            aviso("Modificar", "Atencion");
        } else if (!acciones.puesto_libre_guardado(n)) {
            aviso("Modificar1", "Atencion");
        } else {
            TFrmnpuestos editor(*m_e.consola, *m_e.datos, false, modo_host(), m_e.ventana);
            editor.cargar(n);
            if (editor.exec() == QDialog::Accepted)
                refrescar_lista(n);
        }
    }
    foco_lista();
}

void TAccionesEquipos::eliminar_puesto()
{
    if (!hay_puestos_editables())
        return;
    const qint32 n = puesto_seleccionado();
    if (n > 0) {
        // Any reason from motivo_no_eliminar blocks the deletion before the operator is asked.
        if (!m_admin->motivo_no_eliminar(n).isEmpty()) {
            aviso("Eliminar", "Atencion");
        } else if (pregunta("EliminarPuesto", QString::number(n))) {
            QString e;
            const auto hecho = m_admin->eliminar_puesto(n, &e);
            // EnUso gets the same warning as the early check and leaves the list and the grid
            // marks as they are.
            if (hecho == TAdministracionPuestos::Eliminacion::EnUso) {
                aviso("Eliminar", "Atencion");
            } else {
                // A failure still clears the marks and refills the list once its error has been
                // shown.
                if (hecho == TAdministracionPuestos::Eliminacion::Fallo)
                    error(e);
                // Rows moved up: no node keeps a selection.
                for (TFilas_seleccionadas &s : m_e.supervision->rejilla().selecciones)
                    s.filas_marcadas.fill(0);
                refrescar_lista();
            }
        }
    }
    foco_lista();
}

void TAccionesEquipos::mostrar_por_ip()
{
    if (m_e.permiso_puestos())
        poner_modo(false);
    foco_lista();
}

void TAccionesEquipos::mostrar_por_host()
{
    if (m_e.permiso_puestos())
        poner_modo(true);
    foco_lista();
}

void TAccionesEquipos::poner_modo(bool host)
{
    QString e;
    if (!m_admin->poner_modo_host(host, &e)) {
        error(e);
        return;
    }
    // The list takes the mode's tag and columns from the stored choice.
    m_e.contenido->lista()->setUpdatesEnabled(false);
    refrescar_lista();
    m_e.contenido->lista()->setUpdatesEnabled(true);
    // Loaded stations keep their identity until the next start.
    m_e.contenido->mostrar_detalle(TipoDetalle::Reiniciar);
}

void TAccionesEquipos::ajustar_modo()
{
    const ModoContenido modo = m_e.contenido->lista()->modo();
    // Only the station list's two modes are handled; any other content leaves the panel untouched.
    if (modo != ModoContenido::PuestosIP && modo != ModoContenido::PuestosHost)
        return;
    const bool host = modo == ModoContenido::PuestosHost;
    // In host mode "ordIP" is enabled and "ordHost" disabled, and the reverse holds in IP mode.
    m_e.panel->setItemHabilitado(2, L("ordIP"), host);
    m_e.panel->setItemHabilitado(2, L("ordHost"), !host);
    m_e.panel->setEntradaHabilitada(L("ordIP"), host);
    m_e.panel->setEntradaHabilitada(L("ordHost"), !host);
}

void TAccionesEquipos::alinear_modo_host()
{
    const bool host = modo_host();
    // The stored option counts as host when it is non-zero. It is written only when it differs
    // from the list's mode, and a failed write is reported but does not stop the set-up.
    if ((m_e.datos->opcion(L("Host")).toInt() != 0) != host) {
        QString e;
        if (!m_admin->poner_modo_host(host, &e))
            error(e);
    }
}

void TAccionesEquipos::configurar_wol_puesto()
{
    configurar_wol(false);
}

void TAccionesEquipos::configurar_wol_todos()
{
    configurar_wol(true);
}

void TAccionesEquipos::configurar_wol(bool todos)
{
    if (!hay_puestos_editables())
        return;
    alinear_modo_host();
    TVistaContenido *lista = m_e.contenido->lista();
    TFrmWol wol(*m_e.datos, m_e.ventana);
    // Every wake-on-LAN set-up started from here runs in discovery mode.
    wol.modo = TTrabajoWol::Modo::Descubrir;
    if (todos) {
        // For all stations, the numbers come from the list as it is shown, in its order.
        for (int i = 0; i < lista->count(); ++i)
            wol.numeros << lista->dato(i).toInt();
        wol.lbl_all->show();
    } else {
        const int sel = lista->seleccionado();
        const qint32 n = sel < 0 ? 0 : lista->dato(sel).toInt();
        // A single set-up needs a selected station that still exists in the data; otherwise it
        // ends with no message.
        if (n == 0 || !ConsultasPuestos::existe_puesto(*m_e.datos, n)) {
            foco_lista();
            return;
        }
        wol.registro = n;
        wol.lbl_one->show();
    }
    wol.exec();
    foco_lista();
}

void TAccionesEquipos::nuevo_grupo()
{
    if (!m_e.permiso_grupos()) {
        foco_arbol();
        return;
    }
    TFrmNGrupo dialogo(*m_admin, t("NuevoGrupo"), m_e.ventana);
    if (dialogo.exec() == QDialog::Accepted) {
        QString e;
        // nuevo_grupo returns 0 on failure, with the reason in e.
        if (m_admin->nuevo_grupo(dialogo.EditNombre->text(), &e) == 0) {
            error(e);
        } else {
            m_e.navegacion->recargar_grupos_equipos();
            // After the tree is rebuilt, the root's last child becomes the current node, if the
            // root has any children.
            QTreeWidgetItem *raiz = arbol()->topLevelItem(0);
            if (raiz && raiz->childCount() > 0)
                arbol()->setCurrentItem(raiz->child(raiz->childCount() - 1));
        }
    }
    foco_arbol();
}

QTreeWidgetItem *TAccionesEquipos::grupo_seleccionado(qint64 *id, QString *nombre)
{
    if (!m_e.permiso_grupos() || !ConsultasPuestos::hay_grupos(*m_e.datos))
        return nullptr;
    QTreeWidgetItem *nodo = arbol()->currentItem();
    if (!es_grupo(nodo)) {
        aviso("selectgrupo", "atencion");
        return nullptr;
    }
    *id = nodo->data(0, kId).toLongLong();
    *nombre = ConsultasPuestos::nombre_grupo(*m_e.datos, *id);
    return nodo;
}

void TAccionesEquipos::modificar_grupo()
{
    qint64 id = 0;
    QString anterior;
    QTreeWidgetItem *nodo = grupo_seleccionado(&id, &anterior);
    if (!nodo) {
        foco_arbol();
        return;
    }
    // The row index, not the item, is kept so the group's row can be selected again after the tree
    // is rebuilt.
    const int posicion = nodo->parent()->indexOfChild(nodo);
    TFrmNGrupo dialogo(*m_admin, t("ModificarGrupo"), m_e.ventana);
    dialogo.id_grupo = id;
    dialogo.nombre_anterior = anterior;
    dialogo.EditNombre->setText(anterior);
    if (dialogo.exec() == QDialog::Accepted) {
        QString e;
        // The tree is reloaded even when the rename fails.
        if (!m_admin->renombrar_grupo(id, anterior, dialogo.EditNombre->text(), &e))
            error(e);
        m_e.navegacion->recargar_grupos_equipos();
        QTreeWidgetItem *raiz = arbol()->topLevelItem(0);
        // The old row is selected only if it is still within the root's children.
        if (raiz && posicion < raiz->childCount())
            arbol()->setCurrentItem(raiz->child(posicion));
    }
    foco_arbol();
}

void TAccionesEquipos::eliminar_grupo()
{
    qint64 id = 0;
    QString nombre;
    // Nothing changes without a selected group and a Yes from the operator.
    if (grupo_seleccionado(&id, &nombre) && pregunta("BorrarGrupo", nombre)) {
        QString e;
        if (!m_admin->eliminar_grupo(id, &e))
            error(e);
        m_e.navegacion->recargar_grupos_equipos();
        // After the rebuild the root becomes current, and the list is refilled for it even if the
        // deletion failed.
        arbol()->setCurrentItem(arbol()->topLevelItem(0));
        m_e.navegacion->JvNavegacionTreeView0Change();
    }
    foco_arbol();
}

void TAccionesEquipos::JvNavegacionTreeView0DblClick(QTreeWidgetItem *nodo)
{
    // Any node that is not a group, such as the root, opens a new group; a null node does nothing.
    if (es_grupo(nodo))
        modificar_grupo();
    else if (nodo)
        nuevo_grupo();
}
