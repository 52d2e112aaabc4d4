/*
 * Builds the supervision grid and a detail panel (a heading and a text) into the panel it is
 * given. It maps the grid's marked rows to station list indices through mapa_filas, whose rows
 * count from 1. Each time the grid's selection changes, it sets which supervision actions are
 * visible from the selected stations. It then writes the detail: one station's state, or the
 * node's counts. Stations are read only under the list lock, and the lock is released before
 * widgets change. conexion_cambiada merges any number of connection changes into one queued
 * recount.
 */
#include "VistaSupervision.h"
#include "Latin1.h"

#include "Contenido.h"
#include "DuracionTexto.h"
#include "LanguageFile.h"
#include "ListaPuestos.h"
#include "ModeloPuestos.h"
#include "PanelAcciones.h"
#include "RejillaSupervision.h"
#include "TablasAcciones.h"
#include "Uclient.h"
#include "VisibilidadAcciones.h"
#include "VistaPuestos.h"

#include <QLabel>
#include <QVBoxLayout>

TVistaSupervision::TVistaSupervision(TListaPuestos &lista, TDatos *datos, const LanguageFile &traductor,
                                     TPanelAcciones &acciones, QWidget *panel, QObject *parent)
    : QObject(parent), m_lista(lista), m_traductor(traductor), m_acciones(acciones)
{
    // The grid is added at 570 with stretch 1, so it takes the space the detail panel leaves.
    m_rejilla = std::make_unique<TRejillaSupervision>(lista, datos, panel);
    auto *detalle = new QWidget(panel);
    detalle->setObjectName(L("JvPanelDetalleSupervision"));
    auto *capa = new QVBoxLayout(detalle);
    m_cabecera = crear_cabecera(detalle, L("JvNavPanelHeaderSupervision"));
    m_texto = new QLabel(detalle);
    m_texto->setObjectName(L("JvPanelDetalleSupervisionLabel"));
    capa->addWidget(m_cabecera);
    capa->addWidget(m_texto);
    // The panel must already have a QVBoxLayout.
    auto *capaPanel = static_cast<QVBoxLayout *>(panel->layout());
    capaPanel->addWidget(m_rejilla->vista(), 1);
    capaPanel->addWidget(detalle);
    connect(m_rejilla.get(), &TRejillaSupervision::seleccion_cambiada, this, &TVistaSupervision::actualizar_acciones);
}

TVistaSupervision::~TVistaSupervision() = default;

QString TVistaSupervision::t(const char *clave) const
{
    return m_traductor.text(L(clave));
}

void TVistaSupervision::mostrar(int indice_nodo, qint32 id_grupo, const QString &grupo)
{
    m_grupo = grupo;
    m_rejilla->mostrar_supervision(indice_nodo, id_grupo);
}

QList<int> TVistaSupervision::indices_seleccionados() const
{
    QList<int> indices;
    // Grid rows count from 1: marked rows {1, 3} with mapa_filas {7, 4, 9} give indices {7, 9},
    // and row 0 or rows past the map are skipped.
    for (int fila : m_rejilla->filas_marcadas_actuales()) {
        if (fila >= 1 && fila <= m_rejilla->mapa_filas.size())
            indices << m_rejilla->mapa_filas.at(fila - 1);
    }
    return indices;
}

void TVistaSupervision::actualizar_acciones()
{
    // Another view's actions are in place: nothing to do.
    if (m_acciones.conjunto() != &TablasAcciones::supervision())
        return;
    QSet<QString> visibles;
    const QList<int> indices = indices_seleccionados();
    {
        auto bloqueo = m_lista.bloquear();
        QList<const TTareaCliente *> sel;
        for (int i : indices) {
            // An index with no station gives nullptr and is left out.
            if (const TTareaCliente *p = bloqueo.puestos().value(i))
                sel << p;
        }
        // The second argument tells whether the grid has any rows.
        visibles = acciones_supervision_visibles(sel, !m_rejilla->mapa_filas.isEmpty());
    }
    const ConjuntoAcciones &c = TablasAcciones::supervision();
    // Every item of every bar in the supervision set gets its visibility, keyed by bar position
    // and item key.
    for (qsizetype b = 0; b < c.barras.size(); ++b) {
        for (const ItemAccion &i : c.barras.at(b).items)
            m_acciones.setItemVisible(int(b), i.clave, visibles.contains(i.clave));
    }
    // Exactly one selected station shows its detail; none or several show the counts.
    mostrar_detalle(indices.size() == 1 ? TipoDetalle::PuestoSupervision : TipoDetalle::Supervision);
    m_acciones.ajustar_botones_plegado();
    m_acciones.tag = TPanelAcciones::Disposicion::Final;
    m_acciones.JvAccionesResize();
}

void TVistaSupervision::conexion_cambiada()
{
    // Only the counts react, and only one recount waits at a time.
    if (m_detalle != TipoDetalle::Supervision || m_recuento_pedido)
        return;
    m_recuento_pedido = true;
    // Queued, so all changes in one turn of the event loop lead to one recount. The detail kind is
    // checked again because it may have changed meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_recuento_pedido = false;
            if (m_detalle == TipoDetalle::Supervision)
                mostrar_detalle(TipoDetalle::Supervision);
        },
        Qt::QueuedConnection);
}

void TVistaSupervision::mostrar_detalle(TipoDetalle tipo)
{
    // An empty group means the root: all stations are counted, and a station's detail adds its
    // group.
    const bool raiz = m_grupo.isEmpty();
    if (tipo == TipoDetalle::PuestoSupervision) {
        const TFilas_seleccionadas sel = m_rejilla->selecciones.value(m_rejilla->indice_nodo);
        const int fila = sel.filas_marcadas.value(0);
        // With no valid first marked row the previous detail stays as it was.
        if (fila < 1 || fila > m_rejilla->mapa_filas.size())
            return;
        auto bloqueo = m_lista.bloquear();
        const TTareaCliente *p = bloqueo.puestos().value(m_rejilla->mapa_filas.at(fila - 1));
        if (!p)
            return;
        // A station counts as free if its current or its saved state is USOLIBRE.
        const bool libre = p->estado_puesto == USOLIBRE || p->estado_guardado == USOLIBRE;
        QString texto = t("puesto") + QStringLiteral(": ") + QString::number(p->num_puesto) + QStringLiteral("  ") +
                        t("str_7") + t(libre ? "str_3" : "str_2") + QLatin1Char('\n');
        if (raiz) {
            m_cabecera->setText(t("str_0"));
            texto += t("grupo") + QStringLiteral(": ") + p->grupo_nombre + QStringLiteral("  ");
        }
        if (p->estado_puesto != USOLIBRE)
            texto += t("str_8");
        static const char *palabras[] = {"Libre", "Ocupado", "Ocupado", "Desactivado", "Administrador",
                                         "Detenido", "", "Ocupado", ""};
        // The state is clamped to 8 so a larger value uses the table's last entry.
        texto += QStringLiteral("  ") + t(palabras[qMin<int>(p->estado_puesto, 8)]) + QStringLiteral("  ");
        switch (p->estado_puesto) {
        case OCUPADO: texto += t("TiempoIlimitado"); break;
        case PREPAGO: texto += t("TiempoLimitado"); break;
        case PAUSADO: texto += t("Pausado"); break;
        case DETENIDO:
            // -1 means manual resumption; otherwise milliseconds become whole seconds, e.g. 90500
            // gives 90.
            texto += p->reanudar_en_ms == -1 ? t("Manual")
                                             : t("Auto") + QLatin1Char(' ') + segundos_a_texto(p->reanudar_en_ms / 1000);
            break;
        default: break;
        }
        m_texto->setText(texto);
        m_detalle = tipo;
        return;
    }
    int total = 0, libres = 0, desconectados = 0;
    {
        auto bloqueo = m_lista.bloquear();
        for (const TTareaCliente *p : bloqueo) {
            if (!raiz && p->grupo_nombre != m_grupo)
                continue;
            ++total;
            libres += (p->estado_puesto == USOLIBRE || p->estado_guardado == USOLIBRE) ? 1 : 0;
            desconectados += p->desconectado ? 1 : 0;
        }
    }
    // Recorded so that conexion_cambiada refreshes only this kind of detail.
    m_detalle = TipoDetalle::Supervision;
    m_cabecera->setText(raiz ? t("str_0") : t("str_6") + m_grupo);
    auto n = [](int v) { return QString::number(v); };
    // Occupied is total minus free and connected is total minus disconnected, e.g. 10 stations, 3
    // free and 2 disconnected show 7 and 8.
    m_texto->setText(t("str_1") + n(total) + QStringLiteral("   ") + t("str_2") + QStringLiteral(": ") +
                     n(total - libres) + QStringLiteral("   ") + t("str_3") + QStringLiteral(": ") + n(libres) +
                     QLatin1Char('\n') + t("str_5") + n(desconectados) + QStringLiteral("   ") + t("str_4") +
                     n(total - desconectados));
}

void TVistaSupervision::rotular()
{
    QAbstractItemModel *modelo = m_rejilla->modelo();
    // Headings come from keys JvContenidoHeaderStringGrid0 to 4.
    for (int i = 0; i < 5; ++i)
        modelo->setHeaderData(i, Qt::Horizontal, m_traductor.text(QStringLiteral("JvContenidoHeaderStringGrid%1").arg(i)));
}

void TVistaSupervision::JvContenidoStringGridEnter()
{
    // Row 1 is selected when the node has no current row.
    TRejillaSupervision &rejilla = *m_rejilla;
    if (rejilla.mapa_filas.isEmpty() || rejilla.indice_nodo < 0 || rejilla.indice_nodo >= rejilla.selecciones.size())
        return;
    // Taken by reference, so the changes below stay in the grid's stored selection. Entry 0 holds
    // the current row and each entry i from 1 on flags row i.
    QList<qint32> &marcas = rejilla.selecciones[rejilla.indice_nodo].filas_marcadas;
    // Fewer than two entries means no row has a flag.
    if (marcas.size() < 2)
        return;
    for (qsizetype i = marcas.size() - 1; i >= 1; --i) {
        if (marcas.at(i) != 0)
            rejilla.repintar_fila(int(i));
    }
    int fila = marcas.at(0);
    if (fila == 0) {
        fila = 1;
        // No current row: row 1 becomes current and is flagged.
        marcas[0] = 1;
        marcas[1] = 1;
    }
    TVistaPuestos *vista = rejilla.vista();
    // NoUpdate moves the current cell without changing the selection and keeps the current column,
    // 0 when there is none.
    vista->selectionModel()->setCurrentIndex(vista->model()->index(fila - 1, qMax(0, vista->currentIndex().column())),
                                             QItemSelectionModel::NoUpdate);
    rejilla.repintar_fila(fila);
}
