#pragma once

#include "Columnas.h"
#include "ModosVentana.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QPair>
#include <QStackedWidget>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>

class QListView;
class QTreeView;

// One row of the content list: its column texts, its picture and its data.
struct FilaContenido {
    QStringList textos;
    QIcon icono;
    QVariant dato;
};

// The rows of the current content view, filled from the data module's queries.
class TModeloContenido : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void poner(const QStringList &columnas, QList<FilaContenido> filas);
    const FilaContenido *fila(int posicion) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order) override;

    // The sort marks of the columns (0 ascending, 1 descending, -1 none), shown as the
    // header's arrows; every column unmarked after poner.
    int columnas() const { return int(m_columnas.size()); }
    const QList<int> &marcas() const { return m_marcas; }
    void poner_marcas(const QList<int> &marcas);
    // Stable sort of the rows under a sort code (Columnas::comparar_filas).
    void ordenar(ModoContenido modo, int codigo);

private:
    QStringList m_columnas;
    QList<FilaContenido> m_filas;
    QList<int> m_marcas;
    std::array<QIcon, 2> m_flechas;
};

// The content list of the main window: a report (columns) or large icons over one model.
class TVistaContenido : public QStackedWidget
{
    Q_OBJECT
public:
    explicit TVistaContenido(QWidget *parent = nullptr);

    ModoContenido modo() const { return m_modo; }
    TModeloContenido *modelo() const { return m_modelo; }

    // Shows a view's rows: its mode, style, columns (caption, width) and rows.
    void mostrar(ModoContenido modo, bool iconos, const QList<QPair<QString, int>> &columnas,
                 bool ordenable, QList<FilaContenido> filas);
    void setAnchoColumna(int columna, int ancho);

    // Called by mostrar right after the columns are built (the stored layout is read there).
    void setAlConstruirColumnas(std::function<void()> f) { m_al_construir_columnas = std::move(f); }
    int columnas() const { return m_modelo->columnas(); }
    // Widths (0 for a hidden column) and marks of the report's columns.
    DisposicionColumnas disposicion() const;
    void poner_disposicion(const DisposicionColumnas &d);
    // The report's columns fitted to their headings and rows (TColumnas::ajustar_columnas).
    void ajustar_columnas();
    // A click on a column's header: new marks, and in the operators' and stations' modes the
    // list sorts by them.
    void JvContenidoListViewColumnClick(int columna);
    // Sorts by the first marked column, if any (after a refill).
    void reordenar_contenido();
    int count() const;
    // Position of the selected item, or -1.
    int seleccionado() const;
    QVariant dato(int posicion) const;
    QString texto(int posicion) const;
    QIcon icono(int posicion) const;
    void seleccionar(int posicion);
    QWidget *vistaActiva() const;

signals:
    void dobleClic();
    void intro();
    void seleccionCambiada();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TModeloContenido *m_modelo;
    QTreeView *m_informe;
    QListView *m_iconos;
    ModoContenido m_modo = ModoContenido::Ninguno;
    std::function<void()> m_al_construir_columnas;
};
