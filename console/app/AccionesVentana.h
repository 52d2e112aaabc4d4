#pragma once

class LanguageFile;
class QMenu;
class TPanelAcciones;
struct ConjuntoAcciones;

// The builders of each view's action bars and popup, and the rules of the list views.
class TAccionesVentana
{
public:
    TAccionesVentana(TPanelAcciones &panel, QMenu &popup, const LanguageFile &traductor)
        : m_panel(panel), m_popup(popup), m_traductor(traductor) {}

    void acciones_supervision();
    void acciones_puestos();
    void acciones_movimientos();
    void acciones_informes();
    void acciones_parametros();
    void acciones_operadores();
    void acciones_cuentas();

    // listados: the list has items; grupo: a group node is selected.
    void estado_acciones_equipos(bool listados, bool grupo);
    // seleccion: an item is selected; items: the list has items; inf: descending order in use.
    void estado_acciones_movimientos(bool seleccion, bool items, bool inf);
    void estado_acciones_lista(bool seleccion);
    // filas: the accounts query holds a record; orden: 0 by login, 1 by name.
    void estado_acciones_cuentas(bool filas, int orden);

private:
    void construir(const ConjuntoAcciones &conjunto, bool final);

    TPanelAcciones &m_panel;
    QMenu &m_popup;
    const LanguageFile &m_traductor;
};
