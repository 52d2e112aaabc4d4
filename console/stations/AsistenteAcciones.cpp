/*
 * Drives the operator's action wizard as a state machine over paso: 0 the first message with its
 * choices or the station list, 1 the list, 2 typing minutes, 3 a confirmation, 4 the result of
 * adding time. Keys become control names through kTeclas; digits go to Teclado_Num and the rest to
 * Teclado_Simb, whose Intro advances through intro. The wizard writes the typed seconds into the
 * entries of puestos_accion and calls TAccionesPuesto's apply operations. Fin tells the caller
 * whether to go on, accept or cancel.
 */
#include "AsistenteAcciones.h"

#include "DuracionTexto.h"
#include "Umdatos.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using Modo = TAsistenteAcciones::Modo;
using Fin = TAsistenteAcciones::Fin;

// Every key the window sees first, and the control it acts as.
struct TeclaControl {
    int key;
    const char *control;
};
// Several keys may act as one control; the first matching entry wins.
constexpr TeclaControl kTeclas[] = {
    {Qt::Key_Backspace, "T_supr"}, {Qt::Key_Delete, "T_supr"},
    {Qt::Key_Return, "T_Intro"},   {Qt::Key_Enter, "T_Intro"},
    {Qt::Key_Escape, "T_esc"},     {Qt::Key_Home, "T_atras"},
    {Qt::Key_C, "T_cero"},
    {Qt::Key_0, "T0"}, {Qt::Key_1, "T1"}, {Qt::Key_2, "T2"}, {Qt::Key_3, "T3"}, {Qt::Key_4, "T4"},
    {Qt::Key_5, "T5"}, {Qt::Key_6, "T6"}, {Qt::Key_7, "T7"}, {Qt::Key_8, "T8"}, {Qt::Key_9, "T9"},
    {Qt::Key_Period, "T_punto"},   {Qt::Key_Comma, "T_punto"},
    {Qt::Key_Up, "StringGrid"},    {Qt::Key_Down, "StringGrid"},
};

// Per action: the first step's message (fewer than two stations / more) and its choice rows
// (none: the station list); the apply operation of a confirmation at the first step; the
// station list step's message.
struct PasosAccion {
    Modo modo;
    const char *inicio_uno;
    const char *inicio_varios;
    std::array<const char *, 3> opciones;
    void (TAccionesPuesto::*aplicar)();
    const char *lista_uno;
    const char *lista_varios;
};
// Actions with no choice rows and an apply operation run at once when Intro is pressed at the
// first step; the others carry a null operation and go on to the list step.
constexpr PasosAccion kAcciones[] = {
    {Modo::Abrir, "Modo", "Modo", {"Modo0", "Modo1"}, nullptr, "Confirmar_P", "Confirmar_Ps"},
    {Modo::Cerrar, "Confirmar_U", "Confirmar_V", {}, &TAccionesPuesto::cerrar_puestos},
    {Modo::IncrementarTiempo, "Sel_Opcion", "Sel_Opcion", {"Op1"}, nullptr, "Confirmar_P",
     "Confirmar_Ps"},
    {Modo::Detener, "Reactivar", "Reactivar", {"Man", "Auto"}, nullptr, "Confirmar_Stop",
     "ConfirmarStops"},
    {Modo::Reanudar, "Confirmar_Restart", "ConfirmarRestarts", {},
     &TAccionesPuesto::reanudar_contador},
    {Modo::Apagar, "Modo_S", "Modo_S", {"Modo_S1", "Modo_S2", "Modo_S3"}, nullptr,
     "ConfirmarApagado", "ConfirmarApagados"},
    {Modo::Desactivar, "ConfirmarDesactivacion", "ConfirmarDesactivaciones", {},
     &TAccionesPuesto::desactivar_puestos},
    {Modo::Activar, "ConfirmarActivacion", "ConfirmarActivaciones", {},
     &TAccionesPuesto::activar_puestos},
    {Modo::AbrirAdministrador, "Confirmar_Admin", "ConfirmarAdmins", {},
     &TAccionesPuesto::abrir_administrador},
    {Modo::CerrarAdministrador, "Confirmar_NoAdmin", "ConfirmarNoAdmins", {},
     &TAccionesPuesto::cerrar_administrador},
};

// A mode without an entry gives nullptr, which mostrar_inicio turns into an empty step.
const PasosAccion *pasos_de(Modo modo)
{
    for (const PasosAccion &a : kAcciones) {
        if (a.modo == modo)
            return &a;
    }
    return nullptr;
}

} // namespace

TOpcionesApertura TOpcionesApertura::leer(TDatos &datos)
{
    TOpcionesApertura o;
    // Any nonzero stored value sets a flag; modo and tiempo are taken as stored and bounded by the
    // constructor.
    o.pre = datos.opcion(QStringLiteral("Apertura_Pre")).toInt() != 0;
    o.solo_pre = datos.opcion(QStringLiteral("Apertura_Solo_Pre")).toInt() != 0;
    o.modo = datos.opcion(QStringLiteral("Apertura_Modo")).toInt();
    o.tiempo = datos.opcion(QStringLiteral("Apertura_Tiempo")).toInt();
    return o;
}

QString TAsistenteAcciones::control_de_tecla(int key)
{
    for (const TeclaControl &t : kTeclas) {
        if (t.key == key)
            return QLatin1String(t.control);
    }
    return {};
}

TAsistenteAcciones::TAsistenteAcciones(TAccionesPuesto &acciones, Permiso permiso,
                                       const TOpcionesApertura &apertura, Textos textos)
    : puestos_accion(acciones.puestos_accion), m_acciones(acciones), m_permiso(std::move(permiso)),
      m_apertura(apertura), m_textos(std::move(textos))
{
    // Any mode other than 1 becomes 0 and the preset minutes are bounded; e.g. modo 3 becomes 0,
    // tiempo -10 becomes 0.
    m_apertura.modo = m_apertura.modo == 1 ? 1 : 0;
    m_apertura.tiempo = qBound(0, m_apertura.tiempo, kMaxMinutos);
}

QString TAsistenteAcciones::texto(const QString &clave) const
{
    // Without a text function the key itself is shown.
    return m_textos ? m_textos(clave) : clave;
}

QString TAsistenteAcciones::texto(const char *clave) const
{
    return texto(QString(QLatin1String(clave)));
}

QString TAsistenteAcciones::segun_cuantos(const char *uno, const char *varios) const
{
    // Zero or one station gets the singular text.
    return texto(puestos_accion.size() < 2 ? uno : varios);
}

void TAsistenteAcciones::poner_opciones(const QStringList &claves, int actual)
{
    filas.clear();
    for (const QString &c : claves)
        filas.append(QStringList{texto(c)});
    columnas = 1;
    fila = actual;
}

// Sorts the entries by station number, stable so equal numbers keep their order, and shows them as
// one row; e.g. 12, 3, 7 shows "3, 7, 12".
void TAsistenteAcciones::poner_lista()
{
    std::stable_sort(puestos_accion.begin(), puestos_accion.end(),
                     [](const TPuestoAccion &a, const TPuestoAccion &b) { return a.numero < b.numero; });
    QStringList numeros;
    for (const TPuestoAccion &e : puestos_accion)
        numeros << QString::number(e.numero);
    filas = {QStringList{numeros.join(QStringLiteral(", "))}};
    columnas = 1;
    fila = 0;
}

void TAsistenteAcciones::mostrar_inicio()
{
    paso = 0;
    rejilla_visible = true;
    const PasosAccion *a = pasos_de(modo);
    if (!a) {
        mensaje.clear();
        filas.clear();
        return;
    }
    mensaje = segun_cuantos(a->inicio_uno, a->inicio_varios);
    // When both pre and solo_pre are set, Abrir offers only the preset mode's row. Otherwise
    // choices are shown, preselecting the preset mode for Abrir when pre is set, and an action
    // without choices shows the station list at once.
    if (modo == Modo::Abrir && m_apertura.pre && m_apertura.solo_pre) {
        poner_opciones({QStringLiteral("Modo") + QString::number(m_apertura.modo)}, 0);
    } else if (a->opciones[0]) {
        QStringList claves;
        // Null slots of the three-slot array are skipped; e.g. Detener gives Man and Auto.
        for (const char *c : a->opciones) {
            if (c)
                claves << QLatin1String(c);
        }
        poner_opciones(claves, modo == Modo::Abrir && m_apertura.pre ? m_apertura.modo : 0);
    } else {
        poner_lista();
    }
}

// Hides the grid; from here on only esc is answered, with Cancelar.
void TAsistenteAcciones::mostrar_error(int numero)
{
    en_error = true;
    mensaje = texto(QStringLiteral("Error") + QString::number(numero));
    rejilla_visible = false;
}

void TAsistenteAcciones::elegir_fila(int nueva)
{
    if (!filas.isEmpty())
        fila = qBound(0, nueva, int(filas.size()) - 1);
}

// Unparsable or empty minutes count as 0; e.g. "90" shows the text for 5400 seconds.
void TAsistenteAcciones::mostrar_tiempo_de_entrada()
{
    bool ok = false;
    qint32 valor = minutos.toInt(&ok);
    if (!ok) {
        minutos = QStringLiteral("0");
        valor = 0;
    }
    tiempo = segundos_a_texto(valor * 60);
    // No leading zero stays, and zero minutes cannot be confirmed.
    if (minutos == QLatin1String("0"))
        minutos.clear();
}

// Ignored in an error, on the result table or for a non-digit. The digit is kept only while the
// whole entry stays within kMaxMinutos; e.g. "12" plus 5 becomes "125" if that is not above the
// cap.
Fin TAsistenteAcciones::Teclado_Num(int digito)
{
    if (en_error || paso == 4 || digito < 0 || digito > 9)
        return Fin::Sigue;
    const QString entrada = minutos + QChar(u'0' + digito);
    bool ok = false;
    const qint64 valor = entrada.toLongLong(&ok);
    // A digit that would pass the cap is refused; the entry stays as it was.
    if (!ok || valor > kMaxMinutos)
        return Fin::Sigue;
    minutos = entrada;
    if (paso == 2)
        mostrar_tiempo_de_entrada();
    return Fin::Sigue;
}

// esc cancels even from an error. atras clears the typed time and goes back to the first step.
// cero and supr act only while minutes are typed, and supr leaves "0" so the time is recomputed
// and the entry emptied again.
Fin TAsistenteAcciones::Teclado_Simb(const QString &nombre)
{
    if (en_error)
        return nombre == QLatin1String("esc") ? Fin::Cancelar : Fin::Sigue;
    // The time has been added: only Intro closes the result table.
    if (paso == 4)
        return nombre == QLatin1String("Intro") ? Fin::Aceptar : Fin::Sigue;
    if (nombre == QLatin1String("Intro"))
        return intro();
    if (nombre == QLatin1String("esc"))
        return Fin::Cancelar;
    if (nombre == QLatin1String("atras")) {
        tiempo.clear();
        minutos.clear();
        mostrar_inicio();
    } else if (paso == 2 && nombre == QLatin1String("cero")) {
        tiempo = segundos_a_texto(0);
        minutos.clear();
    } else if (paso == 2 && nombre == QLatin1String("supr")) {
        minutos.chop(1);
        if (minutos.isEmpty())
            minutos = QStringLiteral("0");
        mostrar_tiempo_de_entrada();
    }
    return Fin::Sigue;
}

// Arrow keys are left to the grid. Two-character controls are digits; the others lose their "T_"
// prefix, e.g. "T_Intro" becomes "Intro".
Fin TAsistenteAcciones::tecla(int key)
{
    const QString control = control_de_tecla(key);
    if (control.isEmpty() || control == QLatin1String("StringGrid"))
        return Fin::Sigue;
    if (control.size() == 2)   // "T0" .. "T9": digits only while minutes are typed
        return paso == 2 ? Teclado_Num(control.at(1).digitValue()) : Fin::Sigue;
    return Teclado_Simb(control.mid(2));
}

Fin TAsistenteAcciones::intro()
{
    switch (paso) {
    case 0:
        // At the first step Abrir takes the preset mode when solo_pre is set and the selected row
        // otherwise; IncrementarTiempo always asks for a time; Detener takes the row.
        switch (modo) {
        case Modo::Abrir:
            opcion = m_apertura.pre && m_apertura.solo_pre ? m_apertura.modo : fila;
            mostrar_lista();
            return Fin::Sigue;
        case Modo::IncrementarTiempo:
            opcion = 1;
            mostrar_lista();
            return Fin::Sigue;
        case Modo::Detener:
            opcion = fila;
            mostrar_lista();
            return Fin::Sigue;
        case Modo::Apagar:
            // Shutdown goes on only if m_permiso exists and allows the chosen option; otherwise
            // error 6 is shown.
            opcion = fila;
            if (m_permiso && m_permiso(opcion))
                mostrar_lista();
            else
                mostrar_error(6);
            return Fin::Sigue;
        default:
            if (const PasosAccion *a = pasos_de(modo); a && a->aplicar) {
                (m_acciones.*(a->aplicar))();
                return Fin::Aceptar;
            }
            return Fin::Sigue;
        }
    // Shutdown applies with the chosen option; every other action goes on to minutes.
    case 1:
        if (modo == Modo::Apagar) {
            m_acciones.apagar_puestos(opcion);
            return Fin::Aceptar;
        }
        return pedir_minutos();
    case 2:
        // Empty minutes, which include a typed zero, keep the step.
        if (!minutos.isEmpty())
            mostrar_confirmacion();
        return Fin::Sigue;
    case 3:
        // Abrir and Detener apply with time and close; adding time stays open to show the new
        // totals.
        if (modo == Modo::Abrir) {
            m_acciones.abrir_puestos(1);
            return Fin::Aceptar;
        }
        if (modo == Modo::Detener) {
            m_acciones.detener_contador(1);
            return Fin::Aceptar;
        }
        m_acciones.incrementar_tiempo();
        mostrar_resultado();
        return Fin::Sigue;
    default:
        return Fin::Sigue;
    }
}

void TAsistenteAcciones::mostrar_lista()
{
    paso = 1;
    const PasosAccion *a = pasos_de(modo);
    mensaje = a && a->lista_uno ? segun_cuantos(a->lista_uno, a->lista_varios) : QString();
    rejilla_visible = true;
    poner_lista();
}

// Option 0 needs no time: Detener stops with manual resume and the other actions open counted
// stations, each ending the wizard. Otherwise the minutes entry starts, prefilled from the opening
// preset when pre is set, for adding time too.
Fin TAsistenteAcciones::pedir_minutos()
{
    paso = 2;
    const QString salto = QStringLiteral("\n");
    if (modo == Modo::Detener) {
        if (opcion == 0) {
            m_acciones.detener_contador(0);
            return Fin::Aceptar;
        }
        mensaje = salto + salto + texto("Reactivar_En") + salto + texto("To_Confirm");
        minutos.clear();
        tiempo = segundos_a_texto(0);
    } else {
        if (opcion == 0) {
            m_acciones.abrir_puestos(0);
            return Fin::Aceptar;
        }
        mensaje = salto + salto + texto("Teclea_Tiempo") + salto + texto("To_Confirm");
        if (m_apertura.pre) {
            minutos = QString::number(m_apertura.tiempo);
            mostrar_tiempo_de_entrada();
        } else {
            minutos.clear();
            tiempo = segundos_a_texto(0);
        }
    }
    rejilla_visible = false;
    return Fin::Sigue;
}

void TAsistenteAcciones::mostrar_confirmacion()
{
    paso = 3;
    // The entry never passes kMaxMinutos, so its seconds fit.
    const qint32 segundos = minutos.toInt() * 60;
    // Every entry gets the same seconds; e.g. 45 minutes gives 2700.
    for (TPuestoAccion &e : puestos_accion)
        e.segundos = segundos;
    rejilla_visible = true;
    fila = 0;
    if (modo == Modo::Detener) {
        mensaje = texto("ConfirmarTiempo");
        filas = {QStringList{segundos_a_texto(segundos)}};
        columnas = 1;
        return;
    }
    mensaje = texto("Confirmar_Pre");
    filas = {QStringList{texto("Puesto"), texto("Tiempo_Pre")}};
    for (const TPuestoAccion &e : puestos_accion)
        filas.append(QStringList{QString::number(e.numero), segundos_a_texto(e.segundos)});
    columnas = 2;
}

// Each entry now holds the total that incrementar_tiempo wrote back, not the seconds that were
// typed.
void TAsistenteAcciones::mostrar_resultado()
{
    paso = 4;
    filas = {QStringList{texto("Puesto"), texto("TiempoTotal")}};
    for (const TPuestoAccion &e : puestos_accion)
        filas.append(QStringList{QString::number(e.numero), segundos_a_texto(e.segundos)});
    columnas = 2;
    fila = 0;
}
