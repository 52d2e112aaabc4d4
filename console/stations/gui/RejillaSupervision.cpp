/*
 * Keeps the supervision grid's rows, its selection and the header sort in step with the shared
 * station list. mostrar_supervision re-applies the current sort to the list.
 * cargar_filas_supervision then rebuilds mapa_filas, the stations' positions and the node's
 * selection record under the list's lock, wrapped in a model reset. Clicks reach
 * JvContenidoStringGridSelectCell through the view's seleccionar callback and update
 * filas_marcadas of the node named by indice_nodo, repainting only the rows that changed. The
 * header handlers sort on click and keep the operator's widths in anchos_cabecera, ignoring the
 * resizes this code makes itself.
 */
#include "RejillaSupervision.h"

#include "DelegadoPuestos.h"
#include "IconosProvisionales.h"
#include "ListaPuestos.h"
#include "ModeloPuestos.h"
#include "OrdenPuestos.h"
#include "Uclient.h"
#include "Umdatos.h"
#include "VistaPuestos.h"

#include <QHeaderView>

#include <algorithm>

namespace {

constexpr int kAlturaFilas = 21;
// Only these sections sort; a click on any other section leaves the list as it is.
constexpr std::array<int, 3> kSeccionesOrdenables{COLUMNA_EQUIPO, COLUMNA_USUARIO, COLUMNA_TIEMPO};
// An entry of 0 keeps the header's own width for that section, because aplicar_anchos_cabecera
// skips entries that are not above 0.
constexpr std::array<qint32, 7> kAnchosIniciales{60, 70, 60, 120, 90, 0, 0};

bool ordenable(int seccion)
{
    return std::find(kSeccionesOrdenables.begin(), kSeccionesOrdenables.end(), seccion) !=
           kSeccionesOrdenables.end();
}

} // namespace

TRejillaSupervision::TRejillaSupervision(TListaPuestos &lista_puestos, TDatos *datos,
                                         QWidget *padre_vista, QObject *parent)
    : QObject(parent),
      anchos_cabecera(kAnchosIniciales),
      m_lista(lista_puestos),
      m_datos(datos),
      m_iconos_provisionales(IconosProvisionales::iconos_estado()),
      m_modelo(new TModeloPuestos(lista_puestos, mapa_filas, this)),
      m_vista(new TVistaPuestos(padre_vista))
{
    m_modelo->poner_flechas(IconosProvisionales::flechas_orden());
    m_vista->setObjectName(QStringLiteral("JvContenidoStringGrid"));
    m_delegado = new TDelegadoPuestos(m_vista);
    m_delegado->iconos = &m_iconos_provisionales;
    // The delegate asks, for each row it paints, whether that row is selected in the current node.
    m_delegado->fila_marcada = [this](int fila) { return fila_marcada(fila); };
    m_vista->setItemDelegate(m_delegado);
    m_vista->setModel(m_modelo);

    QHeaderView *filas = m_vista->verticalHeader();
    filas->hide();
    filas->setMinimumSectionSize(1);
    filas->setSectionResizeMode(QHeaderView::Fixed);
    // Row heights are fixed and the same for every row; poner_altura_filas changes them all at
    // once and re-checks the scroll bar.
    filas->setDefaultSectionSize(kAlturaFilas);

    QHeaderView *cab = cabecera();
    cab->setObjectName(QStringLiteral("JvContenidoHeaderStringGrid"));
    cab->setSectionsClickable(true);
    cab->setHighlightSections(false);
    cab->setSortIndicatorShown(false);
    cab->setStretchLastSection(false);
    cab->setMinimumSectionSize(3);
    cab->setSectionResizeMode(QHeaderView::Interactive);
    aplicar_anchos_cabecera();

    // The view asks this object whether a click selects a row; the bool it gets back comes from
    // the select handler.
    m_vista->seleccionar = [this](int fila, bool mayusculas) {
        return JvContenidoStringGridSelectCell(fila, mayusculas);
    };
    connect(cab, &QHeaderView::sectionClicked, this,
            &TRejillaSupervision::JvContenidoHeaderStringGridSectionClick);
    connect(cab, &QHeaderView::sectionResized, this, [this](int seccion, int, int ancho) {
        JvContenidoHeaderStringGridSectionTrack(seccion, ancho);
    });
    connect(m_vista, &TVistaPuestos::salida, this, &TRejillaSupervision::JvContenidoStringGridExit);
    connect(m_vista, &TVistaPuestos::desplazamientoHorizontal, this,
            &TRejillaSupervision::JvContenidoStringGridHorizontalScroll);
    connect(m_vista, &TVistaPuestos::redimensionada, this,
            &TRejillaSupervision::ajustar_barra_vertical);
}

// m_vista is a QPointer: if the parent widget has already destroyed the view, the pointer is null
// and the delete does nothing.
TRejillaSupervision::~TRejillaSupervision()
{
    // The view calls back into this object: it goes first.
    delete m_vista.data();
}

TVistaPuestos *TRejillaSupervision::vista() const
{
    return m_vista;
}

QHeaderView *TRejillaSupervision::cabecera() const
{
    return m_vista->horizontalHeader();
}

void TRejillaSupervision::poner_iconos_estado(const std::array<QIcon, 11> *iconos)
{
    // A null pointer falls back to the pictures built in code. The viewport repaint shows the new
    // set at once.
    m_delegado->iconos = iconos ? iconos : &m_iconos_provisionales;
    m_vista->viewport()->update();
}

void TRejillaSupervision::poner_altura_filas(int altura)
{
    m_vista->verticalHeader()->setDefaultSectionSize(altura);
    ajustar_barra_vertical();
}

int TRejillaSupervision::altura_filas() const
{
    return m_vista->verticalHeader()->defaultSectionSize();
}

void TRejillaSupervision::aplicar_anchos_cabecera()
{
    const std::array<qint32, 7> anchos = anchos_cabecera;
    for (int s = 0; s < NUM_COLUMNAS; ++s) {
        if (anchos[size_t(s)] > 0)
            cabecera()->resizeSection(s, anchos[size_t(s)]);
    }
}

void TRejillaSupervision::mostrar_supervision(int indice, qint32 grupo)
{
    indice_nodo = indice;
    id_grupo = grupo;
    emit texto_cabecera(QStringLiteral("Puestos"));
    // The first section that has a sort mark wins; with no mark, the number column is used.
    // Example: number column marked 1 (descending) passes 0, so the mark stays 1 and the sort is
    // descending; an unmarked column passes 1, so it gets mark 0 and sorts ascending.
    int seccion = COLUMNA_EQUIPO;
    for (int s = 0; s < NUM_COLUMNAS; ++s) {
        if (m_modelo->marca(s) != -1) {
            seccion = s;
            break;
        }
    }
    // The mark passed is the opposite of the one wanted: the section keeps its direction.
    ordenar_por_columna(seccion, m_modelo->marca(seccion) == 1 ? 0 : 1);
    // The sort must come before the rebuild: mapa_filas holds list indices, so rows built before a
    // sort would point at the wrong stations.
    cargar_filas_supervision();
}

QString TRejillaSupervision::nombre_grupo() const
{
    return m_datos ? m_datos->nombre_grupo(id_grupo) : QString();
}

void TRejillaSupervision::cargar_filas_supervision()
{
    // Selection is refused from here on; this method does not reset the tag.
    // JvContenidoHeaderStringGridSectionClick resets it afterwards, and so does the caller of
    // mostrar_supervision.
    tag = EstadoRejilla::Reconstruyendo;
    const QString grupo = nombre_grupo();
    {
        auto bloqueo = m_lista.bloquear();
        m_modelo->empezar_reconstruccion();
        mapa_filas.clear();
        const QList<TTareaCliente *> &puestos = bloqueo.puestos();
        for (qsizetype i = 0; i < puestos.size(); ++i) {
            TTareaCliente *p = puestos[i];
            p->posicion = -1;
            // An empty group name (no datos, or the root) takes every station.
            if (grupo.isEmpty() || p->grupo_nombre == grupo) {
                mapa_filas.append(qint32(i));
                // posicion is the 1-based grid row. Example: with the stations at list indices 0
                // and 2 in the group, mapa_filas becomes {0, 2} with positions 1 and 2, and
                // station 1 keeps -1.
                p->posicion = qint32(mapa_filas.size());
            }
        }
        // Also with no station taken: no entry may name a row that is gone.
        if (TFilas_seleccionadas *s = seleccion_nodo()) {
            const qint32 filas = qint32(mapa_filas.size());
            // Entries past the new row count are dropped. Entry 0 (the last plain click) is reset
            // to 0 when it names a row that no longer exists.
            s->filas_marcadas.resize(filas + 1);
            if (s->filas_marcadas[0] < 0 || s->filas_marcadas[0] > filas)
                s->filas_marcadas[0] = 0;
        }
        m_modelo->terminar_reconstruccion();
    }
    // Runs after the reset, because the bar depends on the new row count.
    ajustar_barra_vertical();
}

void TRejillaSupervision::ajustar_barra_vertical()
{
    // Counts only the rows that have a station, not the empty rows painted below them; qint64
    // keeps the product from overflowing. Example: 30 rows of 21 px make 630 px, so a 500 px
    // viewport gets the bar and a 700 px one does not.
    const qint64 alto = qint64(mapa_filas.size()) * m_vista->verticalHeader()->defaultSectionSize();
    m_vista->setVerticalScrollBarPolicy(alto > m_vista->viewport()->height() ? Qt::ScrollBarAlwaysOn
                                                                           : Qt::ScrollBarAlwaysOff);
}

void TRejillaSupervision::ordenar_puestos(int columna, int direccion)
{
    auto bloqueo = m_lista.bloquear();
    ordenar_lista_puestos(bloqueo.puestos(), columna, direccion);
}

void TRejillaSupervision::ordenar_por_columna(int seccion, int marca)
{
    // The tag is set even when the section does not sort.
    tag = EstadoRejilla::Ordenada;
    if (!ordenable(seccion))
        return;
    // Toggle: mark 0 (ascending) becomes 1 and sorts descending; mark 1 or -1 becomes 0 and sorts
    // ascending. So the first click on a section sorts ascending, and later clicks alternate.
    if (marca == 0) {
        m_modelo->poner_marca(seccion, 1);
        ordenar_puestos(seccion, 0);
    } else {
        m_modelo->poner_marca(seccion, 0);
        ordenar_puestos(seccion, 1);
    }
    // Only one sortable section keeps a mark.
    for (int s : kSeccionesOrdenables) {
        if (s != seccion)
            m_modelo->poner_marca(s, -1);
    }
}

void TRejillaSupervision::repintar_fila(int fila)
{
    // Grid row fila is model row fila - 1. A hidden view, or a row past the model's row count,
    // repaints nothing.
    if (fila < 1 || !m_vista->isVisible() || fila > m_modelo->rowCount())
        return;
    QWidget *vp = m_vista->viewport();
    const int y = m_vista->rowViewportPosition(fila - 1);
    const int alto = m_vista->rowHeight(fila - 1);
    // Rows scrolled out of the viewport are skipped.
    if (y + alto > 0 && y < vp->height())
        vp->update(0, y, vp->width(), alto);
}

void TRejillaSupervision::repintar_celda(int fila, int columna)
{
    if (fila < 1 || !m_vista->isVisible() || fila > m_modelo->rowCount() || columna < 0 ||
        columna >= NUM_COLUMNAS)
        return;
    const QRect celda = m_vista->visualRect(m_modelo->index(fila - 1, columna));
    // Only a cell that is at least partly inside the viewport is repainted.
    if (celda.intersects(m_vista->viewport()->rect()))
        m_vista->viewport()->update(celda);
}

TFilas_seleccionadas *TRejillaSupervision::seleccion_nodo()
{
    // An index outside selecciones (the tree has not created that record) gives no record, so no
    // row can be selected or marked.
    if (indice_nodo < 0 || indice_nodo >= selecciones.size())
        return nullptr;
    return &selecciones[indice_nodo];
}

const TFilas_seleccionadas *TRejillaSupervision::seleccion_nodo() const
{
    if (indice_nodo < 0 || indice_nodo >= selecciones.size())
        return nullptr;
    return &selecciones[indice_nodo];
}

bool TRejillaSupervision::fila_marcada(int fila) const
{
    const TFilas_seleccionadas *s = seleccion_nodo();
    // A row counts as marked only when its entry equals its own number and the row still has a
    // station.
    return s && fila >= 1 && fila <= mapa_filas.size() && fila < s->filas_marcadas.size() &&
           s->filas_marcadas[fila] == fila;
}

bool TRejillaSupervision::fila_seleccionada(int fila)
{
    if (!m_vista->isVisible())
        return false;
    // Reads under the list's lock; a hidden view reports no row selected.
    auto bloqueo = m_lista.bloquear();
    return fila_marcada(fila);
}

QList<int> TRejillaSupervision::filas_marcadas_actuales() const
{
    QList<int> filas;
    const TFilas_seleccionadas *s = seleccion_nodo();
    if (!s)
        return filas;
    // Bounded both by the station rows and by the record's length, so a record not yet resized is
    // never read past its end. Here any entry above 0 counts as selected.
    const int ultima = int(qMin(mapa_filas.size(), s->filas_marcadas.size() - 1));
    for (int r = 1; r <= ultima; ++r) {
        if (s->filas_marcadas[r] > 0)
            filas.append(r);
    }
    return filas;
}

void TRejillaSupervision::limpiar_seleccion(TFilas_seleccionadas &seleccion)
{
    QList<qint32> &marcadas = seleccion.filas_marcadas;
    if (!marcadas.isEmpty())
        marcadas[0] = 0;
    // Each cleared row is repainted so it is drawn again without its mark.
    for (int r = 1; r < marcadas.size(); ++r) {
        if (marcadas[r] > 0) {
            marcadas[r] = 0;
            repintar_fila(r);
        }
    }
}

bool TRejillaSupervision::JvContenidoStringGridSelectCell(int fila, bool mayusculas)
{
    // No selection while the rows are rebuilt or when the node has no station.
    if (tag == EstadoRejilla::Reconstruyendo || mapa_filas.isEmpty())
        return false;
    TFilas_seleccionadas *s = seleccion_nodo();
    if (!s)
        return false;
    const int filas = int(mapa_filas.size());
    QList<qint32> &marcadas = s->filas_marcadas;
    // Gives a record the rebuild has not sized one entry per row, plus entry 0.
    if (marcadas.size() != filas + 1) {
        marcadas.resize(filas + 1);
        if (marcadas[0] < 0 || marcadas[0] > filas)
            marcadas[0] = 0;
    }
    // A click outside the station rows, for example on the empty rows below them, clears the
    // node's whole selection.
    if (fila < 1 || fila > filas) {
        limpiar_seleccion(*s);
        emit seleccion_cambiada();
        return false;
    }
    marcadas[fila] = fila;
    repintar_fila(fila);
    // With Shift the row is added to the selection; a plain click makes it the only selected row
    // and stores it in entry 0. Example: rows 2 and 5 are marked; a plain click on 3 leaves only
    // row 3 marked, with entry 0 = 3.
    if (!mayusculas) {
        marcadas[0] = fila;
        for (int r = 1; r <= filas; ++r) {
            if (r != fila && marcadas[r] > 0) {
                marcadas[r] = 0;
                repintar_fila(r);
            }
        }
    }
    emit seleccion_cambiada();
    return true;
}

void TRejillaSupervision::JvContenidoStringGridExit()
{
    emit rejilla_abandonada();
    // The selected rows are repainted once the grid has lost the focus.
    for (int fila : filas_marcadas_actuales())
        repintar_fila(fila);
}

void TRejillaSupervision::JvContenidoHeaderStringGridSectionClick(int seccion)
{
    // A click on a section that does not sort only sets the tag.
    if (!ordenable(seccion)) {
        tag = EstadoRejilla::Ordenada;
        return;
    }
    ordenar_por_columna(seccion, m_modelo->marca(seccion));
    // The rebuild follows the sort because mapa_filas holds list indices.
    cargar_filas_supervision();
    tag = EstadoRejilla::Normal;
}

void TRejillaSupervision::JvContenidoHeaderStringGridSectionTrack(int seccion, int ancho)
{
    // Resizes made by JvContenidoStringGridHorizontalScroll are not the operator's and are not
    // stored.
    if (m_ajustando)
        return;
    if (seccion >= 0 && seccion < int(anchos_cabecera.size()))
        anchos_cabecera[size_t(seccion)] = ancho;
}

void TRejillaSupervision::JvContenidoStringGridHorizontalScroll(int primera_columna)
{
    // Set around the resizes below, because resizeSection emits sectionResized, which reaches
    // JvContenidoHeaderStringGridSectionTrack.
    m_ajustando = true;
    QHeaderView *cab = cabecera();
    cab->setMaximumSectionSize(10000);
    cab->setMinimumSectionSize(3);
    // Section 0 always stays shown. Example: primera_columna 3 hides sections 1 and 2 and shows
    // sections 3 to 6 at their stored widths.
    for (int s = 1; s < NUM_COLUMNAS; ++s) {
        if (s < primera_columna) {
            cab->hideSection(s);
            continue;
        }
        cab->showSection(s);
        if (anchos_cabecera[size_t(s)] > 0)
            cab->resizeSection(s, anchos_cabecera[size_t(s)]);
    }
    m_ajustando = false;
}
