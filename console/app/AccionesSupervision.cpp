/*
 * Supervision actions of the main window, registered by name. Ten of them run the action wizard
 * from a table that pairs each name with an action and the right it needs. The rest open dialogs
 * or act directly. Each handler checks its right through m_permiso and reads the selection as list
 * indices from the view. It copies the needed station fields while the station list is locked, and
 * releases the lock before any dialog or process starts. Accepted or successful actions refresh
 * the view's action state.
 */
#include "AccionesSupervision.h"
#include "Latin1.h"

#include "AccionesPuesto.h"
#include "AsistenteAcciones.h"
#include "ConsultasPuestos.h"
#include "LanguageFile.h"
#include "ListaPuestos.h"
#include "MessageBox.h"
#include "Paths.h"
#include "RegistroAcciones.h"
#include "Uclient.h"
#include "Uclient2.h"
#include "VistaSupervision.h"
#include "Database.h"
#include "RejillaSupervision.h"
#include "UFrmIntercPuestos.h"
#include "UFrmVol.h"
#include "UFrmWol.h"
#include "Umdatos.h"

#include <QLabel>
#include <QProcess>

namespace {

using Accion = TAccionesPuesto::Accion;

} // namespace

TAccionesSupervision::TAccionesSupervision(TAccionesPuesto &acciones, TListaPuestos &lista, TDatos &datos,
                                           TVistaSupervision &vista, const LanguageFile &traductor,
                                           Permiso permiso, Grupo grupo, QWidget *ventana)
    : QObject(ventana), m_acciones(acciones), m_lista(lista), m_datos(datos), m_vista(vista),
      m_traductor(traductor), m_permiso(std::move(permiso)), m_grupo(std::move(grupo)), m_ventana(ventana)
{
}

void TAccionesSupervision::registrar(TRegistroAcciones &registro)
{
    // SinDerecho means no right is checked before the wizard opens. The wizard still receives the
    // permission function for its own checks.
    const struct {
        const char *nombre;
        Accion accion;
        OperacionAccion derecho;
    } asistidas[] = {
        {"AbrirPuestoClick", Accion::Abrir, OperacionAccion::SinDerecho},
        {"CerrarPuestoClick", Accion::Cerrar, OperacionAccion::SinDerecho},
        {"IncrementarTiempoClick", Accion::IncrementarTiempo, OperacionAccion::SinDerecho},
        {"DetenerContadorClick", Accion::Detener, OperacionAccion::DetenerContador},
        {"ReanudarContadorClick", Accion::Reanudar, OperacionAccion::SinDerecho},
        {"AbrirAdministradorClick", Accion::AbrirAdministrador, OperacionAccion::Administrador},
        {"CerrarAdministradorClick", Accion::CerrarAdministrador, OperacionAccion::SinDerecho},
        {"ApagarEquipoClick", Accion::Apagar, OperacionAccion::SinDerecho},
        {"DesactivarPuestoClick", Accion::Desactivar, OperacionAccion::Desactivar},
        {"ActivarPuestoClick", Accion::Activar, OperacionAccion::Activar},
    };
    for (const auto &a : asistidas) {
        const Accion accion = a.accion;
        const OperacionAccion derecho = a.derecho;
        // The action and right are copied into the closure because the table is local and gone
        // once registrar returns.
        registro.registrar(L(a.nombre), [this, accion, derecho] { asistente(int(accion), derecho); });
    }
    registro.registrar(L("ApagarEquiposClick"), [this] { apagar_equipos(); });
    registro.registrar(L("IntercambiarPuestosClick"), [this] { intercambiar_puestos(); });
    registro.registrar(L("VolumenAudioClick"), [this] { volumen_audio(); });
    registro.registrar(L("EncenderEquipoClick"), [this] { encender(false); });
    registro.registrar(L("EncenderEquiposClick"), [this] { encender(true); });
    // The four viewer modes share one handler. Only mode 3 also starts the external viewer.
    registro.registrar(L("IniciarVisorClick"), [this] { iniciar_visor(0); });
    registro.registrar(L("IniciarSilencioClick"), [this] { iniciar_visor(1); });
    registro.registrar(L("FinalizarVisorClick"), [this] { iniciar_visor(2); });
    registro.registrar(L("ConectarVisorClick"), [this] { iniciar_visor(3); });
}

int TAccionesSupervision::asistente(int accion, OperacionAccion derecho)
{
    // A refused right returns the same value as a cancelled wizard, and no dialog is built.
    if (derecho != OperacionAccion::SinDerecho && !m_permiso(derecho))
        return QDialog::Rejected;
    TFrmOpen ventana(m_acciones, [this](int op) { return m_permiso(static_cast<OperacionAccion>(op)); },
                     TOpcionesApertura::leer(m_datos), m_ventana);
    // recoger fills puestos_accion from the selection before the mode is set. An empty collection
    // still opens the wizard, showing error 5.
    m_acciones.recoger(static_cast<Accion>(accion), m_vista.indices_seleccionados());
    ventana.setModo(static_cast<Accion>(accion));
    if (m_acciones.puestos_accion.isEmpty())
        ventana.mostrar_error(5);
    const int resultado = ventana.exec();
    if (resultado == QDialog::Accepted)
        m_vista.actualizar_acciones();
    return resultado;
}

void TAccionesSupervision::apagar_equipos()
{
    if (!m_permiso(OperacionAccion::ApagarTodos))
        return;
    // Only Yes proceeds, so closing the box counts as No.
    if (MessageBox::show(m_ventana, m_traductor.text(L("Atencion")), m_traductor.text(L("ApagarTodos")),
                         MessageBox::Icon::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The group name comes from the selected node; an empty name means every station.
    m_acciones.apagar_sala(m_grupo());
}

void TAccionesSupervision::iniciar_visor(int modo)
{
    if (!m_permiso(OperacionAccion::Visor))
        return;
    const QList<int> indices = m_vista.indices_seleccionados();
    if (indices.isEmpty())
        return;
    QString direccion;
    qint32 numero = 0;
    {
        // Only the first selected station is used. Its address and number are copied here so the
        // lock ends before the message and the process start.
        auto bloqueo = m_lista.bloquear();
        const TTareaCliente *p = bloqueo.puestos().value(indices.first());
        if (!p)
            return;
        direccion = p->direccion;
        numero = p->num_puesto;
    }
    m_acciones.visor(numero, modo);
    // The viewer gets exactly two words; no shell sees them.
    if (modo == 3)
        QProcess::startDetached(Paths::resolveIn(Paths::programFolder(), L("Ocularo")),
                                {direccion, QString::number(numero)});
    m_vista.actualizar_acciones();
}

qint32 TAccionesSupervision::primer_seleccionado(qint32 *volumen)
{
    const QList<int> indices = m_vista.indices_seleccionados();
    if (indices.isEmpty())
        return 0;
    // The lock is held until return. Station number 0 doubles as "none", which is why callers test
    // for 0.
    auto bloqueo = m_lista.bloquear();
    const TTareaCliente *p = bloqueo.puestos().value(indices.first());
    if (!p)
        return 0;
    if (volumen)
        *volumen = p->volumen_audio;
    return p->num_puesto;
}

void TAccionesSupervision::intercambiar_puestos()
{
    const qint32 origen = primer_seleccionado();
    if (origen == 0)
        return;
    QList<qint32> libres;
    // destinos_intercambio also fills libres, which the dialog receives alongside the
    // destinations.
    const QList<qint32> destinos = m_acciones.destinos_intercambio(origen, &libres);
    if (destinos.isEmpty()) {
        MessageBox::show(m_ventana, TFrmIntercPuestos::texto("Atencion"), TFrmIntercPuestos::texto("NoPuestos"),
                         MessageBox::Icon::Error);
        return;
    }
    TFrmIntercPuestos ventana(origen, destinos, m_ventana, libres);
    // The exchange runs only on acceptance, and the view refreshes only if the exchange reports
    // success.
    if (ventana.exec() == QDialog::Accepted && m_acciones.intercambiar_puestos(origen, ventana.destino()))
        m_vista.actualizar_acciones();
}

void TAccionesSupervision::volumen_audio()
{
    qint32 volumen = 0;
    const qint32 numero = primer_seleccionado(&volumen);
    if (numero == 0)
        return;
    TFrmVol ventana(m_acciones, numero, volumen, m_ventana);
    ventana.exec();
}

void TAccionesSupervision::encender(bool todos)
{
    TFrmWol ventana(m_datos, m_ventana);
    ventana.modo = TTrabajoWol::Modo::Despertar;
    ventana.todos = todos;
    if (todos) {
        const QString grupo = m_grupo();
        // With no group selected, ventana.grupo keeps the dialog's own value, and the wake covers
        // every station.
        if (!grupo.isEmpty())
            ventana.grupo = ConsultasPuestos::id_grupo(m_datos, grupo);
        ventana.lbl_wol->show();
    } else {
        // A single wake uses the station of the last plain click, not the first selected one.
        // Number 0 or a station missing from the database closes nothing and shows nothing.
        ventana.registro = puesto_ultimo_clic();
        if (ventana.registro == 0 ||
            !ConsultasPuestos::existe_puesto(m_datos, ventana.registro))
            return;
        ventana.lbl_wol_one->show();
    }
    ventana.exec();
    // Only the group wake repaints the main window.
    if (todos)
        m_ventana->update();
}

qint32 TAccionesSupervision::puesto_ultimo_clic()
{
    const TRejillaSupervision &rejilla = m_vista.rejilla();
    // The first marked row of the current node's selection. value(0) gives 0 when none is marked,
    // which the range test below rejects.
    const int fila = rejilla.selecciones.value(rejilla.indice_nodo).filas_marcadas.value(0);
    if (fila < 1 || fila > rejilla.mapa_filas.size())
        return 0;
    auto bloqueo = m_lista.bloquear();
    // Grid rows count from 1, so row 3 maps through mapa_filas.at(2) to a list index.
    const TTareaCliente *p = bloqueo.puestos().value(rejilla.mapa_filas.at(fila - 1));
    return p ? p->num_puesto : 0;
}
