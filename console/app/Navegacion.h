#pragma once

#include "ModosVentana.h"

#include <QToolBox>

#include <array>
#include <functional>

class LanguageFile;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TAccionesVentana;
class TColumnas;
class TContenido;
class TDatos;
class TListaPuestos;
class TRegistroAcciones;
class TVistaSupervision;

// The navigation pane: the pages "Equipos", "Supervisión", "Administración" and "Informes",
// each with its tree, and what a change of page or of a tree's selection shows in the
// content area and on the action bars.
class TNavegacion : public QToolBox
{
    Q_OBJECT
public:
    TNavegacion(const LanguageFile &traductor, TContenido &contenido, TAccionesVentana &acciones,
                TRegistroAcciones &registro, QWidget *parent = nullptr);

    // Set by the loading step, before preparar.
    void setDatos(TDatos *datos) { m_datos = datos; }
    void setSala(TListaPuestos *lista, TVistaSupervision *supervision);
    // The right to change a station (dragging it onto a group).
    void setPermisoPuestos(std::function<bool()> permiso) { m_permisoPuestos = std::move(permiso); }
    // The column layouts read and written at page and node changes.
    void setColumnas(TColumnas *columnas) { m_columnas = columnas; }

    // Builds the trees, selects the supervision page and attaches the handlers.
    void preparar();
    QTreeWidget *arbol(Pagina pagina) const { return m_arboles[size_t(pagina)]; }
    // The group name of the selected supervision node; empty for the root.
    QString grupo_supervision() const;
    // Menu "Ir": activates a page and focuses its tree.
    void ir_a(Pagina pagina);
    void aplicar_textos();

    void cargar_grupos_arbol(QTreeWidgetItem *raiz, bool supervision);
    void recargar_grupos_equipos();
    void recargar_grupos_supervision();
    void rotular_administracion();
    void rotular_informes();

    // Before a page change; the change is always allowed.
    bool JvNavegacionChanging(int desde, int hacia);
    void JvNavegacionChange(int pagina);
    void JvNavegacionTreeView0Change();
    bool JvNavegacionTreeView1Changing(QTreeWidgetItem *desde, QTreeWidgetItem *hacia);
    void JvNavegacionTreeView1Change();
    bool JvNavegacionTreeView2Changing(QTreeWidgetItem *desde, QTreeWidgetItem *hacia);
    void JvNavegacionTreeView2Change();
    void JvNavegacionTreeView3Change();
    void JvLabelCrearGrupoClick();
    // A station dragged from a list onto the stations tree: it joins the group dropped on
    // (none on the root), in its table row and its record.
    bool JvNavegacionTreeView0DragOver(const QObject *fuente) const;
    void JvNavegacionTreeView0DragDrop(QTreeWidgetItem *nodo);
    // Mode 400: the movements' actions follow the list's selection.
    void JvContenidoListViewSelectItem();

signals:
    // Status panels 1 and 2 are cleared.
    void limpiarEstado();
    // A step of the pane failed; shown through the station side's queued delivery, once the
    // station list is free.
    void error(const QString &texto);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void estado_acciones_equipos();
    void estado_acciones_movimientos();
    void ajustar_crear_grupo();
    int indice_absoluto(QTreeWidgetItem *nodo) const;

    const LanguageFile &m_traductor;
    TContenido &m_contenido;
    TAccionesVentana &m_acciones;
    TRegistroAcciones &m_registro;
    TDatos *m_datos = nullptr;
    TListaPuestos *m_lista = nullptr;
    TVistaSupervision *m_supervision = nullptr;
    std::function<bool()> m_permisoPuestos;
    std::array<QTreeWidget *, 4> m_arboles{};
    std::array<Reconstruir, 4> m_reconstruir{};
    QLabel *m_crearGrupo = nullptr;
    int m_pagina = -1;
    TColumnas *m_columnas = nullptr;
    bool m_leer_cuentas = false;   // the accounts node was entered from another node
};
