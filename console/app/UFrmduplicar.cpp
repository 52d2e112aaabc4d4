/*
 * Runs the replica wizard as a three-page stack. Page 1 takes and checks the archive's name. Page
 * 2 picks the tables and chooses between purging all their history or only up to a date. Page 3
 * shows the run. BtnsigClick moves forward and, once the operator confirms, purgar hands the copy,
 * purge and compaction to Replica::Purga on a worker that has its own TDatos. The worker's lines
 * and gauge steps are queued back to this window. The cancel flag is shared with the worker and is
 * raised by "&Cancelar", or by closing the dialog while the worker runs.
 */
#include "UFrmduplicar.h"

#include "Clock.h"
#include "DayNumber.h"
#include "MessageBox.h"
#include "OffThread.h"
#include "Paths.h"
#include "Replica.h"
#include "Umdatos.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

QPushButton *boton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

// Builds all three pages at once. showEvent, not the constructor, puts the pages, buttons and
// ticks back to their starting state each time the wizard opens.
TFrmduplicar::TFrmduplicar(TDatos &datos, const QString &pass_bd, QWidget *parent)
    : QDialog(parent), m_datos(datos), m_pass_bd(pass_bd), m_texts(QStringLiteral("Frmduplicar"))
{
    setObjectName(QStringLiteral("Frmduplicar"));
    setWindowTitle(texto("Caption"));
    if (parent)
        setFont(parent->font());
    m_paginas = new QStackedWidget(this);
    Panel1 = crearPagina1();
    Panel2 = crearPagina2();
    Panel3 = crearPagina3();
    for (QWidget *p : {Panel1, Panel2, Panel3})
        m_paginas->addWidget(p);
    Btnant = boton(this, "Btnant", texto("Anterior"));
    btnCancel = boton(this, "btnCancel", texto("Cancelar"));
    Btnsig = boton(this, "Btnsig", texto("Siguiente"));
    btnfin = boton(this, "btnfin", texto("Finalizar"));
    connect(Btnant, &QPushButton::clicked, this, &TFrmduplicar::BtnantClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFrmduplicar::btnCancelClick);
    connect(Btnsig, &QPushButton::clicked, this, &TFrmduplicar::BtnsigClick);
    // "Finalizar" goes through reject, so during a run it follows the same cancel-instead-of-close
    // rule. It is enabled only once a run has ended.
    connect(btnfin, &QPushButton::clicked, this, &QDialog::reject);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    for (QPushButton *b : {Btnant, btnCancel, Btnsig, btnfin})
        botones->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_paginas);
    layout->addLayout(botones);
    resize(500, 380);
}

// Every caption and message is looked up by key in the "Frmduplicar" language section.
QString TFrmduplicar::texto(const char *key) const
{
    return m_texts.text(QLatin1String(key));
}

QWidget *TFrmduplicar::crearPagina1()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *explicacion = new QLabel(texto("Explicacion"), panel);
    explicacion->setWordWrap(true);
    Edit1 = new QLineEdit(panel);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(explicacion);
    layout->addWidget(new QLabel(texto("NombreArchivo"), panel));
    layout->addWidget(Edit1);
    layout->addStretch();
    return panel;
}

QWidget *TFrmduplicar::crearPagina2()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("Panel2"));
    lblsize = new QLabel(panel);
    lblsize->setObjectName(QStringLiteral("lblsize"));
    ListViewTablas = new QTreeWidget(panel);
    ListViewTablas->setObjectName(QStringLiteral("ListViewTablas"));
    ListViewTablas->setHeaderLabels({texto("Descripcion"), texto("Tabla")});
    ListViewTablas->setRootIsDecorated(false);
    // Other methods rely on this row order. pregunta_purga maps row i to claves[i], and purgar
    // reads rows 0, 1 and 2 as tickets, account movements and stock movements. Every table starts
    // ticked.
    for (const auto &[descripcion, tabla] : {std::pair{"Tickets", "Tickets"},
                                             std::pair{"Clients accounts movements", "Movcuentas"},
                                             std::pair{"Stock movements", "Movtpv"}}) {
        auto *item = new QTreeWidgetItem(ListViewTablas, {QLatin1String(descripcion), QLatin1String(tabla)});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
    Opciones = new QButtonGroup(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(lblsize);
    layout->addWidget(ListViewTablas);
    // Ids 0 and 1 are what checkedId returns: 1 means purge up to HastaFecha, 0 means purge
    // everything.
    for (int i = 0; i < 2; ++i) {
        auto *radio = new QRadioButton(texto(i == 0 ? "Opcion0" : "Opcion1"), panel);
        radio->setObjectName(QStringLiteral("Opciones%1").arg(i));
        Opciones->addButton(radio, i);
        layout->addWidget(radio);
    }
    Opciones->button(0)->setChecked(true);
    HastaFecha = new QDateEdit(panel);
    HastaFecha->setObjectName(QStringLiteral("HastaFecha"));
    HastaFecha->setCalendarPopup(true);
    layout->addWidget(HastaFecha);
    return panel;
}

QWidget *TFrmduplicar::crearPagina3()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("Panel3"));
    progreso = new QTreeWidget(panel);
    progreso->setObjectName(QStringLiteral("progreso"));
    progreso->setHeaderHidden(true);
    lblCompletado = new QLabel(texto("Completado"), panel);
    lblCompletado->setObjectName(QStringLiteral("lblCompletado"));
    Gauge = new QProgressBar(panel);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(progreso);
    layout->addWidget(lblCompletado);
    layout->addWidget(Gauge);
    return panel;
}

// Runs on every show, so a reopened wizard starts again on page 1 with an empty name, today's date
// and all tables ticked. The all/by-date choice is not reset.
void TFrmduplicar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Edit1->clear();
    HastaFecha->setDate(Clock::current().today());
    btnfin->setEnabled(false);
    Btnsig->setEnabled(true);
    Btnant->setEnabled(false);
    m_paginas->setCurrentWidget(Panel1);
    Edit1->setFocus();
    for (int i = 0; i < ListViewTablas->topLevelItemCount(); ++i)
        ListViewTablas->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

// Back works only from page 2; page 3 has no way back.
void TFrmduplicar::BtnantClick()
{
    if (m_paginas->currentWidget() != Panel2)
        return;
    m_paginas->setCurrentWidget(Panel1);
    Btnant->setEnabled(false);
}

// On page 3 the press only raises the flag that the worker polls through avisos.cancelado. The
// wizard stays open to show how the run ended.
void TFrmduplicar::btnCancelClick()
{
    if (m_paginas->currentWidget() == Panel3)
        cancelar_replica = true;
    else
        reject();
}

// m_purgando is true only while runOffThread is waiting for the worker, so only then do Esc or the
// close box become a cancel request instead of closing.
void TFrmduplicar::reject()
{
    if (m_purgando) {
        cancelar_replica = true;
        return;
    }
    QDialog::reject();
}

// Example: with Tickets and Movcuentas ticked, option 1 and the name "copia", the result is
// PreguntaFecha filled with the two table texts joined by ", ", bd_origen, "copia.mdb" and the
// date as the edit shows it.
QString TFrmduplicar::pregunta_purga() const
{
    QStringList tablas;
    const char *const claves[] = {"TablaTickets", "TablaMovcuentas", "TablaMovtpv"};
    for (int i = 0; i < ListViewTablas->topLevelItemCount(); ++i) {
        if (ListViewTablas->topLevelItem(i)->checkState(0) == Qt::Checked)
            tablas << texto(claves[i]);
    }
    if (tablas.isEmpty())
        return {};
    // ".mdb" is added only for the question; the purge is given the bare text of Edit1.
    const QString archivo = Edit1->text() + QStringLiteral(".mdb");
    if (Opciones->checkedId() == 1)
        return texto("PreguntaFecha").arg(tablas.join(QStringLiteral(", ")), bd_origen, archivo, HastaFecha->text());
    return texto("PreguntaTodos").arg(tablas.join(QStringLiteral(", ")), bd_origen, archivo);
}

// On page 1 the name is checked against the database folder before page 2 opens. An empty name, an
// existing file and a name outside the folder each get their own warning, and the focus goes back
// to the edit.
void TFrmduplicar::BtnsigClick()
{
    if (m_paginas->currentWidget() == Panel1) {
        const char *refusal = nullptr;
        switch (Replica::validar_nombre(Edit1->text(), Paths::databaseFolder())) {
        case Replica::Nombre::Vacio: refusal = "m2"; break;
        case Replica::Nombre::Existe: refusal = "m3"; break;
        case Replica::Nombre::FueraDeCarpeta: refusal = "m4"; break;
        case Replica::Nombre::Valido: break;
        }
        if (refusal) {
            MessageBox::show(this, texto("Adv"), texto(refusal), MessageBox::Icon::Warning);
            Edit1->setFocus();
            return;
        }
        m_paginas->setCurrentWidget(Panel2);
        Btnant->setEnabled(true);
        return;
    }
    // From page 3 the button does nothing, so a run cannot be started twice.
    if (m_paginas->currentWidget() != Panel2)
        return;
    // Nothing is deleted before the operator has read what goes.
    const QString pregunta = pregunta_purga();
    // With no table ticked the question is empty, and the run starts without asking.
    if (!pregunta.isEmpty()
        && MessageBox::show(this, texto("Adv"), pregunta, MessageBox::Icon::Warning,
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    purgar();
}

// Each line is one row of the progress tree, scrolled into view so the latest row stays visible.
void TFrmduplicar::linea(const QString &text)
{
    progreso->addTopLevelItem(new QTreeWidgetItem({text}));
    progreso->scrollToBottom();
}

// Resets the flag so a later run does not start cancelled, hides the gauge and leaves "Finalizar"
// as the way to close.
void TFrmduplicar::cancelar_purga()
{
    linea(texto("c6"));
    linea(texto("c5"));
    cancelar_replica = false;
    lblCompletado->hide();
    Gauge->hide();
    btnfin->setEnabled(true);
}

// Changes widgets directly before and after the worker runs. The worker itself reaches the widgets
// only through queued calls to this window.
void TFrmduplicar::purgar()
{
    progreso->clear();
    lblCompletado->hide();
    Gauge->hide();
    Gauge->setValue(0);
    m_paginas->setCurrentWidget(Panel3);
    Btnant->setEnabled(false);
    Btnsig->setEnabled(false);
    btnfin->setEnabled(false);
    // Cleared here as well, so a cancel left over from earlier cannot stop this run.
    cancelar_replica = false;

    Replica::Opciones opciones;
    auto marcada = [this](int row) { return ListViewTablas->topLevelItem(row)->checkState(0) == Qt::Checked; };
    opciones.tickets = marcada(0);
    opciones.movcuentas = marcada(1);
    opciones.movtpv = marcada(2);
    opciones.porFecha = Opciones->checkedId() == 1;
    // The date is always converted, but it matters only when porFecha is set.
    opciones.fecha = DayNumber::fromDate(HastaFecha->date());

    // The worker hands every line and step of the gauge back to this thread.
    auto enVentana = [this](std::function<void()> paso) {
        // Queued to this object, so each step runs later on the window thread, in the order it was
        // posted.
        QMetaObject::invokeMethod(this, std::move(paso), Qt::QueuedConnection);
    };
    // Shared by callbacks that the worker calls from its own thread. It holds 100 until
    // mostrarProgreso gives the real maximum.
    auto maximo = std::make_shared<std::atomic_int>(100);
    Replica::Avisos avisos;
    avisos.linea = [this, enVentana](const QString &key) {
        // Keys arrive as text and are looked up on the window thread.
        enVentana([this, key] { linea(texto(key.toLatin1().constData())); });
    };
    avisos.mostrarProgreso = [this, enVentana, maximo](int tope) {
        *maximo = tope;
        enVentana([this, tope] {
            lblCompletado->show();
            Gauge->show();
            Gauge->setRange(0, tope);
            Gauge->setValue(0);
        });
    };
    avisos.progreso = [this, enVentana, maximo](int posicion) {
        // Limits the gauge to about 200 updates. With a maximum of 10000 the step is 50, so
        // positions 50, 100, … and the last are sent. With a maximum of 100, 100/200 is 0, and the
        // floor of 1 sends every position.
        const int paso = std::max(1, maximo->load() / 200);
        if (posicion % paso == 0 || posicion >= maximo->load())
            enVentana([this, posicion] { Gauge->setValue(posicion); });
    };
    avisos.cancelado = [this] { return cancelar_replica.load(); };
    // The window's connection is given up; the worker opens its own.
    m_datos.desconectar();
    // The worker's connection, purga and resultado live in this frame and are captured by
    // reference. resultado is read right after, so the code expects runOffThread to return only
    // once ejecutar has finished.
    TDatos datos;
    Replica::Purga purga(datos, avisos);
    const QString archivo = Edit1->text();
    Replica::Resultado resultado = Replica::Resultado::Fallida;
    m_purgando = true;
    runOffThread([&] { resultado = purga.ejecutar(bd_origen, archivo, m_pass_bd, opciones); });
    m_purgando = false;
    // Fallida is the starting value, so a run that sets no result is reported through
    // purga.error().
    switch (resultado) {
    case Replica::Resultado::CopiaFallida:
        linea(texto("NoCopia") + archivo);
        m_datos.desconectar();
        return;
    case Replica::Resultado::Cancelada:
        cancelar_purga();
        return;
    case Replica::Resultado::Fallida:
        linea(purga.error());
        btnfin->setEnabled(true);
        return;
    case Replica::Resultado::Completada:
        break;
    }
    // The purge completed. A failed compaction is reported by its error text, but the run still
    // ends with the closing lines c4 and c5.
    if (purga.compactada())
        linea(texto("c3"));
    else
        linea(purga.error());
    linea(texto("c4"));
    linea(texto("c5"));
    btnfin->setEnabled(true);
}
