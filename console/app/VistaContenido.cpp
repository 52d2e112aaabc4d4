#include "VistaContenido.h"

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
    endResetModel();
}

const FilaContenido *TModeloContenido::fila(int posicion) const
{
    return posicion >= 0 && posicion < m_filas.size() ? &m_filas.at(posicion) : nullptr;
}

int TModeloContenido::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_filas.size());
}

int TModeloContenido::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(std::max<qsizetype>(1, m_columnas.size()));
}

QVariant TModeloContenido::data(const QModelIndex &index, int role) const
{
    const FilaContenido *f = fila(index.row());
    if (!f)
        return {};
    switch (role) {
    case Qt::DisplayRole: return f->textos.value(index.column());
    case Qt::DecorationRole: return index.column() == 0 ? QVariant(f->icono) : QVariant();
    case Qt::UserRole: return f->dato;
    default: return {};
    }
}

QVariant TModeloContenido::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_columnas.value(section);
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
    addWidget(m_informe);
    addWidget(m_iconos);
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(m_informe),
                                 static_cast<QAbstractItemView *>(m_iconos)}) {
        v->installEventFilter(this);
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
    m_informe->setSortingEnabled(false);
    m_modelo->poner(titulos, std::move(filas));
    for (qsizetype i = 0; i < columnas.size(); ++i) {
        m_informe->setColumnHidden(int(i), false);
        m_informe->setColumnWidth(int(i), columnas.at(i).second);
    }
    m_informe->header()->setSortIndicatorShown(ordenable);
    m_informe->header()->setSectionsClickable(ordenable);
    if (ordenable) {
        // Clicking a column sorts; the rows stay in their filled order until then.
        m_informe->header()->setSortIndicator(-1, Qt::AscendingOrder);
        m_informe->setSortingEnabled(true);
    }
    setCurrentWidget(iconos ? static_cast<QWidget *>(m_iconos) : m_informe);
}

void TVistaContenido::setAnchoColumna(int columna, int ancho)
{
    m_informe->setColumnHidden(columna, ancho == 0);
    if (ancho > 0)
        m_informe->setColumnWidth(columna, ancho);
}

int TVistaContenido::count() const
{
    return m_modelo->rowCount();
}

int TVistaContenido::seleccionado() const
{
    const auto *v = qobject_cast<const QAbstractItemView *>(currentWidget());
    const QModelIndexList sel = v->selectionModel()->selectedIndexes();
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

void TVistaContenido::seleccionar(int posicion)
{
    auto *v = qobject_cast<QAbstractItemView *>(currentWidget());
    const QModelIndex i = m_modelo->index(posicion, 0);
    if (i.isValid())
        v->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QWidget *TVistaContenido::vistaActiva() const
{
    return currentWidget();
}
