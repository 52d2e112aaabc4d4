#pragma once

#include "ModosVentana.h"

#include <QWidget>

#include <functional>

class LanguageFile;
class QLabel;
class QStackedWidget;
class TDatos;
class TRegistroAcciones;
class TVistaContenido;

// A pane header: white bold text on grey.
QLabel *crear_cabecera(QWidget *parent, const QString &nombre);

// The detail panel under the content list (JvPanelDetalle): the operators', the stations
// list's and the restart notice's details.
class TPanelDetalle : public QWidget
{
    Q_OBJECT
public:
    TPanelDetalle(const LanguageFile &traductor, QWidget *parent = nullptr);

    void ocultar();
    void operadores(const QString &operador);
    // grupo: the selected group's name, empty for all the stations.
    void puestos(ModoContenido modo, const QString &grupo, int cuenta);
    void reiniciar();
    void aplicar_textos();

signals:
    // JvLabelCambioOperador was clicked.
    void cambioOperador();
    // A text for status panel 3 (a language key) and its picture.
    void estado(const QString &clave, int icono);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    const LanguageFile &m_traductor;
    QLabel *m_cabecera;
    QLabel *m_label1;
    QLabel *m_label2;
    QLabel *m_cambioOperador;
};

// The content area: its header, the list views with their detail panel, the panel of the
// supervision grid and the panel of the accounts grid. Each list view fills the list from
// the data module.
class TContenido : public QWidget
{
    Q_OBJECT
public:
    enum class Panel { Lista, Rejilla, Cuentas };
    // The number of stations of a group (empty: all of them).
    using Contar = std::function<int(const QString &grupo)>;

    TContenido(const LanguageFile &traductor, TRegistroAcciones &registro, QWidget *parent = nullptr);

    void setDatos(TDatos *datos) { m_datos = datos; }
    void setContar(Contar contar) { m_contar = std::move(contar); }
    void setOperador(std::function<QString()> operador) { m_operador = std::move(operador); }

    TVistaContenido *lista() const { return m_lista; }
    TPanelDetalle *detalle() const { return m_detalle; }
    QWidget *panel(Panel p) const;
    void mostrar_panel(Panel p);
    void setCabecera(const QString &clave);

    // grupo: a Grupos.ID, -1 for all; nombre_grupo: the node's text (empty for the root).
    void mostrar_puestos(qint32 grupo, const QString &nombre_grupo);
    void mostrar_informes();
    void mostrar_parametros();
    void mostrar_operadores();
    // The accounts view; false when nothing shows the accounts yet (no hook).
    bool mostrar_cuentas();
    // Reads the accounts and refreshes their actions when the accounts view is shown.
    void setAlMostrarCuentas(std::function<void()> hook) { m_al_mostrar_cuentas = std::move(hook); }
    void mostrar_movimientos();
    void mostrar_detalle(TipoDetalle tipo);
    // Double click and Enter on the list, and the "abrir" action: the action of the mode.
    void JvContenidoListViewDblClick();

private:
    // The action of the list's mode, with or without a selected item.
    QString accion_lista(bool seleccion) const;
    QString t(const char *clave) const;

    const LanguageFile &m_traductor;
    TRegistroAcciones &m_registro;
    TDatos *m_datos = nullptr;
    Contar m_contar;
    std::function<QString()> m_operador;
    std::function<void()> m_al_mostrar_cuentas;
    QLabel *m_cabecera;
    QStackedWidget *m_pila;
    QWidget *m_panelLista;
    TVistaContenido *m_lista;
    TPanelDetalle *m_detalle;
    QWidget *m_panelRejilla;
    QWidget *m_panelCuentas;
    QString m_grupo;   // the stations view's group name
};
