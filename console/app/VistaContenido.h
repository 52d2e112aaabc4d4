#pragma once

#include "ModosVentana.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QPair>
#include <QStackedWidget>
#include <QStringList>
#include <QVariant>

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

private:
    QStringList m_columnas;
    QList<FilaContenido> m_filas;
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
    int count() const;
    // Position of the selected item, or -1.
    int seleccionado() const;
    QVariant dato(int posicion) const;
    QString texto(int posicion) const;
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
};
