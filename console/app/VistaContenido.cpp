#include "VistaContenido.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QTreeWidget>

TVistaContenido::TVistaContenido(QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("JvContenidoListView"));
    m_informe = new QTreeWidget(this);
    m_informe->setRootIsDecorated(false);
    m_informe->setUniformRowHeights(true);
    m_informe->setDragEnabled(true);
    m_iconos = new QListWidget(this);
    m_iconos->setViewMode(QListView::IconMode);
    m_iconos->setIconSize(QSize(32, 32));
    m_iconos->setResizeMode(QListView::Adjust);
    m_iconos->setMovement(QListView::Static);
    m_iconos->setWordWrap(true);
    m_iconos->setGridSize(QSize(110, 80));
    addWidget(m_informe);
    addWidget(m_iconos);
    for (QAbstractItemView *v : {static_cast<QAbstractItemView *>(m_informe),
                                 static_cast<QAbstractItemView *>(m_iconos)}) {
        v->installEventFilter(this);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    connect(m_informe, &QTreeWidget::itemDoubleClicked, this, &TVistaContenido::dobleClic);
    connect(m_iconos, &QListWidget::itemDoubleClicked, this, &TVistaContenido::dobleClic);
    connect(m_informe, &QTreeWidget::itemSelectionChanged, this, &TVistaContenido::seleccionCambiada);
    connect(m_iconos, &QListWidget::itemSelectionChanged, this, &TVistaContenido::seleccionCambiada);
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
        auto *v = qobject_cast<QAbstractItemView *>(watched);
        if (v && !v->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()).isValid()) {
            v->clearSelection();
            emit dobleClic();
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

void TVistaContenido::preparar(bool iconos, const QList<QPair<QString, int>> &columnas, bool ordenable)
{
    m_informe->clear();
    m_iconos->clear();
    m_informe->setColumnCount(int(columnas.size()));
    QStringList titulos;
    for (const auto &c : columnas)
        titulos << c.first;
    m_informe->setHeaderLabels(titulos);
    for (qsizetype i = 0; i < columnas.size(); ++i)
        m_informe->setColumnWidth(int(i), columnas.at(i).second);
    m_informe->setSortingEnabled(ordenable);
    setCurrentWidget(iconos ? static_cast<QWidget *>(m_iconos) : m_informe);
}

void TVistaContenido::setAnchoColumna(int columna, int ancho)
{
    m_informe->setColumnHidden(columna, ancho == 0);
    if (ancho > 0)
        m_informe->setColumnWidth(columna, ancho);
}

void TVistaContenido::agregar(const QStringList &textos, const QIcon &icono, const QVariant &dato)
{
    auto *fila = new QTreeWidgetItem(m_informe, textos);
    fila->setIcon(0, icono);
    fila->setData(0, Qt::UserRole, dato);
    auto *icon = new QListWidgetItem(icono, textos.value(0), m_iconos);
    icon->setData(Qt::UserRole, dato);
}

int TVistaContenido::count() const
{
    return m_informe->topLevelItemCount();
}

int TVistaContenido::seleccionado() const
{
    if (currentWidget() == m_iconos) {
        const auto sel = m_iconos->selectedItems();
        return sel.isEmpty() ? -1 : m_iconos->row(sel.first());
    }
    const auto sel = m_informe->selectedItems();
    return sel.isEmpty() ? -1 : m_informe->indexOfTopLevelItem(sel.first());
}

QVariant TVistaContenido::dato(int posicion) const
{
    if (currentWidget() == m_iconos) {
        const QListWidgetItem *i = m_iconos->item(posicion);
        return i ? i->data(Qt::UserRole) : QVariant();
    }
    const QTreeWidgetItem *i = m_informe->topLevelItem(posicion);
    return i ? i->data(0, Qt::UserRole) : QVariant();
}

QString TVistaContenido::texto(int posicion) const
{
    const QTreeWidgetItem *i = m_informe->topLevelItem(posicion);
    return i ? i->text(0) : QString();
}

void TVistaContenido::seleccionar(int posicion)
{
    if (currentWidget() == m_iconos)
        m_iconos->setCurrentRow(posicion);
    else if (QTreeWidgetItem *i = m_informe->topLevelItem(posicion))
        m_informe->setCurrentItem(i);
}

QWidget *TVistaContenido::vistaActiva() const
{
    return currentWidget();
}
