#pragma once

#include "ContenidoCelda.h"
#include "Uclient.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QStringList>

#include <array>
#include <vector>

class TListaPuestos;

// The supervision grid's rows over the station list. Grid row 0 has no height and no model
// row: model row i is grid row i + 1, whose station is the list entry mapa_filas[i]. The grid
// has one row per station taken and at least kFilasMinimas rows with row 0, so the rows below
// the last station exist and are painted empty.
//
// The header keeps each section's sort mark (-1 none, 0 ascending, 1 descending), shown as
// the section's picture.
class TModeloPuestos : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kFilasMinimas = 50;

    enum Rol {
        RolImagenCentrada = Qt::UserRole + 1,
        RolImagenIzquierda,
    };

    TModeloPuestos(TListaPuestos &lista_puestos, const QList<qint32> &mapa_filas,
                   QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Header texts may be replaced (language file): horizontal, display role.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

    // The cell of grid row fila (from 1) with the station list locked; false when the row
    // has no station.
    bool contenido(int fila, int columna, TContenidoCelda *celda) const;

    int marca(int seccion) const;
    void poner_marca(int seccion, int marca);
    void poner_flechas(const std::array<QIcon, 2> &flechas);

    // A station record changed: its row (or only its time) is shown again. Changes are
    // collected and come out on the next turn of the event loop (after the tick or the
    // message that made them) as one dataChanged per run of consecutive rows.
    void puesto_cambiado(TTareaCliente *puesto, TTareaCliente::Cambio cambio);
    // Emits the collected changes now.
    void emitir_cambios();
    int cambios_pendientes() const { return int(m_pendientes.size()); }

    // Around a change of mapa_filas; the rebuild shows every row again, so the collected
    // changes are dropped.
    void empezar_reconstruccion();
    void terminar_reconstruccion() { endResetModel(); }

private:
    TListaPuestos &m_lista;
    const QList<qint32> &m_mapa;
    QStringList m_textos;
    std::array<int, NUM_COLUMNAS> m_marcas;
    std::array<QIcon, 2> m_flechas;
    // Model rows announced since the last emission, and per row the columns: 0 none, 1 the
    // time only, 2 the whole row.
    std::vector<int> m_pendientes;
    std::vector<quint8> m_columnas;
    bool m_emision_pedida = false;
};
