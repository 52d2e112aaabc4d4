/*
 * Shows the conversation queue as a tool window: a two-column list with one line per station held
 * by m_cola, plus a chat window per station, created on demand and kept in m_ventanas. Incoming
 * texts and drop counts pass through m_cola, whose cambiado signal then drives the list. m_items
 * maps each station to its line, so a single change needs no search. The popup, the double click
 * and closing all act through the current line's station number, stored under kRolPuesto.
 */
#include "UColaMensajes.h"

#include "Columnas.h"
#include "IniFile.h"
#include "Paths.h"
#include "UMonitor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Config.ini section that holds this list's column widths, both when reading and when saving.
const QString kSeccion = QStringLiteral("JvListViewMensajes0");

} // namespace

TFrmColaMensajes::TFrmColaMensajes(QWidget *parent)
    : QWidget(parent, Qt::Tool), m_idioma(QStringLiteral("FrmColaMensajes"))
{
    setObjectName(QStringLiteral("FrmColaMensajes"));
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    JvListViewMensajes = new QTreeWidget(this);
    JvListViewMensajes->setObjectName(QStringLiteral("JvListViewMensajes"));
    JvListViewMensajes->setColumnCount(2);
    JvListViewMensajes->setRootIsDecorated(false);
    JvListViewMensajes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    JvListViewMensajes->setContextMenuPolicy(Qt::CustomContextMenu);
    JvListViewMensajes->header()->setStretchLastSection(false);
    JvListViewMensajes->header()->resizeSection(0, 120);
    JvListViewMensajes->header()->resizeSection(1, 100);
    // The filter watches the list's focus so eventFilter can colour its header; the call below
    // paints the unfocused look first.
    JvListViewMensajes->installEventFilter(this);
    capa->addWidget(JvListViewMensajes);
    colorear_cabecera(false);

    JvListViewMensajesPopup = new QMenu(this);
    BorrarConversacion = JvListViewMensajesPopup->addAction(QString());
    BorrarConversacion->setObjectName(QStringLiteral("BorrarConversacion"));
    Borrartodaslasconversaciones = JvListViewMensajesPopup->addAction(QString());
    Borrartodaslasconversaciones->setObjectName(QStringLiteral("Borrartodaslasconversaciones"));
    connect(BorrarConversacion, &QAction::triggered, this, &TFrmColaMensajes::BorrarConversacionClick);
    connect(Borrartodaslasconversaciones, &QAction::triggered, this,
            &TFrmColaMensajes::BorrartodaslasconversacionesClick);

    connect(JvListViewMensajes, &QTreeWidget::itemDoubleClicked, this,
            [this] { JvListViewMensajesDblClick(); });
    // Over a line the popup opens for it; elsewhere the selection is cleared and no menu opens.
    connect(JvListViewMensajes, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        QTreeWidgetItem *i = JvListViewMensajes->itemAt(p);
        if (!i) {
            JvListViewMensajes->clearSelection();
            JvListViewMensajes->setCurrentItem(nullptr);
            return;
        }
        JvListViewMensajes->setCurrentItem(i);
        JvListViewMensajesPopup->popup(JvListViewMensajes->viewport()->mapToGlobal(p));
    });
    // Station 0 stands for a change to the whole queue, so every line is rebuilt; any other number
    // touches only that station's line.
    connect(&m_cola, &TColaMensajes::cambiado, this, [this](qint32 puesto) {
        if (puesto == 0)
            redibujar();
        else
            actualizar(puesto);
    });
    m_icono = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    resize(240, 200);
    rotular();
    redibujar();
}

TFrmColaMensajes::~TFrmColaMensajes() = default;

QString TFrmColaMensajes::titulo(qint32 puesto) const
{
    // m_con_texto_puesto stays false until the first language switch: before it lines show the
    // bare station title, after it the translated word plus a space comes first.
    return m_con_texto_puesto ? TColaMensajes::titulo(puesto, m_idioma.text(QStringLiteral("Puesto")) + QLatin1Char(' '))
                              : TColaMensajes::titulo(puesto);
}

void TFrmColaMensajes::pintar(QTreeWidgetItem &i, const TConversacion &c) const
{
    // An unchanged value is not set again: the view repaints only what changed.
    i.setText(0, titulo(c.puesto));
    i.setText(1, c.hora);
    // kRolNoLeido holds 120 for unread and 0 for read, and the bold first column marks the same
    // state.
    i.setData(0, kRolNoLeido, c.no_leido ? 120 : 0);
    QFont f = i.font(0);
    f.setBold(c.no_leido);
    i.setFont(0, f);
}

void TFrmColaMensajes::redibujar()
{
    // The current station number is read before clear() deletes the items; -1 stands for no
    // selection.
    const QTreeWidgetItem *actual = JvListViewMensajes->currentItem();
    const int seleccionado = actual ? actual->data(0, kRolPuesto).toInt() : -1;
    const QSignalBlocker bloqueo(JvListViewMensajes);
    JvListViewMensajes->clear();
    m_items.clear();
    for (const TConversacion &c : m_cola.conversaciones()) {
        auto *i = new QTreeWidgetItem;
        i->setData(0, kRolPuesto, c.puesto);
        i->setIcon(0, m_icono);
        pintar(*i, c);
        JvListViewMensajes->addTopLevelItem(i);
        m_items.insert(c.puesto, i);
        // A station still in the queue gets its selection back; if it left, the list has no
        // current line.
        if (c.puesto == seleccionado)
            JvListViewMensajes->setCurrentItem(i);
    }
}

void TFrmColaMensajes::actualizar(qint32 puesto)
{
    const TConversacion *c = m_cola.buscar(puesto);
    QTreeWidgetItem *i = m_items.value(puesto);
    // The queue no longer holds the station, so its line leaves m_items and is deleted, which also
    // takes it out of the tree.
    if (!c) {
        m_items.remove(puesto);
        delete i;
        return;
    }
    if (!i) {
        // A new line goes last, as in the queue.
        i = new QTreeWidgetItem;
        i->setData(0, kRolPuesto, puesto);
        i->setIcon(0, m_icono);
        pintar(*i, *c);
        JvListViewMensajes->addTopLevelItem(i);
        m_items.insert(puesto, i);
        return;
    }
    pintar(*i, *c);
}

TFrmMen *TFrmColaMensajes::ventana(qint32 puesto) const
{
    const auto it = m_ventanas.find(puesto);
    return it == m_ventanas.end() ? nullptr : it->second.get();
}

bool TFrmColaMensajes::activa(const TFrmMen *v) const
{
    // Only a visible window that is also the application's active window counts; the queue is told
    // this with each text.
    return v && v->isVisible() && QApplication::activeWindow() == v;
}

void TFrmColaMensajes::MensajeRecibido(qint32 puesto, const QString &texto)
{
    TFrmMen *v = ventana(puesto);
    for (const QString &t : m_cola.MensajeRecibido(puesto, texto, activa(v)))
        v->mostrar_recibido(t);
}

void TFrmColaMensajes::MensajesDescartados(qint32 puesto, qint64 cuantos)
{
    TFrmMen *v = ventana(puesto);
    if (const qint64 n = m_cola.descartar(puesto, cuantos, activa(v)))
        v->mostrar_descartados(n);
}

void TFrmColaMensajes::LoadListViewConversacion(qint32 puesto, const QString &texto, bool no_leido)
{
    m_cola.LoadListViewConversacion(puesto, texto, no_leido);
}

void TFrmColaMensajes::MuestraConversacion(qint32 puesto, const QStringList &textos, qint64 descartados)
{
    TFrmMen *v = ventana(puesto);
    if (!v) {
        // The callback reads enviar_mensaje at send time, so setting it later still works, and
        // returns false while it is unset. It captures this, and the window lives in m_ventanas,
        // so it never outlives this object.
        auto nueva = std::make_unique<TFrmMen>(
            puesto, [this](qint32 n, const QString &t) { return enviar_mensaje ? enviar_mensaje(n, t) : false; });
        nueva->setFont(font());
        if (m_con_texto_puesto)
            nueva->cambiar_idioma(TColaMensajes::titulo(puesto, m_idioma.text(QStringLiteral("Conversacion")) + QLatin1Char(' ')));
        v = nueva.get();
        m_ventanas.emplace(puesto, std::move(nueva));
    }
    if (descartados > 0)
        v->mostrar_descartados(descartados);
    for (const QString &t : textos)
        v->mostrar_recibido(t);
    v->show();
    v->raise();
    v->activateWindow();
}

void TFrmColaMensajes::cerrar_conversacion(qint32 puesto)
{
    m_ventanas.erase(puesto);
}

void TFrmColaMensajes::IniciarConversacion(qint32 puesto)
{
    // An empty, already-read entry gives the station a line before its window opens with no texts.
    LoadListViewConversacion(puesto, {}, false);
    MuestraConversacion(puesto, {});
}

void TFrmColaMensajes::JvListViewMensajesDblClick()
{
    const QTreeWidgetItem *i = JvListViewMensajes->currentItem();
    if (!i)
        return;
    const qint32 puesto = i->data(0, kRolPuesto).toInt();
    qint64 descartados = 0;
    const QStringList textos = m_cola.abrir(puesto, &descartados);
    MuestraConversacion(puesto, textos, descartados);
}

void TFrmColaMensajes::BorrarConversacionClick()
{
    const QTreeWidgetItem *i = JvListViewMensajes->currentItem();
    if (!i)
        return;
    const qint32 puesto = i->data(0, kRolPuesto).toInt();
    // The window goes before the queue entry, so no chat window remains for a station without a
    // line.
    cerrar_conversacion(puesto);
    m_cola.borrar(puesto);
}

void TFrmColaMensajes::BorrartodaslasconversacionesClick()
{
    m_ventanas.clear();
    m_cola.borrar_todas();
}

void TFrmColaMensajes::rotular()
{
    setWindowTitle(m_idioma.text(QStringLiteral("Caption")));
    JvListViewMensajes->setHeaderLabels(
        {m_idioma.text(QStringLiteral("HeaderConversacion")), m_idioma.text(QStringLiteral("HeaderHora"))});
    BorrarConversacion->setText(m_idioma.text(QStringLiteral("BorrarConversacion")));
    Borrartodaslasconversaciones->setText(m_idioma.text(QStringLiteral("Borrartodaslasconversaciones")));
}

void TFrmColaMensajes::cambiar_idioma(int)
{
    // Every switch retitles everything, whichever language it chose.
    rotular();
    // The language index is ignored; after any switch, lines and chat windows carry translated
    // prefixes for the rest of the run.
    m_con_texto_puesto = true;
    redibujar();
    for (auto &[puesto, v] : m_ventanas)
        v->cambiar_idioma(TColaMensajes::titulo(puesto, m_idioma.text(QStringLiteral("Conversacion")) + QLatin1Char(' ')));
}

void TFrmColaMensajes::leer_columnas()
{
    const IniFile ini(Paths::configIni());
    TColumnas::leer_columnas(ini, *JvListViewMensajes->header(), kSeccion, {});
}

void TFrmColaMensajes::guardar_columnas()
{
    IniFile ini(Paths::configIni());
    TColumnas::guardar_columnas(ini, *JvListViewMensajes->header(), kSeccion, {});
}

void TFrmColaMensajes::colorear_cabecera(bool foco)
{
    colorear_cabecera_lista(*JvListViewMensajes->header(), foco);
}

bool TFrmColaMensajes::eventFilter(QObject *watched, QEvent *event)
{
    // Only focus in and out of the list recolours the header; every event still goes on to the
    // base handler.
    if (watched == JvListViewMensajes && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        colorear_cabecera(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}

void TFrmColaMensajes::closeEvent(QCloseEvent *event)
{
    // The close is refused so the window, its queue and its chat windows survive; widths are
    // saved, the window hides and cerrado lets the main window's menu follow.
    event->ignore();
    guardar_columnas();
    hide();
    emit cerrado();
}
