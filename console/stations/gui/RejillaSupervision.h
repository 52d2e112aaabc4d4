#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>

class QHeaderView;
class QWidget;
class TDatos;
class TDelegadoPuestos;
class TListaPuestos;
class TModeloPuestos;
class TVistaPuestos;

// The grid's tag: 1 while the rows are rebuilt (selection refused), -1 right after a sort.
enum class EstadoRejilla : int { Ordenada = -1, Normal = 0, Reconstruyendo = 1 };

// The selection of one node of the supervision tree. filas_marcadas: entry 0 the row of the
// last plain click, entry r (r >= 1) r when grid row r is selected, else 0. After each rebuild
// of the node's rows it holds exactly the node's number of rows + 1 entries.
struct TFilas_seleccionadas {
    qint32 indice_nodo = 0;
    QList<qint32> filas_marcadas;
};

// The supervision grid: the rows of the selected node of the supervision tree (the root, all
// stations, or one group), their selection per node, the header's sort of the station list
// and the repaints that the supervision tick and the actions ask for. Grid rows count from 1
// as the stations' `posicion` does. Everything runs on the window thread.
class TRejillaSupervision : public QObject
{
    Q_OBJECT
public:
    // datos gives the group names (none: every node shows every station).
    TRejillaSupervision(TListaPuestos &lista_puestos, TDatos *datos, QWidget *padre_vista,
                        QObject *parent = nullptr);
    ~TRejillaSupervision() override;

    // JvContenidoStringGrid; its header is JvContenidoHeaderStringGrid.
    TVistaPuestos *vista() const;
    QHeaderView *cabecera() const;
    TModeloPuestos *modelo() const { return m_modelo; }

    // Entry r-1: the index in the station list of the station shown in grid row r.
    QList<qint32> mapa_filas;
    // One record per node of the supervision tree, at the node's absolute index; the tree
    // creates them.
    QList<TFilas_seleccionadas> selecciones;
    // Header section widths as last set by the operator.
    std::array<qint32, 7> anchos_cabecera{};
    // 1 while the rows are rebuilt (selection refused), -1 right after a sort, else 0. The
    // caller of mostrar_supervision sets it back to 0 when it has done.
    EstadoRejilla tag = EstadoRejilla::Normal;
    // The selected node: its absolute index and its data (a Grupos.ID, 0 for the root).
    int indice_nodo = 0;
    qint32 id_grupo = 0;

    // The state pictures, owned by the caller (nullptr: the pictures drawn in code).
    void poner_iconos_estado(const std::array<QIcon, 11> *iconos);
    void poner_altura_filas(int altura);
    int altura_filas() const;
    // Sets the section widths from anchos_cabecera (entries above 0).
    void aplicar_anchos_cabecera();

    // Shows the rows of a node: header text key "Puestos", the current sort re-applied, the
    // rows rebuilt.
    void mostrar_supervision(int indice_nodo, qint32 id_grupo);
    void cargar_filas_supervision();
    // columna: 0 number, 3 account, 4 time; direccion: 0 descending, 1 ascending.
    void ordenar_puestos(int columna, int direccion);
    void ordenar_por_columna(int seccion, int marca);

    void repintar_fila(int fila);
    void repintar_celda(int fila, int columna);
    bool fila_seleccionada(int fila);

    // The selected rows of the current node that have a station, in row order.
    QList<int> filas_marcadas_actuales() const;

    // Handlers.
    bool JvContenidoStringGridSelectCell(int fila, bool mayusculas);
    void JvContenidoStringGridExit();
    void JvContenidoHeaderStringGridSectionClick(int seccion);
    void JvContenidoHeaderStringGridSectionTrack(int seccion, int ancho);
    // The sections from 1 on left of the first column shown are collapsed, the others get
    // their stored widths.
    void JvContenidoStringGridHorizontalScroll(int primera_columna);

signals:
    // The selection of the current node changed (the actions must be re-evaluated).
    void seleccion_cambiada();
    // The grid lost the focus: the pane header takes its unfocused colour.
    void rejilla_abandonada();
    // The view's header text, as a language key.
    void texto_cabecera(const QString &clave);

private:
    TFilas_seleccionadas *seleccion_nodo();
    const TFilas_seleccionadas *seleccion_nodo() const;
    bool fila_marcada(int fila) const;
    QString nombre_grupo() const;
    void ajustar_barra_vertical();
    void limpiar_seleccion(TFilas_seleccionadas &seleccion);

    TListaPuestos &m_lista;
    TDatos *m_datos;
    std::array<QIcon, 11> m_iconos_provisionales;
    TModeloPuestos *m_modelo;
    TDelegadoPuestos *m_delegado;
    QPointer<TVistaPuestos> m_vista;
    bool m_ajustando = false;   // widths set by the code, not by the operator
};
