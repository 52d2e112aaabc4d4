/*
 * Builders for each view's action bar and popup, and enable rules for the list views. Every
 * builder fills the panel and the popup from a fixed action table, translating captions through
 * the language file and taking icons from the main icon set. Each state method turns its flags
 * into a rule from ReglasAcciones, which the panel applies.
 */
#include "AccionesVentana.h"

#include "Iconos.h"
#include "LanguageFile.h"
#include "PanelAcciones.h"
#include "ReglasAcciones.h"
#include "TablasAcciones.h"

void TAccionesVentana::construir(const ConjuntoAcciones &conjunto, bool final)
{
    // The popup is filled in the same pass as the panel, so both show the same actions.
    m_panel.construir(
        conjunto, [this](const QString &clave) { return m_traductor.text(clave); }, [](int i) { return TIconos::principal().icono_accion(i); },
        &m_popup);
    // The views without a rule of their own are laid out at once.
    if (final) {
        // Supervision and stations pass false, so they skip this immediate Final layout.
        m_panel.tag = TPanelAcciones::Disposicion::Final;
        m_panel.JvAccionesResize();
    }
}

void TAccionesVentana::acciones_supervision()
{
    construir(TablasAcciones::supervision(), false);
}

void TAccionesVentana::acciones_puestos()
{
    construir(TablasAcciones::puestos(), false);
}

void TAccionesVentana::acciones_movimientos()
{
    construir(TablasAcciones::movimientos(), true);
}

void TAccionesVentana::acciones_informes()
{
    construir(TablasAcciones::informes(), true);
}

void TAccionesVentana::acciones_parametros()
{
    construir(TablasAcciones::informes(), true);
}

void TAccionesVentana::acciones_operadores()
{
    construir(TablasAcciones::operadores(), true);
}

void TAccionesVentana::acciones_cuentas()
{
    construir(TablasAcciones::cuentas(), true);
}

void TAccionesVentana::estado_acciones_equipos(bool listados, bool grupo)
{
    m_panel.aplicar_regla(ReglasAcciones::equipos(listados, grupo));
}

void TAccionesVentana::estado_acciones_movimientos(bool seleccion, bool items, bool inf)
{
    m_panel.aplicar_regla(ReglasAcciones::movimientos(seleccion, items, inf));
}

void TAccionesVentana::estado_acciones_lista(bool seleccion)
{
    m_panel.aplicar_regla(ReglasAcciones::lista(seleccion));
}

void TAccionesVentana::estado_acciones_cuentas(bool filas, int orden)
{
    m_panel.aplicar_regla(ReglasAcciones::cuentas(filas, orden));
}
