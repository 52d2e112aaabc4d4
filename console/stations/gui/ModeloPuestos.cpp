/*
 * Table model of the supervision grid over the shared station list: m_mapa maps each grid row to
 * an index in that list, and each cell is built under the list's lock by contenido_celda().
 * puesto_cambiado() does not signal at once. It marks the row and how much of it changed, then
 * queues a single call to emitir_cambios(), which emits one dataChanged for each run of adjacent
 * marked rows. Header texts, sort arrows and column marks also live here.
 */
#include "ModeloPuestos.h"

#include "ListaPuestos.h"

#include <algorithm>

TModeloPuestos::TModeloPuestos(TListaPuestos &lista_puestos, const QList<qint32> &mapa_filas,
                               QObject *parent)
    : QAbstractTableModel(parent),
      m_lista(lista_puestos),
      m_mapa(mapa_filas),
      m_textos({QStringLiteral("Equipo"), QStringLiteral("En línea"), QStringLiteral("Estado"),
                QStringLiteral("Usuario"), QStringLiteral("Tiempo")})
{
    // Every column starts at -1, which shows no sort arrow.
    m_marcas.fill(-1);
}

int TModeloPuestos::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Never fewer than kFilasMinimas - 1 rows; rows past the map stay empty.
    return qMax(int(m_mapa.size()), kFilasMinimas - 1);
}

int TModeloPuestos::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : NUM_COLUMNAS;
}

bool TModeloPuestos::contenido(int fila, int columna, TContenidoCelda *celda) const
{
    // The lock is held from before the checks until the cell has been built.
    auto bloqueo = m_lista.bloquear();
    // fila counts from 1; a row past the map, or a map entry outside the list, returns false and
    // leaves the cell blank.
    if (fila < 1 || fila > m_mapa.size())
        return false;
    const qint32 indice = m_mapa[fila - 1];
    const QList<TTareaCliente *> &puestos = bloqueo.puestos();
    if (indice < 0 || indice >= puestos.size())
        return false;
    *celda = contenido_celda(*puestos[indice], columna);
    return true;
}

QVariant TModeloPuestos::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    TContenidoCelda celda;
    switch (role) {
    case Qt::DisplayRole:
        if (contenido(index.row() + 1, index.column(), &celda))
            return celda.texto;
        return QString();
    case RolImagenCentrada:
        return contenido(index.row() + 1, index.column(), &celda) ? celda.imagen_centrada : -1;
    case RolImagenIzquierda:
        return contenido(index.row() + 1, index.column(), &celda) ? celda.imagen_izquierda : -1;
    default:
        return {};
    }
}

Qt::ItemFlags TModeloPuestos::flags(const QModelIndex &index) const
{
    // Rows are marked by the grid's own selection records, not by the view's selection.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant TModeloPuestos::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section < 0)
        return {};
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole && section < rowCount())
            return section + 1;
        return {};
    }
    if (section >= NUM_COLUMNAS)
        return {};
    if (role == Qt::DisplayRole)
        return m_textos[section];
    if (role == Qt::DecorationRole) {
        const int m = m_marcas[size_t(section)];
        // Marks 0 and 1 pick the first or second arrow given to poner_flechas(); any other value
        // shows none.
        if (m == 0 || m == 1)
            return m_flechas[size_t(m)];
    }
    return {};
}

bool TModeloPuestos::setHeaderData(int section, Qt::Orientation orientation,
                                   const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= NUM_COLUMNAS ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_textos[section] = value.toString();
    emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

int TModeloPuestos::marca(int seccion) const
{
    if (seccion < 0 || seccion >= NUM_COLUMNAS)
        return -1;
    return m_marcas[size_t(seccion)];
}

void TModeloPuestos::poner_marca(int seccion, int marca)
{
    if (seccion < 0 || seccion >= NUM_COLUMNAS || m_marcas[size_t(seccion)] == marca)
        return;
    m_marcas[size_t(seccion)] = marca;
    emit headerDataChanged(Qt::Horizontal, seccion, seccion);
}

void TModeloPuestos::poner_flechas(const std::array<QIcon, 2> &flechas)
{
    m_flechas = flechas;
    emit headerDataChanged(Qt::Horizontal, 0, NUM_COLUMNAS - 1);
}

namespace {
constexpr quint8 kSoloTiempo = 1;
constexpr quint8 kFilaEntera = 2;
} // namespace

void TModeloPuestos::puesto_cambiado(TTareaCliente *puesto, TTareaCliente::Cambio cambio)
{
    // posicion counts from 1; stations with no row in the map are ignored.
    const int fila = puesto ? puesto->posicion - 1 : -1;
    if (fila < 0 || fila >= m_mapa.size())
        return;
    if (m_columnas.size() <= size_t(fila))
        m_columnas.resize(size_t(qMax(fila + 1, int(m_mapa.size()))), 0);
    const quint8 columnas = cambio == TTareaCliente::Cambio::Tiempo ? kSoloTiempo : kFilaEntera;
    quint8 &marcada = m_columnas[size_t(fila)];
    // A row enters m_pendientes only on its first mark before the next emission, and its level
    // only rises, so a whole-row change is never narrowed to the time column.
    if (marcada == 0)
        m_pendientes.push_back(fila);
    marcada = qMax(marcada, columnas);
    // One queued call covers every change marked before it runs.
    if (!m_emision_pedida) {
        m_emision_pedida = true;
        QMetaObject::invokeMethod(this, &TModeloPuestos::emitir_cambios, Qt::QueuedConnection);
    }
}

void TModeloPuestos::emitir_cambios()
{
    m_emision_pedida = false;
    if (m_pendientes.empty())
        return;
    std::vector<int> filas;
    filas.swap(m_pendientes);
    std::sort(filas.begin(), filas.end());
    const int total = rowCount();
    size_t i = 0;
    // Example: rows 3 (time), 4 (whole), 5 (time) and 8 (time) give one dataChanged for rows 3 to
    // 5 over all columns and one for row 8 over the time column only.
    while (i < filas.size()) {
        size_t j = i;
        quint8 columnas = m_columnas[size_t(filas[i])];
        while (j + 1 < filas.size() && filas[j + 1] == filas[j] + 1) {
            ++j;
            columnas = qMax(columnas, m_columnas[size_t(filas[j])]);
        }
        for (size_t k = i; k <= j; ++k)
            m_columnas[size_t(filas[k])] = 0;
        const int desde = filas[i];
        // Rows beyond the current row count are cut off, and a run lying wholly beyond it emits
        // nothing.
        const int hasta = qMin(filas[j], total - 1);
        if (desde <= hasta) {
            const int primera = columnas == kSoloTiempo ? int(COLUMNA_TIEMPO) : 0;
            const int ultima = columnas == kSoloTiempo ? int(COLUMNA_TIEMPO) : NUM_COLUMNAS - 1;
            emit dataChanged(index(desde, primera), index(hasta, ultima));
        }
        i = j + 1;
    }
}

void TModeloPuestos::empezar_reconstruccion()
{
    beginResetModel();
    m_pendientes.clear();
    // Pending rows are dropped and their marks cleared while the array keeps its size; a call
    // already queued emits only changes marked after this.
    m_columnas.assign(m_columnas.size(), 0);
}
