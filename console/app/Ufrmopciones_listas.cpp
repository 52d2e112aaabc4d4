// The settings dialog's lists (schedules, limits, vouchers, packs, monitored printers), its
// state pictures and the summary-sheet designer.
#include "Ufrmopciones.h"

#include "ElegirIcono.h"
#include "IconosEstado.h"
#include "Impresoras.h"
#include "ListasCuentas.h"
#include "ListasOpciones.h"
#include "MessageBox.h"
#include "ResumenMonitor.h"
#include "TextosConsola.h"
#include "Paths.h"
#include "Report.h"
#include "ReportDesigner.h"
#include "UFrmNameObject.h"
#include "UFrmRates.h"
#include "Ufrmnimp.h"
#include "Umdatos.h"
#include "UnCopias.h"
#include "Unbonos.h"
#include "Untarfija.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Item data role under which column 0 of every row keeps its key: a qint64 id for schedules,
// limits and printers, and the CODIGO string for vouchers and packs.
constexpr int kIdOpcion = Qt::UserRole;

// Builds a flat, read-only, single-selection tree used as either a list or a grid. A one-column
// list also hides its header, so callers that want it shown must turn it back on.
QTreeWidget *lista(const char *nombre, const QStringList &columnas)
{
    auto *l = new QTreeWidget;
    l->setObjectName(QLatin1String(nombre));
    l->setRootIsDecorated(false);
    l->setColumnCount(int(columnas.size()));
    l->setHeaderLabels(columnas);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (columnas.size() == 1)
        l->setHeaderHidden(true);
    return l;
}

QPushButton *boton(const QString &texto, const QString &nombre)
{
    auto *b = new QPushButton(texto);
    b->setObjectName(nombre);
    return b;
}

// A page: the list on the left, its buttons on the right.
QWidget *pagina(const char *nombre, QWidget *contenido, const QList<QPushButton *> &botones)
{
    auto *p = new QWidget;
    p->setObjectName(QLatin1String(nombre));
    auto *h = new QHBoxLayout(p);
    // The list gets stretch factor 1 so it takes the spare width. The stretch after the buttons
    // keeps them packed at the top.
    h->addWidget(contenido, 1);
    auto *v = new QVBoxLayout;
    for (QPushButton *b : botones)
        v->addWidget(b);
    v->addStretch();
    h->addLayout(v);
    return p;
}

// The selected item's key, or the current row's for the grids (a grid always has one).
QTreeWidgetItem *actual(QTreeWidget *l, bool rejilla)
{
    // A plain list only counts its current item while it is still selected, so clearing the
    // selection gives nullptr. A grid takes its current item as is, or falls back to row 0. An
    // empty grid or list gives nullptr either way.
    QTreeWidgetItem *item = l->currentItem();
    if (item && (rejilla || item->isSelected()))
        return item;
    return rejilla && l->topLevelItemCount() > 0 ? l->topLevelItem(0) : nullptr;
}

// The list's rows afresh, each with its key (and the icon, when given).
void llenar_lista(QTreeWidget *l, const QList<ListasOpciones::Fila> &filas, const QIcon &icono = {})
{
    // clear() deletes the old items, so no earlier QTreeWidgetItem pointer survives a reload.
    l->clear();
    for (const ListasOpciones::Fila &f : filas) {
        auto *item = new QTreeWidgetItem(l, {f.texto});
        if (!icono.isNull())
            item->setIcon(0, icono);
        item->setData(0, kIdOpcion, f.id);
    }
}

// The grid's current row once the operator said Yes to the question; nullptr otherwise.
QTreeWidgetItem *fila_a_borrar(QWidget *padre, QTreeWidget *rejilla, const QString &titulo, const QString &texto)
{
    // Grid mode, so with no current item the first row is the one offered for deletion. No is the
    // default button, so pressing Enter keeps the row.
    QTreeWidgetItem *item = actual(rejilla, true);
    if (!item
        || MessageBox::show(padre, titulo, texto, MessageBox::Icon::Question, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) != QMessageBox::Yes)
        return nullptr;
    return item;
}

// Parallel to kBotones: entry i is the picture label and button of state slot i + 2. Both arrays
// need six entries for construir_colores's loop.
const char *const kImagenes[] = {"ImageDesactivado", "ImageAdministrador", "ImageLibre",
                                 "ImageOcupado", "ImageDetenido", "ImageUsoLibre"};
const char *const kBotones[] = {"ButtonDesactivado", "ButtonAdministrador", "ButtonLibre",
                                "ButtonOcupado", "ButtonDetenido", "ButtonUsoLibre"};

} // namespace

// Each part is truncated toward zero before combining: 1.9 hours and 30.7 minutes give 1*60 + 30 =
// 90.
int Tfrmopciones::minutos_de(double horas, double minutos)
{
    return int(horas) * 60 + int(minutos);
}

QWidget *Tfrmopciones::construir_colores()
{
    auto *g = new QGroupBox(t("TColores"));
    g->setObjectName(QStringLiteral("TColores"));
    auto *grid = new QGridLayout(g);
    // Six picture and button pairs in three rows of two. Pair i goes to row i/2, with its picture
    // in column (i%2)*2 and its button just right of it; i = 3 gives row 1, columns 2 and 3.
    // Restore then takes row 3 across all four columns.
    for (int i = 0; i < 6; ++i) {
        auto *img = new QLabel;
        img->setObjectName(QLatin1String(kImagenes[i]));
        img->setFixedSize(16, 16);
        auto *b = boton(t(kBotones[i]), QLatin1String(kBotones[i]));
        imagenes[size_t(i)] = img;
        botones_icono[size_t(i)] = b;
        grid->addWidget(img, i / 2, (i % 2) * 2);
        grid->addWidget(b, i / 2, (i % 2) * 2 + 1);
        // i is captured by value; button i edits state slot i + 2, so slots 0 and 1 get no button
        // here.
        connect(b, &QPushButton::clicked, this, [this, i] { ButtonIconoClick(i + 2); });
    }
    Restore = boton(t("Restore"), QStringLiteral("Restore"));
    grid->addWidget(Restore, 3, 0, 1, 4);
    connect(Restore, &QPushButton::clicked, this, &Tfrmopciones::RestoreClick);
    return g;
}

QList<QPushButton *> Tfrmopciones::botones_lista(QTreeWidget *lista, const char *anadir, Accion al_anadir,
                                                const char *modificar, Accion al_modificar, const char *borrar,
                                                Accion al_borrar)
{
    // Buttons are made in add, modify, delete order. Each is labelled with the translation of its
    // own name and carries that name as its object name.
    const std::pair<const char *, Accion> acciones[] = {{anadir, al_anadir}, {modificar, al_modificar}, {borrar, al_borrar}};
    QList<QPushButton *> botones;
    for (const auto &[nombre, accion] : acciones) {
        QPushButton *b = boton(t(nombre), QLatin1String(nombre));
        connect(b, &QPushButton::clicked, this, accion);
        botones << b;
    }
    // A double-click on a row runs the same handler as the modify button.
    connect(lista, &QTreeWidget::itemDoubleClicked, this, al_modificar);
    return botones;
}

void Tfrmopciones::construir_listas()
{
    PTListView_P5 = lista("PTListView_P5", {t("Esquemas")});
    // The pages are added to Pages1 in this order: schedules, limits, vouchers, print packs.
    Pages1->addWidget(pagina("TEsquemas", PTListView_P5,
                             botones_lista(PTListView_P5, "Btn5_1", &Tfrmopciones::Btn5_1Click, "Btn5_2",
                                           &Tfrmopciones::Btn5_2Click, "Btn5_3", &Tfrmopciones::Btn5_3Click)));

    auto *limites = new QWidget;
    auto *vl = new QVBoxLayout(limites);
    // Zero margins stop the inner layout adding a second margin inside the page's own.
    vl->setContentsMargins(0, 0, 0, 0);
    PTListView_P6 = lista("PTListView_P6", {t("Limites")});
    lbl_des = new QLabel;
    lbl_des->setObjectName(QStringLiteral("lbl_des"));
    lbl_des->setWordWrap(true);
    vl->addWidget(PTListView_P6, 1);
    vl->addWidget(lbl_des);
    const QList<QPushButton *> botones_limites =
        botones_lista(PTListView_P6, "Btn4_1", &Tfrmopciones::Btn4_1Click, "Btn4_2", &Tfrmopciones::Btn4_2Click,
                      "Btn4_3", &Tfrmopciones::Btn4_3Click);
    // Any change of current row rewrites the description label. cargar_limites blocks this signal
    // while it refills.
    connect(PTListView_P6, &QTreeWidget::currentItemChanged, this, &Tfrmopciones::PTListView_P6Change);
    Pages1->addWidget(pagina("TControlhorario", limites, botones_limites));

    DBGridbonos = lista("DBGridbonos", {t("Titbon0"), t("Titbon1"), t("Titbon3"), t("Titbon2")});
    // Column 2 holds the price text that cargar_bonos writes and stays hidden.
    DBGridbonos->setColumnHidden(2, true);
    Pages1->addWidget(pagina("TBonosTiempo", DBGridbonos,
                             botones_lista(DBGridbonos, "Btn6_1", &Tfrmopciones::Btn6_1Click, "Btn6_2",
                                           &Tfrmopciones::Btn6_2Click, "Btn6_3", &Tfrmopciones::Btn6_3Click)));

    DBGridCopias = lista("DBGridCopias", {t("Titcop0"), t("Titcop1"), t("Titcop2")});
    Pages1->addWidget(pagina("TBonosCopias", DBGridCopias,
                             botones_lista(DBGridCopias, "Btn3_1", &Tfrmopciones::Btn3_1Click, "Btn3_2",
                                           &Tfrmopciones::Btn3_2Click, "Btn3_3", &Tfrmopciones::Btn3_3Click)));
}

void Tfrmopciones::construir_impresoras(QWidget *p7)
{
    DBGrid_Imp = lista("DBGrid_Imp", {t("Titimp")});
    // lista() hid the header because there is one column; this grid shows it again.
    DBGrid_Imp->setHeaderHidden(false);
    auto *anadir = boton(t("AddPrinter"), QStringLiteral("AddPrinter"));
    ModPrinter = boton(t("ModPrinter"), QStringLiteral("ModPrinter"));
    ModPrinter->setEnabled(false);
    auto *borrar = boton(t("DelPrinter"), QStringLiteral("DelPrinter"));
    BtnResumen = boton(t("BtnResumen"), QStringLiteral("BtnResumen"));
    connect(anadir, &QPushButton::clicked, this, &Tfrmopciones::AddPrinterClick);
    // Double-clicking a row opens the modify flow for that printer.
    connect(DBGrid_Imp, &QTreeWidget::itemDoubleClicked, this, &Tfrmopciones::ModPrinterClick);
    connect(borrar, &QPushButton::clicked, this, &Tfrmopciones::DelPrinterClick);
    connect(BtnResumen, &QPushButton::clicked, this, &Tfrmopciones::BtnResumenClick);
    auto *contenido = pagina("PanelImpresoras", DBGrid_Imp, {anadir, ModPrinter, borrar, BtnResumen});
    // p7 must already own a QVBoxLayout; the cast is not checked.
    static_cast<QVBoxLayout *>(p7->layout())->addWidget(contenido, 1);
}

void Tfrmopciones::cargar_pagina_listas()
{
    // Only the page the dialog was opened for is loaded; any other entry loads nothing here.
    switch (m_entrada) {
    case EntradaOpciones::Esquemas: cargar_esquemas(); break;
    case EntradaOpciones::Control:
        cargar_limites();
        // No limit is current right after the reload, so the previous description is cleared.
        lbl_des->clear();
        break;
    case EntradaOpciones::Bonos: cargar_bonos(); break;
    case EntradaOpciones::Copias: cargar_copias(); break;
    case EntradaOpciones::Monitor: cargar_impresoras(); break;
    default: break;
    }
}

void Tfrmopciones::cargar_esquemas()
{
    llenar_lista(PTListView_P5, ListasOpciones::esquemas(m_datos.db()),
                 style()->standardIcon(QStyle::SP_FileDialogDetailedView));
}

void Tfrmopciones::cargar_limites()
{
    // Blocks currentItemChanged for this scope. Otherwise clearing and refilling would run
    // PTListView_P6Change mid-reload and rewrite the label. Callers that want the label refreshed
    // call it themselves afterwards.
    const QSignalBlocker bloqueo(PTListView_P6);
    llenar_lista(PTListView_P6, ListasOpciones::limites(m_datos.db()),
                 style()->standardIcon(QStyle::SP_FileDialogInfoView));
}

void Tfrmopciones::cargar_bonos()
{
    DBGridbonos->clear();
    // Vouchers are read through m_datos rather than ListasOpciones. Each row keys on its CODIGO
    // string, not a numeric id.
    for (const TBono &b : m_datos.bonos()) {
        auto *item = new QTreeWidgetItem(DBGridbonos, {b.CODIGO, b.DESCRIPCION, QString::number(b.PRECIO), b.tiempo_bono_str});
        item->setData(0, kIdOpcion, b.CODIGO);
    }
}

void Tfrmopciones::cargar_copias()
{
    DBGridCopias->clear();
    for (const TCopia &c : ListasOpciones::copias(m_datos.db())) {
        auto *item = new QTreeWidgetItem(DBGridCopias, {c.CODIGO, c.DESCRIPCION, QString::number(c.NUM_COPIAS)});
        item->setData(0, kIdOpcion, c.CODIGO);
    }
}

void Tfrmopciones::cargar_impresoras()
{
    llenar_lista(DBGrid_Imp, ListasOpciones::impresoras(m_datos.db()));
}

// Schedules

void Tfrmopciones::Btn5_1Click()
{
    Database &db = m_datos.db();
    // The row is created before the editor opens, so the editor can store bands against a real id.
    // An id of 0 means the insert failed.
    const qint64 id = ListasOpciones::nuevo_esquema(db);
    if (id == 0) {
        MessageBox::show(this, t("atencion"), texto_error_bd(db), MessageBox::Icon::Error);
        return;
    }
    QString nombre;
    // The rename only runs if the editor was accepted. The in-memory lists are updated only when
    // both steps succeed and listas is set.
    if (editar_esquema(this, db, id, nombre) && ListasOpciones::renombrar_esquema(db, id, nombre)) {
        if (listas)
            listas->agregar_esquema({nombre, id});
    } else {
        // The bands the editor wrote go with the row.
        ListasOpciones::borrar_esquema(db, id);
    }
    cargar_esquemas();
}

void Tfrmopciones::Btn5_2Click()
{
    // List mode: nothing happens unless a schedule is both current and selected.
    QTreeWidgetItem *item = actual(PTListView_P5, false);
    if (!item)
        return;
    Database &db = m_datos.db();
    const qint64 id = item->data(0, kIdOpcion).toLongLong();
    QString nombre;
    // If the row can no longer be read, the handler returns without reloading the list.
    if (!ListasOpciones::nombre_esquema(db, id, &nombre))
        return;
    if (editar_esquema(this, db, id, nombre) && ListasOpciones::renombrar_esquema(db, id, nombre) && listas)
        listas->renombrar_esquema(id, nombre);
    cargar_esquemas();
}

void Tfrmopciones::Btn5_3Click()
{
    QTreeWidgetItem *item = actual(PTListView_P5, false);
    if (!item)
        return;
    // Cancel is the default button, so Enter does not delete.
    if (MessageBox::show(this, t("atencion"), t("del_esquema"), MessageBox::Icon::Warning,
                         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    const qint64 id = item->data(0, kIdOpcion).toLongLong();
    // The in-memory copy is dropped only when the database delete succeeded. The list is reloaded
    // either way.
    if (ListasOpciones::borrar_esquema(m_datos.db(), id) && listas)
        listas->quitar_esquema(id);
    cargar_esquemas();
}

// Limits

namespace {

// Copies a limit as edited into the in-memory form under its database id. The seven daily limits
// are copied index by index, 0 to 6.
TLimites en_memoria(qint64 id, const TLimite &l)
{
    TLimites m;
    m.ID = id;
    m.des = l.des;
    m.lim_men = l.lim_men;
    m.lim_sem = l.lim_sem;
    for (int d = 0; d < 7; ++d)
        m.lim_dia[size_t(d)] = l.lim_dia[d];
    m.act_lim_dia = l.act_lim_dia;
    return m;
}

} // namespace

void Tfrmopciones::Btn4_1Click()
{
    TLimite limite;
    // Unlike schedules, the limit is edited first and only inserted once the editor is accepted. A
    // cancel writes nothing.
    if (!editar_limite(this, limite))
        return;
    const qint64 id = ListasOpciones::agregar_limite(m_datos.db(), limite);
    if (id == 0) {
        MessageBox::show(this, t("atencion"), texto_error_bd(m_datos.db()), MessageBox::Icon::Error);
        return;
    }
    if (listas)
        listas->agregar_limite(en_memoria(id, limite));
    cargar_limites();
    // Takes the last row as the new limit. It is made both current and selected so actual(…,
    // false) finds it, then its description is shown in the label.
    if (PTListView_P6->topLevelItemCount() > 0) {
        QTreeWidgetItem *ultimo = PTListView_P6->topLevelItem(PTListView_P6->topLevelItemCount() - 1);
        PTListView_P6->setCurrentItem(ultimo);
        ultimo->setSelected(true);
        PTListView_P6Change();
    }
}

void Tfrmopciones::Btn4_2Click()
{
    QTreeWidgetItem *item = actual(PTListView_P6, false);
    if (!item)
        return;
    const qint64 id = item->data(0, kIdOpcion).toLongLong();
    TLimite limite;
    // The limit is re-read from the database, so the editor starts from the stored values rather
    // than the list text.
    if (!ListasOpciones::leer_limite(m_datos.db(), id, &limite) || !editar_limite(this, limite))
        return;
    if (!ListasOpciones::modificar_limite(m_datos.db(), id, limite)) {
        MessageBox::show(this, t("atencion"), texto_error_bd(m_datos.db()), MessageBox::Icon::Error);
        return;
    }
    if (listas)
        listas->cambiar_limite(en_memoria(id, limite));
    // The row's text is changed in place instead of reloading the list, so the current row and
    // selection are kept.
    item->setText(0, limite.des);
    PTListView_P6Change();
}

void Tfrmopciones::Btn4_3Click()
{
    QTreeWidgetItem *item = actual(PTListView_P6, false);
    // The confirmation reuses the del_esquema text.
    if (item && MessageBox::show(this, t("atencion"), t("del_esquema"), MessageBox::Icon::Warning,
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok) {
        const qint64 id = item->data(0, kIdOpcion).toLongLong();
        if (ListasOpciones::borrar_limite(m_datos.db(), id) && listas)
            listas->quitar_limite(id);
        cargar_limites();
    }
    // This runs whether or not anything was deleted. With rows left, the label keeps whatever it
    // showed before.
    if (PTListView_P6->topLevelItemCount() == 0)
        lbl_des->clear();
}

void Tfrmopciones::PTListView_P6Change()
{
    QTreeWidgetItem *item = PTListView_P6->currentItem();
    TLimite limite;
    // With no current row, or an unreadable limit, the label keeps its previous text.
    if (!item || !ListasOpciones::leer_limite(m_datos.db(), item->data(0, kIdOpcion).toLongLong(), &limite))
        return;
    // The description's carriage returns break the label's lines.
    lbl_des->setText(ListasOpciones::descripcion_limite(limite, [this](const QString &k) { return m_traductor.text(k); })
                         .replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

// Vouchers

void Tfrmopciones::Btn6_1Click()
{
    TBono bono;
    if (!editar_bono(this, m_datos.db(), bono, true))
        return;
    TMensajeDatos mensaje;
    // The second argument is empty here, where Btn6_2Click passes the row's old code. Whatever the
    // outcome, the grid is reloaded.
    if (!m_datos.guardar_bono(bono, {}, &mensaje))
        MessageBox::show(this, mensaje.titulo, mensaje.texto, MessageBox::Icon::Error);
    cargar_bonos();
}

void Tfrmopciones::Btn6_2Click()
{
    // Grid mode: with no current row, the first voucher is edited.
    QTreeWidgetItem *item = actual(DBGridbonos, true);
    if (!item)
        return;
    const QString codigo = item->data(0, kIdOpcion).toString();
    // Each voucher is taken by value, so the editor works on a copy. break stops at the first
    // matching code. If no voucher has the code any more, nothing is edited and the grid is just
    // reloaded.
    for (TBono bono : m_datos.bonos()) {
        if (bono.CODIGO != codigo)
            continue;
        TMensajeDatos mensaje;
        if (editar_bono(this, m_datos.db(), bono, false) && !m_datos.guardar_bono(bono, codigo, &mensaje))
            MessageBox::show(this, mensaje.titulo, mensaje.texto, MessageBox::Icon::Error);
        break;
    }
    cargar_bonos();
}

void Tfrmopciones::Btn6_3Click()
{
    QTreeWidgetItem *item = fila_a_borrar(this, DBGridbonos, t("Atencion"), t("MensajeEliminar"));
    if (!item)
        return;
    // The delete's result is not checked; the reload shows what the database now holds.
    ListasOpciones::borrar_bono(m_datos.db(), item->data(0, kIdOpcion).toString());
    cargar_bonos();
}

// Print packs

void Tfrmopciones::Btn3_1Click()
{
    TCopia copia;
    // The save runs only if the editor was accepted. Database errors are shown with the database's
    // own text.
    if (editar_copia(this, m_datos.db(), copia, true) && !ListasOpciones::guardar_copia(m_datos.db(), copia, {}))
        MessageBox::show(this, t("Atencion"), texto_error_bd(m_datos.db()), MessageBox::Icon::Error);
    cargar_copias();
}

void Tfrmopciones::Btn3_2Click()
{
    QTreeWidgetItem *item = actual(DBGridCopias, true);
    if (!item)
        return;
    const QString codigo = item->data(0, kIdOpcion).toString();
    // The packs are read again from the database and matched by code, in the same way as vouchers
    // in Btn6_2Click.
    for (TCopia copia : ListasOpciones::copias(m_datos.db())) {
        if (copia.CODIGO != codigo)
            continue;
        if (editar_copia(this, m_datos.db(), copia, false) && !ListasOpciones::guardar_copia(m_datos.db(), copia, codigo))
            MessageBox::show(this, t("Atencion"), texto_error_bd(m_datos.db()), MessageBox::Icon::Error);
        break;
    }
    cargar_copias();
}

void Tfrmopciones::Btn3_3Click()
{
    QTreeWidgetItem *item = fila_a_borrar(this, DBGridCopias, t("Atencion"), t("MensajeEliminar"));
    if (!item)
        return;
    ListasOpciones::borrar_copia(m_datos.db(), item->data(0, kIdOpcion).toString());
    cargar_copias();
}

// Monitored printers

void Tfrmopciones::AddPrinterClick()
{
    Tfrmnimp picker(m_datos.db(), this);
    // The installed and default printers come from the injected callbacks when set, otherwise from
    // the system.
    picker.nueva(impresoras_instaladas ? impresoras_instaladas() : Impresoras::instaladas(),
                 impresora_predeterminada ? impresora_predeterminada() : QPrinterInfo::defaultPrinterName());
    if (picker.exec() != QDialog::Accepted)
        return;
    // Only an Error result shows a message. Any other result flags the monitor for reloading.
    if (ListasOpciones::agregar_impresora(m_datos.db(), picker.cbPrinters->currentText()) == ListasOpciones::Alta::Error)
        MessageBox::show(this, t("Atencion"), texto_error_bd(m_datos.db()), MessageBox::Icon::Error);
    else
        m_ajustes.recargar_monitor = true;
    cargar_impresoras();
}

void Tfrmopciones::ModPrinterClick()
{
    QTreeWidgetItem *item = actual(DBGrid_Imp, true);
    if (!item)
        return;
    Tfrmnimp picker(m_datos.db(), this);
    // The picker starts on the row's printer name.
    picker.existente(item->text(0));
    if (picker.exec() != QDialog::Accepted)
        return;
    Database &db = m_datos.db();
    // The value written for the row comes from ListasOpciones::codigo_articulo, read after the
    // picker is accepted. The monitor is flagged for reloading only if the update succeeds.
    if (ListasOpciones::modificar_impresora(db, item->data(0, kIdOpcion).toLongLong(), ListasOpciones::codigo_articulo(db)))
        m_ajustes.recargar_monitor = true;
    cargar_impresoras();
}

void Tfrmopciones::DelPrinterClick()
{
    QTreeWidgetItem *item = fila_a_borrar(this, DBGrid_Imp, t("Atencion"), t("BorrarImpresora"));
    if (!item)
        return;
    // The monitor is flagged for reloading only if the delete succeeds.
    if (ListasOpciones::borrar_impresora(m_datos.db(), item->data(0, kIdOpcion).toLongLong()))
        m_ajustes.recargar_monitor = true;
    cargar_impresoras();
}

// State pictures

void Tfrmopciones::ButtonIconoClick(int slot)
{
    TFrmElegirIcono elegir(this);
    const QString fuente = iconos_fichero.value(slot);
    // The stored source is "file,index", split at the first comma. For example, "icons.dll,3"
    // gives file icons.dll and index 3. Text without a comma is taken whole with index 0, and an
    // empty entry gives an empty file and index 0.
    const qsizetype coma = fuente.indexOf(QLatin1Char(','));
    elegir.poner(coma < 0 ? fuente : fuente.left(coma), coma < 0 ? 0 : fuente.mid(coma + 1).toInt());
    if (elegir.exec() != QDialog::Accepted)
        return;
    const QIcon icono = TIconosEstado::extraer_icono(elegir.fichero(), elegir.indice());
    // If no icon can be pulled from the chosen file and index, the slot and its picture stay as
    // they were.
    if (icono.isNull())
        return;
    // Only the dialog's copies change here; aplicar_iconos later copies them into iconos_estado.
    iconos_fichero[slot] = elegir.fichero() + QLatin1Char(',') + QString::number(elegir.indice());
    iconos_dialogo[size_t(slot)] = icono;
    imagenes[size_t(slot - 2)]->setPixmap(icono.pixmap(16, 16));
}

void Tfrmopciones::RestoreClick()
{
    // Slots 2 to 7 are the six with pictures; each is reset to its built-in icon in the dialog.
    for (int slot = 2; slot <= 7; ++slot) {
        iconos_dialogo[size_t(slot)] = TIconosEstado::integrado(slot);
        imagenes[size_t(slot - 2)]->setPixmap(iconos_dialogo[size_t(slot)].pixmap(16, 16));
    }
    // All eight file entries are cleared and iconos_estado is restored at once. Because the
    // entries now match, aplicar_iconos later sees no change for these slots.
    for (int slot = 0; slot < 8; ++slot) {
        iconos_fichero[slot].clear();
        if (iconos_estado)
            iconos_estado->restaurar(slot);
    }
    // If findText finds no entry, it returns -1 and the combo is left with no current item.
    ComboAlto->setCurrentIndex(ComboAlto->findText(QStringLiteral("18")));
    ComboFont->setEditText(QStringLiteral("Tahoma"));
    ComboSize->setCurrentIndex(ComboSize->findText(QStringLiteral("8")));
    // The grid is re-applied with 0 only when both the callback and iconos_estado exist.
    if (aplicar_rejilla && iconos_estado)
        aplicar_rejilla(0);
}

void Tfrmopciones::aplicar_iconos()
{
    if (iconos_estado) {
        for (int slot = 0; slot < 8; ++slot) {
            // Only slots whose source string changed are touched. An empty source brings back the
            // built-in icon; otherwise the icon picked in the dialog is used.
            if (iconos_estado->fichero.value(slot) != iconos_fichero.value(slot)) {
                iconos_estado->iconos[size_t(slot)] = iconos_fichero.value(slot).isEmpty()
                                                          ? TIconosEstado::integrado(slot)
                                                          : iconos_dialogo[size_t(slot)];
                iconos_estado->fichero[slot] = iconos_fichero.value(slot);
            }
        }
    }
    if (aplicar_rejilla)
        aplicar_rejilla(ComboAlto->currentText().toInt());
}

// Summary sheet

void Tfrmopciones::BtnResumenClick()
{
    // A fresh Report is built on every click and kept in informe_resumen. It is reset if the
    // template fails to load.
    informe_resumen = std::make_unique<Report>();
    const QString ruta = Paths::resolveIn(Paths::reportsFolder(), QStringLiteral("Monitor.rtm"));
    QString error;
    if (!informe_resumen->load(ruta, &error)) {
        MessageBox::show(this, t("Atencion"), error, MessageBox::Icon::Error);
        informe_resumen.reset();
        return;
    }
    ReportDesigner ppDesigner1(*informe_resumen, ruta, this);
    ppDesigner1.setObjectName(QStringLiteral("ppDesigner1"));
    ppDesigner1.setWindowTitle(QStringLiteral("Template"));
    ppDesigner1.setPalette({QStringLiteral("label"), QStringLiteral("image"), QStringLiteral("shape"), QStringLiteral("line")});
    // The lambda holds the designer by reference, which stays valid only because it runs during
    // exec() below.
    ppDesigner1.onCreateComponent = [&ppDesigner1](const QString &tipo, const QString &generado) {
        QStringList colocados = ppDesigner1.workingTemplate().componentNames();
        // The name just generated is left out, so it can be offered again among the free names.
        colocados.removeAll(generado);
        const QStringList libres = ResumenMonitor::libres(colocados);
        // Names already borne are left out here, so the dialog's own filter sees none.
        return nombrar_componente(&ppDesigner1, tipo, generado, libres, {});
    };
    ppDesigner1.exec();
}
