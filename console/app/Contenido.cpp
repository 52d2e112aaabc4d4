/*
 * Builds the content pane: a grey header label over a stack of three panels. These are the list
 * with a detail panel beneath it, the grid panel and the accounts panel. Each mostrar_* call sets
 * the header from a language key, fills m_lista through a view helper or directly, and then
 * chooses the detail panel's layout. A double click or Enter on the list runs, through the action
 * registry, an action chosen from the mode and from whether a row is selected.
 */
#include "Contenido.h"
#include "Latin1.h"

#include "Clock.h"
#include "LanguageFile.h"
#include "Movimientos.h"
#include "Umdatos.h"
#include "RegistroAcciones.h"
#include "VistaContenido.h"
#include "VistasLista.h"

#include <QEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

QLabel *crear_cabecera(QWidget *parent, const QString &nombre)
{
    auto *l = new QLabel(parent);
    l->setObjectName(nombre);
    l->setStyleSheet(L("QLabel { background: #808080; color: white; font-weight: bold; padding: 3px; }"));
    return l;
}

TPanelDetalle::TPanelDetalle(const LanguageFile &traductor, QWidget *parent)
    : QWidget(parent), m_traductor(traductor)
{
    setObjectName(L("JvPanelDetalle"));
    setMinimumHeight(80);
    auto *capa = new QVBoxLayout(this);
    m_cabecera = crear_cabecera(this, L("JvDetalleHeader"));
    m_label1 = new QLabel(this);
    m_label1->setObjectName(L("JvPanelDetalleLabel1"));
    m_label2 = new QLabel(this);
    m_label2->setObjectName(L("JvPanelDetalleLabel2"));
    m_cambioOperador = new QLabel(this);
    m_cambioOperador->setObjectName(L("JvLabelCambioOperador"));
    m_cambioOperador->setStyleSheet(L("QLabel { color: blue; text-decoration: underline; }"));
    m_cambioOperador->setCursor(Qt::PointingHandCursor);
    // The filter makes a release on the link label emit cambioOperador, and the event is consumed
    // there.
    m_cambioOperador->installEventFilter(this);
    capa->addWidget(m_cabecera);
    capa->addWidget(m_label1);
    capa->addWidget(m_label2);
    capa->addWidget(m_cambioOperador);
    // The panel stays hidden until mostrar_detalle shows one of its layouts; the link text is set
    // at once.
    hide();
    aplicar_textos();
}

void TPanelDetalle::aplicar_textos()
{
    m_cambioOperador->setText(m_traductor.text(L("CambioOperador")));
}

bool TPanelDetalle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_cambioOperador && event->type() == QEvent::MouseButtonRelease) {
        emit cambioOperador();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TPanelDetalle::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // JvPanelDetalleResize: label 1 as wide as the panel minus its left minus 10.
    m_label1->setMaximumWidth(qMax(0, width() - m_label1->x() - 10));
}

void TPanelDetalle::ocultar()
{
    hide();
}

void TPanelDetalle::operadores(const QString &operador)
{
    show();
    m_label1->setText(m_traductor.text(L("DetOpActual")));
    m_label2->setText(operador);
    m_label2->show();
    m_cambioOperador->show();
}

void TPanelDetalle::puestos(ModoContenido modo, const QString &grupo, int cuenta)
{
    auto t = [this](const char *k) { return m_traductor.text(L(k)); };
    show();
    m_label1->setText(t("DetTipoConexion") + QStringLiteral("  ") +
                      t(modo == ModoContenido::PuestosHost ? "DetHost" : "DetIP"));
    const QString str1 = t("str_1");
    if (!grupo.isEmpty())
        m_label2->setText(str1.chopped(qMin<qsizetype>(2, str1.size())) + QLatin1Char(' ') + grupo +
                          QStringLiteral(": ") + QString::number(cuenta));
    else
        m_label2->setText(str1 + QString::number(cuenta));
    m_label2->show();
    m_cambioOperador->hide();
}

void TPanelDetalle::reiniciar()
{
    show();
    m_label1->setText(m_traductor.text(L("DetReiniciar")));
    m_label2->hide();
    m_cambioOperador->hide();
    // Sends the DetReiniciar key, with 0, through the estado signal.
    emit estado(L("DetReiniciar"), 0);
}

TContenido::TContenido(const LanguageFile &traductor, TRegistroAcciones &registro, QWidget *parent)
    : QWidget(parent), m_traductor(traductor), m_registro(registro)
{
    setObjectName(L("JvContenidoMonitor"));
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    m_cabecera = crear_cabecera(this, L("JvContenidoHeader"));
    capa->addWidget(m_cabecera);
    m_pila = new QStackedWidget(this);
    m_pila->setObjectName(L("JvContenido"));
    // Stretch 1 gives the stack all the height below the header.
    capa->addWidget(m_pila, 1);

    m_panelLista = new QWidget(m_pila);
    m_panelLista->setObjectName(L("JvContenidoPanelListView"));
    auto *capaLista = new QVBoxLayout(m_panelLista);
    capaLista->setContentsMargins(0, 0, 0, 0);
    m_lista = new TVistaContenido(m_panelLista);
    capaLista->addWidget(m_lista, 1);
    m_detalle = new TPanelDetalle(m_traductor, m_panelLista);
    capaLista->addWidget(m_detalle);
    m_pila->addWidget(m_panelLista);

    m_panelRejilla = new QWidget(m_pila);
    m_panelRejilla->setObjectName(L("JvContenidoPanelStringGrid"));
    auto *capaRejilla = new QVBoxLayout(m_panelRejilla);
    capaRejilla->setContentsMargins(0, 0, 0, 0);
    m_pila->addWidget(m_panelRejilla);

    m_panelCuentas = new QWidget(m_pila);
    m_panelCuentas->setObjectName(L("JvContenidoPanelDBGrid"));
    (new QVBoxLayout(m_panelCuentas))->setContentsMargins(0, 0, 0, 0);
    m_pila->addWidget(m_panelCuentas);

    // A double click and Enter both lead to the same handler.
    connect(m_lista, &TVistaContenido::dobleClic, this, &TContenido::JvContenidoListViewDblClick);
    connect(m_lista, &TVistaContenido::intro, this, &TContenido::JvContenidoListViewDblClick);
    // The "abrir" action does something only when the mode's own action is there.
    m_registro.registrar(
        L("JvContenidoListViewDblClick"), [this] { JvContenidoListViewDblClick(); },
        [this] { return m_registro.registrada(accion_lista(true)) || m_registro.registrada(accion_lista(false)); });
}

QString TContenido::t(const char *clave) const
{
    return m_traductor.text(L(clave));
}

QWidget *TContenido::panel(Panel p) const
{
    switch (p) {
    case Panel::Lista: return m_panelLista;
    case Panel::Rejilla: return m_panelRejilla;
    case Panel::Cuentas: return m_panelCuentas;
    }
    // This fallback covers a value outside the enum.
    return m_panelLista;
}

void TContenido::mostrar_panel(Panel p)
{
    m_pila->setCurrentWidget(panel(p));
}

void TContenido::setCabecera(const QString &clave)
{
    m_cabecera->setText(m_traductor.text(clave));
}

void TContenido::mostrar_puestos(qint32 grupo, const QString &nombre_grupo)
{
    setCabecera(L("Equipos"));
    m_grupo = nombre_grupo;
    // The view helper is a temporary built over m_lista for this one call.
    TVistaEquipos(m_traductor, *m_lista).mostrar(m_datos, grupo);
    mostrar_detalle(TipoDetalle::Puestos);
}

void TContenido::mostrar_informes()
{
    setCabecera(L("Informes"));
    TVistaInformes(m_traductor, *m_lista).mostrar();
    mostrar_detalle(TipoDetalle::Ninguno);
}

void TContenido::mostrar_parametros()
{
    setCabecera(L("Parametros"));
    // There is no mostrar_detalle call here, so the detail panel keeps whatever the previous mode
    // left.
    TVistaParametros(m_traductor, *m_lista).mostrar();
}

void TContenido::mostrar_operadores()
{
    setCabecera(L("Operadores"));
    TVistaOperadores(m_traductor, *m_lista).mostrar(m_datos);
    mostrar_detalle(TipoDetalle::Operadores);
}

bool TContenido::mostrar_cuentas()
{
    setCabecera(L("Cuentas"));
    // Without a handler, this returns false with the header already set.
    if (!m_al_mostrar_cuentas)
        return false;
    m_al_mostrar_cuentas();
    return true;
}

void TContenido::mostrar_movimientos()
{
    setCabecera(L("MovCuentas"));
    QList<FilaContenido> filas;
    // Without data, the list shows the columns with no rows.
    if (m_datos) {
        // Style pictures until the console's own image list lands.
        const QIcon tiempo = style()->standardIcon(QStyle::SP_BrowserReload);
        const QIcon copias = style()->standardIcon(QStyle::SP_FileIcon);
        // A nonzero "inf" option is passed on to Movimientos::de_hoy.
        const bool inf = m_datos->opcion(L("inf")).toInt() != 0;
        for (TFilaMovimiento &m : Movimientos::de_hoy(m_datos->db(), Clock::current().today(), inf))
            filas.append({std::move(m.textos), m.tipomov == 0 ? tiempo : copias, QVariant(m.id)});
    }
    QList<QPair<QString, int>> columnas;
    for (const char *k : {"LVCuenta", "LVFecha", "LVHora", "LVConcepto", "LVsaldoant", "LVmovimiento", "LVsaldofin"})
        columnas.append({m_traductor.text(L(k)), 80});
    m_lista->mostrar(ModoContenido::Movimientos, false, columnas, false, std::move(filas));
}

void TContenido::mostrar_detalle(TipoDetalle tipo)
{
    switch (tipo) {
    case TipoDetalle::Operadores:
        // The operator is empty when there is no callback, and the count is 0 when there is no
        // counting callback.
        m_detalle->operadores(m_operador ? m_operador() : QString());
        break;
    case TipoDetalle::Puestos:
        m_detalle->puestos(m_lista->modo(), m_grupo, m_contar ? m_contar(m_grupo) : 0);
        break;
    case TipoDetalle::Reiniciar:
        m_detalle->reiniciar();
        break;
    default:
        m_detalle->ocultar();
        break;
    }
}

// sel: a row is selected. For example, Operadores gives editar_permisos_operador with a selection
// and nuevo_operador without one; Parametros and Informes give an empty action without a
// selection. Movimientos and Ninguno always give an empty action.
QString TContenido::accion_lista(bool sel) const
{
    switch (m_lista->modo()) {
    case ModoContenido::Parametros: return sel ? L("mostrar_opciones") : QString();
    case ModoContenido::Operadores: return L(sel ? "editar_permisos_operador" : "nuevo_operador");
    case ModoContenido::Informes: return sel ? L("mostrar_listados") : QString();
    case ModoContenido::PuestosIP:
    case ModoContenido::PuestosHost: return L(sel ? "modificar_puesto" : "nuevo_puesto");
    case ModoContenido::Ninguno:
    case ModoContenido::Movimientos: break;
    }
    return {};
}

void TContenido::JvContenidoListViewDblClick()
{
    // seleccionado() >= 0 means a row is selected.
    const QString accion = accion_lista(m_lista->seleccionado() >= 0);
    // An empty action runs nothing.
    if (!accion.isEmpty())
        m_registro.ejecutar(accion);
}
