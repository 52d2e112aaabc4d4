#pragma once

#include "LanguageFile.h"
#include "ReglasAcciones.h"

#include <QColor>
#include <QHash>
#include <QWidget>

#include <memory>

class QHeaderView;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TMonitorImpresion;
class TPanelAcciones;
class TRegistroAcciones;
struct TTrabajo;

// A docked list's header: the focus colour on both ends while the list has the focus, else
// sin_foco, from desde when given (a gradient).
void colorear_cabecera_lista(QHeaderView &cabecera, bool foco, const QColor &desde = {});

// The print monitor's window: the tree of monitored printers, their held jobs and the printed
// jobs, the queue and printed bars and their popup. The tree follows TMonitorImpresion job by
// job: a change touches the node of the job that changed and its parent's text; it is drawn
// whole only when the printers or the language change. Closing hides it.
class TFrmMonitor : public QWidget
{
    Q_OBJECT
public:
    // The tree's item data: what the node is, and the job it shows.
    static constexpr int kRolNodo = Qt::UserRole;        // ReglasAcciones::NodoMonitor
    static constexpr int kRolImagen = Qt::UserRole + 1;  // image index 0..3
    static constexpr int kRolTrabajo = Qt::UserRole + 2; // TTrabajo *, as quintptr
    static constexpr int kRolImpresora = Qt::UserRole + 3; // the printer of a printer or held job

    // registro: where the bars' and popup's handlers are registered by name.
    explicit TFrmMonitor(TRegistroAcciones &registro, QWidget *parent = nullptr);
    ~TFrmMonitor() override;

    // The monitor's logic, given at loading; the window owns it from then on.
    void setMonitor(std::unique_ptr<TMonitorImpresion> monitor);
    TMonitorImpresion *monitor() const { return m_monitor.get(); }

    // Reads the monitored printers again (primera: at loading, then the first node is selected).
    void cargar_impresoras(bool primera);
    void cambiar_idioma(int idioma);
    // Registers the seven handlers and builds the bars and the popup from them.
    void registrar(TRegistroAcciones &registro);

    void ImprimirTrabajoClick();
    void ImprimirConResumenClick();
    void CancelarTrabajoClick();
    void CancelarTodosLosTrabajosClick();
    void IntentarReimprimirClick();
    void EliminarTrabajoClick();
    void EliminarTodosLosTrabajosClick();

    // Renders reports/Monitor.rtm for the job and sends it to the job's printer.
    bool imprimir_resumen(const TTrabajo &trabajo, QString *error);

    QTreeWidget *arbol() const { return JvMonitorTreeView; }
    TPanelAcciones *panel() const { return JvAccionesMonitor; }
    QMenu *popup() const { return JvMonitorPopupMenu; }
    ReglasAcciones::NodoMonitor nodo_seleccionado(bool *con_trabajos = nullptr) const;
    // The bar shown for the selection (0, 1; -1 none).
    int barra_visible() const { return m_barra; }

signals:
    // The window was closed (hidden): the main window's menu item follows.
    void cerrado();
    // A handler ran: the main window repaints.
    void repintar();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void redibujar();
    void agregado(TTrabajo *trabajo);
    void pasado_a_impresos(TTrabajo *trabajo);
    void quitado(TTrabajo *trabajo);
    void vaciar(QTreeWidgetItem *padre);
    QTreeWidgetItem *nodo_trabajo(TTrabajo *trabajo);
    void retitular(QTreeWidgetItem *padre);
    void actualizar_acciones();
    void colorear_cabecera(bool foco);
    TTrabajo *trabajo_seleccionado(bool impreso) const;
    // The job is still listed, held (impreso false) or printed, as the same job (serie).
    bool vivo(const TTrabajo *t, quint64 serie, bool impreso) const;
    // borra: the question cancels or removes jobs, and Enter answers No.
    bool preguntar(const char *clave, bool borra = false);
    // The selected job once the operator said yes to pregunta and it is still the same job in
    // the same list; nullptr otherwise.
    TTrabajo *trabajo_confirmado(bool impreso, const char *pregunta, bool borra = false);
    void avisar(const char *clave);
    void imprimir(bool con_resumen);
    QString t(const char *clave) const;

    LanguageFile m_idioma;
    TRegistroAcciones &m_registro;
    std::unique_ptr<TMonitorImpresion> m_monitor;
    QTreeWidget *JvMonitorTreeView = nullptr;
    TPanelAcciones *JvAccionesMonitor = nullptr;
    QMenu *JvMonitorPopupMenu = nullptr;
    // The nodes of the printers (by name), of the printed jobs, and of each job.
    QHash<QString, QTreeWidgetItem *> m_nodos_impresora;
    QTreeWidgetItem *m_nodo_impresos = nullptr;
    QHash<const TTrabajo *, QTreeWidgetItem *> m_nodos;
    int m_barra = -2;
};
