/*
 * Actions of the movements journal, each registered by name. Every action calls the movements
 * module on the database and reloads the content area's list. It then returns focus to the active
 * view and recomputes the action state through the callback given at construction. The list order
 * lives in the data module's "inf" option, which the reload reads.
 */
#include "AccionesMovimientos.h"

#include "Contenido.h"
#include "MessageBox.h"
#include "Movimientos.h"
#include "RegistroAcciones.h"
#include "TextosConsola.h"
#include "Umdatos.h"
#include "VistaContenido.h"

TAccionesMovimientos::TAccionesMovimientos(TContenido &contenido, TDatos &datos,
                                           std::function<void(bool, bool, bool)> estado, QObject *parent)
    : QObject(parent), m_contenido(contenido), m_datos(datos), m_estado(std::move(estado))
{
}

void TAccionesMovimientos::registrar(TRegistroAcciones &r)
{
    r.registrar(QStringLiteral("contabilizar_movimiento"), [this] { contabilizar_movimiento(); });
    r.registrar(QStringLiteral("contabilizar_todos"), [this] { contabilizar_todos(); });
    r.registrar(QStringLiteral("ordenar_movimientos_asc"), [this] { ordenar_movimientos_asc(); });
    r.registrar(QStringLiteral("ordenar_movimientos_desc"), [this] { ordenar_movimientos_desc(); });
    // The receipt action exists only if imprimir_ticket_movimiento was set before registrar is
    // called. Setting it later never registers it.
    if (imprimir_ticket_movimiento)
        r.registrar(QStringLiteral("imprimir_comprobante"), [this] { imprimir_comprobante(); });
}

void TAccionesMovimientos::estado_acciones_movimientos()
{
    const TVistaContenido *lista = m_contenido.lista();
    if (m_estado)
        m_estado(lista->seleccionado() >= 0, lista->count() > 0, m_datos.opcion(QStringLiteral("inf")).toInt() != 0);
}

// A refused statement is told with the data module's text; the view then shows what is stored.
void TAccionesMovimientos::avisar_error()
{
    MessageBox::show(qobject_cast<QWidget *>(parent()), texto_principal("Atencion"), m_datos.ultimoError(),
                     MessageBox::Icon::Error);
}

void TAccionesMovimientos::enfocar()
{
    if (QWidget *v = m_contenido.lista()->vistaActiva())
        v->setFocus();
}

void TAccionesMovimientos::contabilizar_movimiento()
{
    TVistaContenido *lista = m_contenido.lista();
    const int fila = lista->seleccionado();
    if (fila < 0)
        return;
    // The selected row's data is the movement id. A refusal shows the error, but the list is
    // reloaded either way so it reflects what was stored.
    if (!Movimientos::contabilizar(m_datos.db(), lista->dato(fila).toLongLong()))
        avisar_error();
    m_contenido.mostrar_movimientos();
    // After the reload, the first row is selected, not the one that was accounted.
    if (lista->count() > 0)
        lista->seleccionar(0);
    enfocar();
    estado_acciones_movimientos();
}

void TAccionesMovimientos::imprimir_comprobante()
{
    const TVistaContenido *lista = m_contenido.lista();
    const int fila = lista->seleccionado();
    if (fila < 0)
        return;
    if (const FilaContenido *f = lista->modelo()->fila(fila))
        imprimir_ticket_movimiento(f->textos);
    enfocar();
}

void TAccionesMovimientos::contabilizar_todos()
{
    if (!Movimientos::contabilizar_todos(m_datos.db()))
        avisar_error();
    m_contenido.mostrar_movimientos();
    enfocar();
    estado_acciones_movimientos();
}

void TAccionesMovimientos::ordenar(bool inf)
{
    // Ascending stores 1 and descending stores 0. The reload that follows reads the option back.
    m_datos.poner_opcion(QStringLiteral("inf"), inf ? 1 : 0);
    m_contenido.mostrar_movimientos();
    estado_acciones_movimientos();
}

void TAccionesMovimientos::ordenar_movimientos_asc()
{
    ordenar(true);
}

void TAccionesMovimientos::ordenar_movimientos_desc()
{
    ordenar(false);
}
