/*
 * Holds the content list's rows in a flat table model and shows them through a report tree and an
 * icon list that share that model. A QStackedWidget switches between the two views. mostrar resets
 * the model and restores widths. It then runs the column-building hook, which may apply a stored
 * layout, and in some modes sorts by the column marks. Header clicks change the marks through
 * Columnas and sort the rows again in the station and operator modes. The marks appear as header
 * arrows. An event filter on both views turns Return, Enter and double clicks on empty space into
 * the intro and dobleClic signals.
 */
#include "VistaContenido.h"

#include "IconosProvisionales.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QTreeView>

#include <algorithm>

void TModeloContenido::poner(const QStringList &columnas, QList<FilaContenido> filas)
{
    beginResetModel();
    m_columnas = columnas;
    m_filas = std::move(filas);
    // One mark per column, all -1, so the marks always have as many entries as there are columns
    // after poner.
    m_marcas = QList<int>(columnas.size(), -1);
    endResetModel();
}

void TModeloContenido::poner_marcas(const QList<int> &marcas)
{
    // The size never changes: missing entries become -1 and extra entries are ignored, e.g. 3
    // columns and marcas {1} give {1, -1, -1}.
    for (qsizetype i = 0; i < m_marcas.size(); ++i)
        m_marcas[i] = marcas.value(i, -1);
    // Tells the views that every header changed so the arrows repaint; skipped with no columns,
    // where the last section would be -1.
    if (!m_marcas.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_marcas.size()) - 1);
}

void TModeloContenido::ordenar(ModoContenido modo, int codigo)
{
    emit layoutAboutToBeChanged();
    // The stable sort keeps rows that compare equal in their previous order.
    std::stable_sort(m_filas.begin(), m_filas.end(), [&](const FilaContenido &a, const FilaContenido &b) {
        return Columnas::comparar_filas(modo, a.textos, b.textos, codigo) < 0;
    });
    emit layoutChanged();
}

const FilaContenido *TModeloContenido::fila(int posicion) const
{
    // Out-of-range positions give nullptr, which data, dato, texto and icono turn into empty
    // values.
    return posicion >= 0 && posicion < m_filas.size() ? &m_filas.at(posicion) : nullptr;
}

int TModeloContenido::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_filas.size());
}

int TModeloContenido::columnCount(const QModelIndex &parent) const
{
    // At least one column is reported even with no titles, so rows still show.
    return parent.isValid() ? 0 : int(std::max<qsizetype>(1, m_columnas.size()));
}

QVariant TModeloContenido::data(const QModelIndex &index, int role) const
{
    const FilaContenido *f = fila(index.row());
    if (!f)
        return {};
    switch (role) {
    // A row with fewer texts than columns shows an empty cell.
    case Qt::DisplayRole: return f->textos.value(index.column());
    // Only column 0 carries the picture, the column the icon view shows.
    case Qt::DecorationRole: return index.column() == 0 ? QVariant(f->icono) : QVariant();
    case Qt::UserRole: return f->dato;
    default: return {};
    }
}

QVariant TModeloContenido::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_columnas.value(section);
    if (orientation == Qt::Horizontal && role == Qt::DecorationRole) {
        const int m = m_marcas.value(section, -1);
        if (m == 0 || m == 1) {
            // The arrows are loaded on first use; a null first icon marks them as not loaded yet.
            // The const_cast is needed because headerData is const.
            if (m_flechas[0].isNull())
                const_cast<TModeloContenido *>(this)->m_flechas = IconosProvisionales::flechas_orden();
            // Mark 0 picks the first arrow and mark 1 the second; any other mark shows no picture.
            return m_flechas[size_t(m)];
        }
    }
    return {};
}

Qt::ItemFlags TModeloContenido::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

void TModeloContenido::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged();
    std::stable_sort(m_filas.begin(), m_filas.end(), [&](const FilaContenido &a, const FilaContenido &b) {
        // Case-insensitive text comparison of one column, used when the toolkit asks the model to
        // sort.
        const int c = QString::compare(a.textos.value(column), b.textos.value(column), Qt::CaseInsensitive);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    emit layoutChanged();
}

TVistaContenido::TVistaContenido(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("JvContenidoListView"));
    m_modelo = new TModeloContenido(this);
    m_informe = new QTreeView(this);
    m_informe->setRootIsDecorated(false);
    m_informe->setUniformRowHeights(true);
    // Every column keeps its own width, the last one too.
    m_informe->header()->setStretchLastSection(false);
    m_informe->setDragEnabled(true);
    m_informe->setModel(m_modelo);
    m_iconos = new QListView(this);
    m_iconos->setViewMode(QListView::IconMode);
    m_iconos->setIconSize(QSize(32, 32));
    m_iconos->setResizeMode(QListView::Adjust);
    m_iconos->setMovement(QListView::Static);
    m_iconos->setWordWrap(true);
    m_iconos->setGridSize(QSize(110, 80));
    m_iconos->setModel(m_modelo);
    connect(m_informe->header(), &QHeaderView::sectionClicked, this, &TVistaContenido::JvContenidoListViewColumnClick);
    addWidget(m_informe);
    addWidget(m_iconos);
    // Both views get the same filters, menu policy, read-only editing and signals.
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(m_informe),
                                 static_cast<QAbstractItemView *>(m_iconos)}) {
        v->installEventFilter(this);
        // Mouse events reach the viewport, not the view, so the viewport is filtered too.
        v->viewport()->installEventFilter(this);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(v, &QAbstractItemView::doubleClicked, this, &TVistaContenido::dobleClic);
        connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &TVistaContenido::seleccionCambiada);
    }
}

bool TVistaContenido::eventFilter(QObject *watched, QEvent *event)
{
    // Return and Enter are consumed in either view and reported only as intro.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit intro();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        // A double click on an empty part of the list counts too.
        auto *v = qobject_cast<QAbstractItemView *>(watched->parent());
        if (v && !v->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()).isValid()) {
            // Clearing first makes seleccionado() return -1 for the dobleClic handler; a double
            // click on an item is not consumed and reaches doubleClicked instead.
            v->clearSelection();
            emit dobleClic();
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

void TVistaContenido::mostrar(ModoContenido modo, bool iconos, const QList<QPair<QString, int>> &columnas,
                              bool ordenable, QList<FilaContenido> filas)
{
    m_modo = modo;
    QStringList titulos;
    for (const auto &c : columnas)
        titulos << c.first;
    // Toolkit sorting is switched off so the view does not reorder the new rows itself.
    m_informe->setSortingEnabled(false);
    m_modelo->poner(titulos, std::move(filas));
    for (qsizetype i = 0; i < columnas.size(); ++i) {
        // Columns hidden by setAnchoColumna in an earlier view are shown again before their widths
        // are set.
        m_informe->setColumnHidden(int(i), false);
        m_informe->setColumnWidth(int(i), columnas.at(i).second);
    }
    // The marks are the header's pictures, not the toolkit's sort indicator.
    m_informe->header()->setSortIndicatorShown(false);
    m_informe->header()->setSectionsClickable(ordenable);
    setCurrentWidget(iconos ? static_cast<QWidget *>(m_iconos) : m_informe);
    // The hook runs after the default widths and before the sort, so marks it restores decide the
    // order.
    if (m_al_construir_columnas)
        m_al_construir_columnas();
    // Movimientos sorts here on refill but not on a header click.
    if (m_modo == ModoContenido::PuestosIP || m_modo == ModoContenido::PuestosHost ||
        m_modo == ModoContenido::Operadores || m_modo == ModoContenido::Movimientos)
        reordenar_contenido();
}

void TVistaContenido::setAnchoColumna(int columna, int ancho)
{
    // Width 0 hides the column, a positive width shows and sizes it, and a negative width shows it
    // at its current width.
    m_informe->setColumnHidden(columna, ancho == 0);
    if (ancho > 0)
        m_informe->setColumnWidth(columna, ancho);
}

DisposicionColumnas TVistaContenido::disposicion() const
{
    DisposicionColumnas d;
    for (int i = 0; i < m_modelo->columnas(); ++i)
        d.anchos.append(m_informe->isColumnHidden(i) ? 0 : m_informe->columnWidth(i));
    d.marcas = m_modelo->marcas();
    return d;
}

void TVistaContenido::poner_disposicion(const DisposicionColumnas &d)
{
    TColumnas::anular_ajuste(*m_informe->header());
    // Stops at the shorter of the stored widths and the current columns.
    for (qsizetype i = 0; i < d.anchos.size() && i < m_modelo->columnas(); ++i)
        setAnchoColumna(int(i), d.anchos.at(i));
    m_modelo->poner_marcas(d.marcas);
}

void TVistaContenido::ajustar_columnas()
{
    TColumnas::ajustar_columnas(*m_informe->header());
}

void TVistaContenido::JvContenidoListViewColumnClick(int columna)
{
    QList<int> marcas = m_modelo->marcas();
    // clic_columna edits the copy; false means the marks did not change, so nothing is updated.
    if (!Columnas::clic_columna(m_modo, marcas, columna))
        return;
    m_modelo->poner_marcas(marcas);
    if (m_modo == ModoContenido::PuestosIP || m_modo == ModoContenido::PuestosHost ||
        m_modo == ModoContenido::Operadores)
        reordenar_contenido();
}

void TVistaContenido::reordenar_contenido()
{
    // A negative code means no sorting applies.
    const int codigo = Columnas::codigo_orden(m_modelo->marcas());
    if (codigo >= 0)
        m_modelo->ordenar(m_modo, codigo);
}

int TVistaContenido::count() const
{
    return m_modelo->rowCount();
}

int TVistaContenido::seleccionado() const
{
    // The current widget is one of the two views, the only pages added.
    const auto *v = qobject_cast<const QAbstractItemView *>(currentWidget());
    const QModelIndexList sel = v->selectionModel()->selectedIndexes();
    // In the report every cell of a row can be selected; the first index's row is used.
    return sel.isEmpty() ? -1 : sel.first().row();
}

QVariant TVistaContenido::dato(int posicion) const
{
    const FilaContenido *f = m_modelo->fila(posicion);
    return f ? f->dato : QVariant();
}

QString TVistaContenido::texto(int posicion) const
{
    const FilaContenido *f = m_modelo->fila(posicion);
    return f ? f->textos.value(0) : QString();
}

QIcon TVistaContenido::icono(int posicion) const
{
    const FilaContenido *f = m_modelo->fila(posicion);
    return f ? f->icono : QIcon();
}

void TVistaContenido::seleccionar(int posicion)
{
    auto *v = qobject_cast<QAbstractItemView *>(currentWidget());
    const QModelIndex i = m_modelo->index(posicion, 0);
    // An out-of-range position gives an invalid index and leaves the selection as it is.
    if (i.isValid())
        v->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QWidget *TVistaContenido::vistaActiva() const
{
    return currentWidget();
}
