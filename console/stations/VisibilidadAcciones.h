#pragma once

#include <QList>
#include <QSet>
#include <QString>

class TTareaCliente;

// Which supervision actions fit the selected stations (in row order). filas: the selected
// node's grid has at least one row.
QSet<QString> acciones_supervision_visibles(const QList<const TTareaCliente *> &seleccionados,
                                            bool filas);
