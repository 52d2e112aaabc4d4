#pragma once

#include <QList>

class TTareaCliente;

// Sorts the stations in place by one grid column: 0 the number, 3 the account (byte order,
// letter case counts, empty first when ascending), 4 the time. direccion: 0 descending,
// 1 ascending. Other columns leave the list as it is. Not stable.
void ordenar_lista_puestos(QList<TTareaCliente *> &puestos, int columna, int direccion);
