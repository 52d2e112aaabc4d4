/*
 * Edits the name of an access schedule and its time bands for each weekday. The TFranjasEsquema
 * member reads and writes the bands of schedule id_esq. Each button passes its change to that
 * member, and hecho then redraws the current day's list, showing the member's error on failure.
 * Only the name waits for OK: editar_esquema copies it back to the caller. Copy stores the weekday
 * in a static of TFranjasEsquema, and paste hands both days to the member.
 */
#include "UFrmRates.h"

#include "Clock.h"
#include "MessageBox.h"
#include "UFrmnRate.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString hora(int segundos)
{
    // Seconds since midnight as HH:mm:ss: 3600 gives 01:00:00, and 86400 wraps to 00:00:00 because
    // QTime wraps at a day.
    return QTime(0, 0).addSecs(segundos).toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

TFrmRates::TFrmRates(Database &db, qint64 id_esq, QWidget *parent)
    : QDialog(parent)
    , Edit_esquema(new QLineEdit(this))
    , TabDays(new QTabBar(this))
    , PTListView_P8(new QTreeWidget(this))
    , m_franjas(db, id_esq)
    , m_traductor(QStringLiteral("FrmRates"))
{
    setObjectName(QStringLiteral("FrmRates"));
    if (parent)
        setFont(parent->font());
    auto t = [this](const char *clave) { return m_traductor.text(QLatin1String(clave)); };
    setWindowTitle(t("FrmRates"));
    Edit_esquema->setObjectName(QStringLiteral("Edit_esquema"));
    Edit_esquema->setMaxLength(50);
    TabDays->setObjectName(QStringLiteral("TabDays"));
    // Seven tabs, day_0 to day_6. The tab index is the day passed to every TFranjasEsquema call.
    for (int d = 0; d < 7; ++d)
        TabDays->addTab(m_traductor.text(QStringLiteral("day_%1").arg(d)));
    PTListView_P8->setObjectName(QStringLiteral("PTListView_P8"));
    PTListView_P8->setRootIsDecorated(false);
    PTListView_P8->setHeaderLabels({t("Desde"), t("Hasta"), t("Acceso")});
    auto boton = [this](const char *nombre, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QLatin1String(nombre));
        return b;
    };
    BtnAnadir = boton("BtnAnadir", t("BtnAnadir"));
    BtnModificar = boton("BtnModificar", t("BtnModificar"));
    BtnBorrar = boton("BtnBorrar", t("BtnBorrar"));
    BtnCopiar = boton("BtnCopiar", t("BtnCopiar"));
    BtnPegar = boton("BtnPegar", t("BtnPegar"));
    BtnPegar->setEnabled(false);
    auto *ok = boton("BtnAceptar", t("BtnAceptar"));
    auto *cancel = boton("BtnCancelar", t("BtnCancelar"));

    auto *main = new QVBoxLayout(this);
    main->addWidget(Edit_esquema);
    main->addWidget(TabDays);
    auto *centro = new QHBoxLayout;
    centro->addWidget(PTListView_P8, 1);
    auto *lado = new QVBoxLayout;
    for (QPushButton *b : {BtnAnadir, BtnModificar, BtnBorrar, BtnCopiar, BtnPegar})
        lado->addWidget(b);
    lado->addStretch();
    centro->addLayout(lado);
    main->addLayout(centro);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(ok);
    botones->addWidget(cancel);
    main->addLayout(botones);

    connect(TabDays, &QTabBar::currentChanged, this, &TFrmRates::mostrar_franjas_dia);
    connect(BtnAnadir, &QPushButton::clicked, this, &TFrmRates::anadir);
    connect(BtnModificar, &QPushButton::clicked, this, &TFrmRates::modificar);
    connect(PTListView_P8, &QTreeWidget::itemDoubleClicked, this, &TFrmRates::modificar);
    connect(BtnBorrar, &QPushButton::clicked, this, &TFrmRates::borrar);
    connect(BtnCopiar, &QPushButton::clicked, this, &TFrmRates::copiar);
    connect(BtnPegar, &QPushButton::clicked, this, &TFrmRates::pegar);
    connect(ok, &QPushButton::clicked, this, &TFrmRates::BtnAceptarClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The blocker stops setCurrentIndex from also calling mostrar_franjas_dia, and the explicit
    // call fills the list exactly once, even when the index stays 0. dayOfWeek runs from 1 for
    // Monday to 7, so Monday selects tab 0.
    const QSignalBlocker bloqueo(TabDays);
    TabDays->setCurrentIndex(Clock::current().today().dayOfWeek() - 1);
    mostrar_franjas_dia();
}

int TFrmRates::dia() const
{
    return TabDays->currentIndex();
}

void TFrmRates::mostrar_franjas_dia()
{
    PTListView_P8->clear();
    const QIcon si = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon no = style()->standardIcon(QStyle::SP_DialogCancelButton);
    for (const TFranja &f : m_franjas.dia(dia())) {
        auto *item = new QTreeWidgetItem(PTListView_P8);
        item->setText(0, hora(f.franja_ini));
        item->setText(1, hora(f.franja_fin));
        // acceso 0 means allowed; any other value shows No.
        const bool permitido = f.acceso == 0;
        item->setText(2, m_traductor.text(permitido ? QStringLiteral("Si") : QStringLiteral("No")));
        item->setIcon(0, permitido ? si : no);
        // The band id is stored on the item, where seleccionada reads it.
        item->setData(0, Qt::UserRole, f.id_fran);
    }
}

qint64 TFrmRates::seleccionada() const
{
    QTreeWidgetItem *item = PTListView_P8->currentItem();
    // 0 means nothing is selected. A current item that is not selected also counts as none.
    return item && item->isSelected() ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

void TFrmRates::hecho(bool ok)
{
    // The list is redrawn even after a failure, so it shows the member's state after the attempt.
    if (!ok)
        MessageBox::show(this, m_traductor.text(QStringLiteral("atencion")), m_franjas.error(), MessageBox::Icon::Error);
    mostrar_franjas_dia();
}

void TFrmRates::anadir()
{
    TFrmnRate editor(m_franjas, dia(), this);
    editor.mostrar_nueva();
    if (editor.exec() != QDialog::Accepted)
        return;
    // Only the editor's end time and access index are passed, together with the day.
    hecho(m_franjas.anadir(dia(), editor.fin(), editor.cmb_options->currentIndex()));
}

void TFrmRates::modificar()
{
    TFranja franja;
    const qint64 id = seleccionada();
    // Nothing happens without a selected band, or when the band cannot be read.
    if (id == 0 || !m_franjas.leer(id, &franja))
        return;
    TFrmnRate editor(m_franjas, dia(), this);
    editor.mostrar_existente(franja.franja_ini, franja.franja_fin, franja.acceso);
    if (editor.exec() != QDialog::Accepted)
        return;
    // Only the access index goes back. The band's times are given to the editor for display only.
    hecho(m_franjas.modificar(id, dia(), editor.cmb_options->currentIndex()));
}

void TFrmRates::borrar()
{
    const qint64 id = seleccionada();
    if (id != 0)
        hecho(m_franjas.borrar(id, dia()));
}

void TFrmRates::copiar()
{
    // Copy records only the weekday, in a static shared by all editors, and enables paste.
    TFranjasEsquema::dia_copiado = dia();
    BtnPegar->setEnabled(true);
}

void TFrmRates::pegar()
{
    // Pasting a day onto itself is ignored.
    if (TFranjasEsquema::dia_copiado == dia())
        return;
    hecho(m_franjas.pegar(TFranjasEsquema::dia_copiado, dia()));
}

void TFrmRates::BtnAceptarClick()
{
    // A name of only spaces is refused and focus returns to it. The band changes already written
    // stay.
    if (Edit_esquema->text().trimmed().isEmpty()) {
        MessageBox::show(this, m_traductor.text(QStringLiteral("atencion")),
                         m_traductor.text(QStringLiteral("error_esquema")), MessageBox::Icon::Warning);
        Edit_esquema->setFocus();
        return;
    }
    accept();
}

void TFrmRates::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Edit_esquema->setFocus();
}

bool editar_esquema(QWidget *parent, Database &db, qint64 id_esq, QString &nombre)
{
    TFrmRates editor(db, id_esq, parent);
    editor.Edit_esquema->setText(nombre);
    if (editor.exec() != QDialog::Accepted)
        return false;
    // The untrimmed text is returned to the caller.
    nombre = editor.Edit_esquema->text();
    return true;
}
