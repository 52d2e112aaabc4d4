/*
 * Builds the action panel from up to four collapsible bars, their popup menu twin, and a scroll
 * bar that steps over the visible lines. construir fills the bars and the popup from a
 * ConjuntoAcciones and wires every button and action to m_registro by handler name. aplicar_regla
 * then shows, hides or greys items and is the step that sets tag to Final; JvAccionesResize waits
 * for that before it measures. Items hidden by a rule are tracked in m_ocultoPorRegla apart from
 * their widget state, because the scroll bar hides and shows the same buttons to scroll. Each bar
 * owns its header and item buttons, so deleting a bar drops all of them.
 */
#include "PanelAcciones.h"

#include "RegistroAcciones.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kAltoCabecera = 20;
constexpr int kAltoItem = 23;
constexpr int kEspacio = 10;   // the header's own frame beyond its height
} // namespace

// The header toggles the fold on click, and the body holds every item button in m_capa, so folding
// hides all items at once.
TBarraXP::TBarraXP(const QString &titulo, QWidget *parent) : QWidget(parent)
{
    m_cabecera = new QToolButton(this);
    m_cabecera->setText(titulo);
    m_cabecera->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_cabecera->setAutoRaise(true);
    m_cabecera->setArrowType(Qt::UpArrow);
    m_cabecera->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_cabecera->setFixedHeight(kAltoCabecera);
    m_cabecera->setStyleSheet(QStringLiteral("QToolButton { background: #808080; color: white; text-align: left; }"));
    connect(m_cabecera, &QToolButton::clicked, this, [this] { setPlegada(!m_plegada); });
    m_cuerpo = new QWidget(this);
    m_cuerpo->setAutoFillBackground(true);
    m_capa = new QVBoxLayout(m_cuerpo);
    m_capa->setContentsMargins(4, 2, 4, 2);
    m_capa->setSpacing(0);
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 4);
    capa->setSpacing(0);
    capa->addWidget(m_cabecera);
    capa->addWidget(m_cuerpo);
    setFocusPolicy(Qt::NoFocus);
}

QToolButton *TBarraXP::agregar(const QString &texto, const QIcon &icono)
{
    auto *b = new QToolButton(m_cuerpo);
    b->setText(texto);
    b->setIcon(icono);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedHeight(kAltoItem);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_capa->addWidget(b);
    // m_items keeps insertion order, which is the order lineas and item() walk the buttons.
    m_items << b;
    return b;
}

// Emits even when the state is unchanged; the panel connects this signal to its relayout, so each
// call re-measures.
void TBarraXP::setPlegada(bool plegada)
{
    m_plegada = plegada;
    m_cuerpo->setVisible(!plegada);
    m_cabecera->setArrowType(plegada ? Qt::DownArrow : Qt::UpArrow);
    emit plegadoCambiado();
}

// Only isHidden counts, so a button hidden by the scroll bar also counts as absent here. With no
// visible item the header loses its arrow and is disabled, so its clicks no longer fold or unfold
// the bar.
void TBarraXP::ajustarBotonPlegado()
{
    bool alguno = false;
    for (QToolButton *b : m_items)
        alguno = alguno || !b->isHidden();
    m_cabecera->setArrowType(alguno ? (m_plegada ? Qt::DownArrow : Qt::UpArrow) : Qt::NoArrow);
    m_cabecera->setEnabled(alguno);
}

TPanelAcciones::TPanelAcciones(const TRegistroAcciones &registro, QWidget *parent)
    : QWidget(parent), m_registro(registro)
{
    setObjectName(QStringLiteral("JvAcciones"));
    m_contenedor = new QWidget(this);
    m_contenedor->setObjectName(QStringLiteral("JvAccionesPanelXPBar"));
    m_capa = new QVBoxLayout(m_contenedor);
    m_capa->setContentsMargins(0, 0, 0, 0);
    m_capa->setSpacing(0);
    // The trailing stretch keeps the bars packed at the top; bars are inserted before it.
    m_capa->addStretch();
    JvAccionesScrollBar = new QScrollBar(Qt::Vertical, this);
    JvAccionesScrollBar->setObjectName(QStringLiteral("JvAccionesScrollBar"));
    // One step is one line (a header or an item), matching the maximum that JvAccionesResize sets
    // to the line count.
    JvAccionesScrollBar->setPageStep(1);
    JvAccionesScrollBar->hide();
    connect(JvAccionesScrollBar, &QScrollBar::valueChanged, this, &TPanelAcciones::JvAccionesScrollBarChange);
    auto *capa = new QHBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    capa->addWidget(m_contenedor);
    capa->addWidget(JvAccionesScrollBar);
}

void TPanelAcciones::recrear_barras()
{
    // Painting stays off until mostrar_barras turns it back on, so the half-built bars are never
    // shown.
    setUpdatesEnabled(false);
    JvAccionesScrollBar->hide();
    JvAccionesScrollBar->setValue(0);
    // Deleting the bars deletes their buttons, so the maps keyed by those buttons are cleared with
    // them.
    qDeleteAll(m_barras);
    m_barras.clear();
    m_ocultoPorRegla.clear();
    m_manejadores.clear();
    // Created from the last to the first; each new bar goes on top.
    for (int i = kBarras - 1; i >= 0; --i) {
        auto *barra = new TBarraXP(QString(), m_contenedor);
        barra->setObjectName(QStringLiteral("JvXPBarAcciones%1").arg(i));
        // A new bar takes the bars' own font, whatever the window's.
        barra->setFont(QFont(QStringLiteral("Tahoma"), 8));
        // A fold or unfold re-measures the lines and may show or hide the scroll bar.
        connect(barra, &TBarraXP::plegadoCambiado, this, &TPanelAcciones::JvAccionesResize);
        // Inserting at 0 while prepending keeps index i of m_barras equal to the bar's place from
        // the top, so definition 0 lands in the top bar.
        m_capa->insertWidget(0, barra);
        m_barras.prepend(barra);
    }
}

void TPanelAcciones::mostrar_barras(int n)
{
    // Bars at index n and beyond stay hidden; a view with two bar definitions shows bars 0 and 1
    // only.
    for (int i = 0; i < m_barras.size(); ++i)
        m_barras.at(i)->setVisible(i < n);
    setUpdatesEnabled(true);
    // Returns at once while tag is Pendiente, as construir leaves it, so the first real layout
    // waits for aplicar_regla.
    JvAccionesResize();
}

void TPanelAcciones::construir(const ConjuntoAcciones &acciones, const Texto &texto, const Icono &icono,
                               QMenu *popup)
{
    // Pendiente keeps JvAccionesResize idle until aplicar_regla sets Final.
    tag = Disposicion::Pendiente;
    recrear_barras();
    // Only the address is kept, so acciones must outlive any use of conjunto().
    m_conjunto = &acciones;
    m_entradas.clear();
    if (popup)
        popup->clear();
    // Each connection copies the handler name, so a click runs whatever m_registro has under that
    // name when clicked.
    const auto ejecutar = [this](const QString &manejador) { m_registro.ejecutar(manejador); };
    // Definitions beyond kBarras are ignored; six bar definitions fill bars 0 to 3.
    for (qsizetype i = 0; i < acciones.barras.size() && i < kBarras; ++i) {
        const BarraAccion &def = acciones.barras.at(i);
        TBarraXP *barra = m_barras.at(i);
        barra->cabecera()->setText(texto(def.clave));
        for (const ItemAccion &it : def.items) {
            QToolButton *b = barra->agregar(texto(it.clave), icono(it.icono));
            b->setObjectName(it.clave);
            // Enabled only when a handler of that name is registered; setItemHabilitado keeps the
            // same condition.
            b->setEnabled(m_registro.registrada(it.manejador));
            m_manejadores.insert(b, it.manejador);
            const QString manejador = it.manejador;
            connect(b, &QToolButton::clicked, this, [ejecutar, manejador] { ejecutar(manejador); });
        }
    }
    if (popup) {
        for (const EntradaPopup &e : acciones.popup) {
            // An empty key stands for a separator and gets no action, handler or place in
            // m_entradas.
            if (e.clave.isEmpty()) {
                popup->addSeparator();
                continue;
            }
            QAction *a = popup->addAction(icono(e.icono), texto(e.clave));
            a->setObjectName(e.clave);
            a->setEnabled(m_registro.registrada(e.manejador));
            m_manejadores.insert(a, e.manejador);
            const QString manejador = e.manejador;
            connect(a, &QAction::triggered, this, [ejecutar, manejador] { ejecutar(manejador); });
            m_entradas << a;
        }
    }
    // The count may exceed kBarras; mostrar_barras then simply shows all four.
    mostrar_barras(int(acciones.barras.size()));
}

TBarraXP *TPanelAcciones::barra(int i) const
{
    // value() yields nullptr for an index outside 0 to 3.
    return m_barras.value(i);
}

QToolButton *TPanelAcciones::item(int barra, const QString &clave) const
{
    // nullptr when the bar index is out of range or no button has that key; the first button with
    // the key wins.
    TBarraXP *b = m_barras.value(barra);
    if (!b)
        return nullptr;
    for (QToolButton *t : b->items()) {
        if (t->objectName() == clave)
            return t;
    }
    return nullptr;
}

QAction *TPanelAcciones::entrada(const QString &clave) const
{
    for (QAction *a : m_entradas) {
        if (a->objectName() == clave)
            return a;
    }
    return nullptr;
}

// The rule's state is recorded so lineas and itemVisible can ignore hides done by scrolling. With
// popup, the entry of the same key is enabled or disabled rather than hidden.
void TPanelAcciones::setItemVisible(int barra, const QString &clave, bool visible, bool popup)
{
    if (QToolButton *b = item(barra, clave)) {
        b->setHidden(!visible);
        m_ocultoPorRegla.insert(b, !visible);
    }
    if (popup)
        setEntradaHabilitada(clave, visible);
}

void TPanelAcciones::setItemHabilitado(int barra, const QString &clave, bool habilitado)
{
    // Enabling never turns on a button whose handler is unregistered.
    if (QToolButton *b = item(barra, clave))
        b->setEnabled(habilitado && m_registro.registrada(m_manejadores.value(b)));
}

void TPanelAcciones::setEntradaHabilitada(const QString &clave, bool habilitada)
{
    if (QAction *a = entrada(clave))
        a->setEnabled(habilitada && m_registro.registrada(m_manejadores.value(a)));
}

// grisea chooses greying over hiding for every item of the rule, while popup entries are always
// enabled or disabled by key. The fold buttons are adjusted before tag becomes Final and the first
// real layout runs.
void TPanelAcciones::aplicar_regla(const ReglaAcciones &regla)
{
    for (const ItemRegla &i : regla.items) {
        if (regla.grisea)
            setItemHabilitado(i.barra, i.clave, i.activo);
        else
            setItemVisible(i.barra, i.clave, i.activo, false);
    }
    for (auto it = regla.popup.cbegin(); it != regla.popup.cend(); ++it)
        setEntradaHabilitada(it.key(), it.value());
    ajustar_botones_plegado();
    tag = Disposicion::Final;
    JvAccionesResize();
}

void TPanelAcciones::aplicar_fuente(const QFont &fuente)
{
    // Only family and point size are copied, so weight or italics of the given font never reach
    // the bars.
    QFont f(fuente.family(), fuente.pointSize());
    for (TBarraXP *b : m_barras)
        b->setFont(f);
}

bool TPanelAcciones::itemVisible(int barra, const QString &clave) const
{
    QToolButton *b = item(barra, clave);
    // Reads the rule state, not isHidden, so an item scrolled out of view still counts as visible;
    // an unknown key gives false.
    return b && !m_ocultoPorRegla.value(b);
}

void TPanelAcciones::ajustar_botones_plegado()
{
    for (TBarraXP *b : m_barras)
        b->ajustarBotonPlegado();
}

QList<TPanelAcciones::Linea> TPanelAcciones::lineas() const
{
    QList<Linea> result;
    // Lines come in display order: for each shown bar, its header, then, unless the bar is folded,
    // its items not hidden by a rule, whether or not they are scrolled away.
    for (TBarraXP *b : m_barras) {
        // Bars the view does not use are no lines.
        if (b->isHidden())
            continue;
        result.append({b, nullptr});
        if (b->plegada())
            continue;
        for (QToolButton *t : b->items()) {
            if (!m_ocultoPorRegla.value(t))
                result.append({b, t});
        }
    }
    return result;
}

void TPanelAcciones::JvAccionesResize()
{
    if (tag != Disposicion::Final)
        return;
    int alto = 0;
    const QList<Linea> l = lineas();
    for (const Linea &linea : l)
        alto += linea.item ? kAltoItem : kAltoCabecera + kEspacio;
    // If the lines fit in either the container or the whole panel, every line comes back.
    // setValue(0) emits nothing when the value is already 0, so the explicit call restores any
    // line still scrolled out.
    if (m_contenedor->height() >= alto || height() >= alto) {
        JvAccionesScrollBar->hide();
        JvAccionesScrollBar->setValue(0);
        JvAccionesScrollBarChange(0);
    } else {
        // The maximum equals the line count; each step hides one more line from the top.
        JvAccionesScrollBar->setMaximum(int(l.size()));
        JvAccionesScrollBar->show();
    }
}

void TPanelAcciones::JvAccionesScrollBarChange(int posicion)
{
    const QList<Linea> l = lineas();
    for (qsizetype n = 0; n + 1 < l.size(); ++n) {
        const Linea &linea = l.at(n);
        const bool fuera = n < posicion;
        if (linea.item)
            linea.item->setHidden(fuera);
        else
            linea.barra->cabecera()->setFixedHeight(fuera ? 0 : kAltoCabecera);
    }
}

void TPanelAcciones::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every resize re-measures, so growing the panel can drop the scroll bar and bring all lines
    // back.
    JvAccionesResize();
}
