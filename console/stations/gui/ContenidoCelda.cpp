/*
 * Turns one station's state into what a grid cell shows: its text, its boldness and its picture
 * numbers, chosen by column.
 */
#include "ContenidoCelda.h"

#include "DuracionTexto.h"
#include "Uclient.h"

namespace {

// Account and time show for uses and for the states that keep a use aside (4, 5, 7).
bool muestra_uso(quint8 estado)
{
    return estado == OCUPADO || estado == PREPAGO || estado == ADM || estado == DETENIDO ||
           estado == PAUSADO;
}

// Picture numbers for the state column; paused shares the in-use picture.
int imagen_de_estado(quint8 estado)
{
    switch (estado) {
    case DESACTIVADO: return 2;
    case ADM: return 3;
    case LIBRE: return 4;
    case OCUPADO:
    case PREPAGO:
    case PAUSADO: return 5;
    case DETENIDO: return 6;
    default: return -1;   // card use and free use have none
    }
}

} // namespace

QString texto_num_puesto(qint32 num)
{
    const QString texto = QString::number(num);
    // Only a one-character number gets a leading zero, so 123 stays 123.
    return texto.size() == 1 ? QLatin1Char('0') + texto : texto;
}

TContenidoCelda contenido_celda(const TTareaCliente &p, int columna)
{
    TContenidoCelda c;
    switch (columna) {
    case COLUMNA_EQUIPO:
        c.texto = texto_num_puesto(p.num_puesto);
        c.negrita = true;
        // The free-use picture marks the station both while it is in free use and while a free use
        // is kept aside.
        if (p.estado_puesto == USOLIBRE || p.estado_guardado == USOLIBRE)
            c.imagen_izquierda = 7;
        break;
    case COLUMNA_EN_LINEA:
        c.imagen_centrada = p.desconectado ? 1 : 0;
        break;
    case COLUMNA_ESTADO:
        c.imagen_centrada = imagen_de_estado(p.estado_puesto);
        break;
    case COLUMNA_USUARIO:
        if (muestra_uso(p.estado_puesto))
            c.texto = p.cuenta_sesion;
        break;
    case COLUMNA_TIEMPO: {
        const bool adm_desde_libre = p.estado_puesto == ADM &&
                                     (p.estado_guardado == LIBRE || p.estado_guardado == USOLIBRE);
        // Time is hidden in an administrator state entered from free or free use; shown time
        // truncates ms to whole seconds.
        if (!muestra_uso(p.estado_puesto) || adm_desde_libre)
            break;
        c.texto = segundos_a_texto(p.tiempo_ms / 1000);
        // The low-time alarm picture takes precedence over the prepaid one.
        if (p.aviso_tiempo)
            c.imagen_izquierda = 9;
        else if (p.estado_puesto == PREPAGO || p.estado_guardado == PREPAGO)
            c.imagen_izquierda = 10;
        break;
    }
    default:
        break;
    }
    return c;
}
