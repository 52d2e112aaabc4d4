#pragma once

#include "ModosVentana.h"

#include <QObject>

#include <memory>

class LanguageFile;
class QLabel;
class QWidget;
class TDatos;
class TListaPuestos;
class TPanelAcciones;
class TRejillaSupervision;

// The supervision view: the grid of the selected node's stations and its detail panel, and
// the visibility rule of the supervision actions over the selected stations.
class TVistaSupervision : public QObject
{
    Q_OBJECT
public:
    // panel: JvContenidoPanelStringGrid, which gets the grid and the detail panel.
    TVistaSupervision(TListaPuestos &lista, TDatos *datos, const LanguageFile &traductor,
                      TPanelAcciones &acciones, QWidget *panel, QObject *parent = nullptr);
    ~TVistaSupervision() override;

    TRejillaSupervision &rejilla() const { return *m_rejilla; }

    // Shows a node's stations: the root (grupo empty) or one group.
    void mostrar(int indice_nodo, qint32 id_grupo, const QString &grupo);
    // The list indices of the selected stations, in row order.
    QList<int> indices_seleccionados() const;
    // actualizar_acciones_supervision: the actions that fit the selected stations.
    void actualizar_acciones();
    void mostrar_detalle(TipoDetalle tipo);
    // A station's connection changed: the room's counts are shown again (once per turn of the
    // event loop, however many changed).
    void conexion_cambiada();
    // The grid's five column headings in the active language.
    void rotular();
    // The grid is entered: the node's marked rows drawn again, and its current row.
    void JvContenidoStringGridEnter();

private:
    QString t(const char *clave) const;

    TListaPuestos &m_lista;
    const LanguageFile &m_traductor;
    TPanelAcciones &m_acciones;
    std::unique_ptr<TRejillaSupervision> m_rejilla;
    QLabel *m_cabecera;
    QLabel *m_texto;
    QString m_grupo;
    TipoDetalle m_detalle = TipoDetalle::Ninguno;
    bool m_recuento_pedido = false;
};
