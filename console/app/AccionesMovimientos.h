#pragma once

#include <QObject>

#include <functional>

class TContenido;
class TDatos;
class TRegistroAcciones;

// The movements journal's actions, each registered under its name: mark one or every
// movement accounted and choose the list's order. The view is built by the content area.
class TAccionesMovimientos : public QObject
{
    Q_OBJECT
public:
    // estado: the actions' rule (a selected item, any item, oldest first). A parent that is a
    // window owns the boxes that tell a refused statement.
    TAccionesMovimientos(TContenido &contenido, TDatos &datos, std::function<void(bool, bool, bool)> estado,
                         QObject *parent = nullptr);

    void registrar(TRegistroAcciones &registro);

    void contabilizar_movimiento();
    void contabilizar_todos();
    void ordenar_movimientos_asc();
    void ordenar_movimientos_desc();
    // The receipt of the selected movement; nothing without a selection.
    void imprimir_comprobante();
    // Prints a movement receipt from the row's seven texts (wired to the settings dialog).
    std::function<void(const QStringList &)> imprimir_ticket_movimiento;
    void estado_acciones_movimientos();

private:
    void ordenar(bool inf);
    void enfocar();
    void avisar_error();

    TContenido &m_contenido;
    TDatos &m_datos;
    std::function<void(bool, bool, bool)> m_estado;
};
