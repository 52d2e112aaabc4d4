#pragma once

#include <QTreeWidgetItem>

// The stations' tree of the main window: a node keeps its Grupos.ID (0 for the roots) under
// kId, and a group is a node under a root.
namespace NodosArbol {

constexpr int kId = Qt::UserRole;

inline bool es_grupo(const QTreeWidgetItem *nodo)
{
    return nodo && nodo->parent();
}

} // namespace NodosArbol
