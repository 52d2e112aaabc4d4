#pragma once

#include <QString>

class TTareaCliente;

// Columns of the supervision grid.
enum ColumnaRejilla : int {
    COLUMNA_EQUIPO = 0,
    COLUMNA_EN_LINEA = 1,
    COLUMNA_ESTADO = 2,
    COLUMNA_USUARIO = 3,
    COLUMNA_TIEMPO = 4,
    NUM_COLUMNAS = 5,
};

// What one cell shows for a station. Pictures are numbers into iconos_estado, -1 for none.
struct TContenidoCelda {
    QString texto;              // centred
    bool negrita = false;
    int imagen_centrada = -1;   // columns 1 and 2
    int imagen_izquierda = -1;  // 2 pixels from the left edge: 7, 9 or 10
};

TContenidoCelda contenido_celda(const TTareaCliente &puesto, int columna);

// The station number as the grid shows it: "07" for 7, "12" for 12.
QString texto_num_puesto(qint32 num);
