/*
 * The editor for a usage-limit plan: a description, monthly and weekly limits, one limit per
 * weekday, and a switch for the daily limits. Each limit is typed as hours and minutes and kept as
 * minutes. editar_limite fills the dialog with poner, runs it modally, and reads the result back
 * with leer only on OK. BtnAceptarClick checks the values with comprobar_limite; on a refusal it
 * shows the message keyed by r.clave and focuses the widget whose object name is r.campo, so those
 * names must match what the check returns.
 */
#include "Untarfija.h"

#include "MessageBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Each spin box starts its range at 0 and gets the object name that a refusal can point to.
QSpinBox *spin(QWidget *parent, const QString &nombre, int maximo)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(nombre);
    s->setRange(0, maximo);
    return s;
}

} // namespace

Tfrmntarfija::Tfrmntarfija(QWidget *parent)
    : QDialog(parent)
    , Edit1(new QLineEdit(this))
    , PageControl(new QTabWidget(this))
    , TabGlobales(new QWidget)
    , TabDias(new QWidget)
    , m_traductor(QStringLiteral("frmntarfija"))
{
    setObjectName(QStringLiteral("frmntarfija"));
    // The editor takes the parent's font so it matches the window that opened it.
    if (parent)
        setFont(parent->font());
    auto t = [this](const char *clave) { return m_traductor.text(QLatin1String(clave)); };
    setWindowTitle(t("frmntarfija"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The description is capped at 50 characters.
    Edit1->setMaxLength(50);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabGlobales->setObjectName(QStringLiteral("TabGlobales"));
    TabDias->setObjectName(QStringLiteral("TabDias"));

    // Monthly and weekly hours go up to 500 and their minutes to 59.
    Spin_h_m = spin(TabGlobales, QStringLiteral("Spin_h_m"), 500);
    Spin_m_m = spin(TabGlobales, QStringLiteral("Spin_m_m"), 59);
    Spin_h_s = spin(TabGlobales, QStringLiteral("Spin_h_s"), 500);
    Spin_m_s = spin(TabGlobales, QStringLiteral("Spin_m_s"), 59);
    Chk_lim_dia = new QCheckBox(t("Chk_lim_dia"), TabGlobales);
    Chk_lim_dia->setObjectName(QStringLiteral("Chk_lim_dia"));
    auto *global = new QGridLayout(TabGlobales);
    global->addWidget(new QLabel(t("LabelHoras"), TabGlobales), 0, 1);
    global->addWidget(new QLabel(t("LabelMinutos"), TabGlobales), 0, 2);
    global->addWidget(new QLabel(t("LabelMensual"), TabGlobales), 1, 0);
    global->addWidget(Spin_h_m, 1, 1);
    global->addWidget(Spin_m_m, 1, 2);
    global->addWidget(new QLabel(t("LabelSemanal"), TabGlobales), 2, 0);
    global->addWidget(Spin_h_s, 2, 1);
    global->addWidget(Spin_m_s, 2, 2);
    global->addWidget(Chk_lim_dia, 3, 0, 1, 3);

    auto *dias = new QGridLayout(TabDias);
    dias->addWidget(new QLabel(t("LabelHoras"), TabDias), 0, 1);
    dias->addWidget(new QLabel(t("LabelMinutos"), TabDias), 0, 2);
    for (int d = 0; d < 7; ++d) {
        // Daily hours stop at 23, so a day's limit is at most 23:59, or 1439 minutes; the spin
        // boxes are named Spin_h_d_0 to Spin_h_d_6 and the labels come from the keys dia_0 to
        // dia_6.
        Spin_h_d[d] = spin(TabDias, QStringLiteral("Spin_h_d_%1").arg(d), 23);
        Spin_m_d[d] = spin(TabDias, QStringLiteral("Spin_m_d_%1").arg(d), 59);
        dias->addWidget(new QLabel(m_traductor.text(QStringLiteral("dia_%1").arg(d)), TabDias), d + 1, 0);
        dias->addWidget(Spin_h_d[d], d + 1, 1);
        dias->addWidget(Spin_m_d[d], d + 1, 2);
    }
    PageControl->addTab(TabGlobales, t("TabGlobales"));
    PageControl->addTab(TabDias, t("TabDias"));
    // Both page captions whole: the editor is at least as wide as its tabs.
    PageControl->setUsesScrollButtons(false);
    PageControl->setElideMode(Qt::ElideNone);

    auto *main = new QVBoxLayout(this);
    auto *fila = new QHBoxLayout;
    fila->addWidget(new QLabel(t("LabelDes"), this));
    fila->addWidget(Edit1);
    main->addLayout(fila);
    main->addWidget(PageControl);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    auto *ok = new QPushButton(t("BtnAceptar"), this);
    ok->setObjectName(QStringLiteral("BtnAceptar"));
    auto *cancel = new QPushButton(t("BtnCancelar"), this);
    cancel->setObjectName(QStringLiteral("BtnCancelar"));
    botones->addWidget(ok);
    botones->addWidget(cancel);
    main->addLayout(botones);
    connect(ok, &QPushButton::clicked, this, &Tfrmntarfija::BtnAceptarClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmntarfija::poner(const TLimite &limite)
{
    Edit1->setText(limite.des);
    // Stored minutes are split into hours and minutes; for example, 1500 becomes 25 h and 0 min.
    Spin_h_m->setValue(limite.lim_men / 60);
    Spin_m_m->setValue(limite.lim_men % 60);
    Spin_h_s->setValue(limite.lim_sem / 60);
    Spin_m_s->setValue(limite.lim_sem % 60);
    for (int d = 0; d < 7; ++d) {
        Spin_h_d[d]->setValue(limite.lim_dia[d] / 60);
        Spin_m_d[d]->setValue(limite.lim_dia[d] % 60);
    }
    Chk_lim_dia->setChecked(limite.act_lim_dia);
}

TLimite Tfrmntarfija::leer() const
{
    TLimite limite;
    limite.des = Edit1->text();
    // Hours and minutes are put back together as minutes; for example, 25 h 30 min gives 1530.
    limite.lim_men = Spin_h_m->value() * 60 + Spin_m_m->value();
    limite.lim_sem = Spin_h_s->value() * 60 + Spin_m_s->value();
    for (int d = 0; d < 7; ++d)
        limite.lim_dia[d] = Spin_h_d[d]->value() * 60 + Spin_m_d[d]->value();
    limite.act_lim_dia = Chk_lim_dia->isChecked();
    return limite;
}

void Tfrmntarfija::BtnAceptarClick()
{
    const TRechazo r = comprobar_limite(leer());
    if (r.acepta()) {
        accept();
        return;
    }
    MessageBox::show(this, m_traductor.text(QStringLiteral("Atencion")), m_traductor.text(r.clave),
                     MessageBox::Icon::Warning);
    // For any field other than the description, the global page is brought to the front before
    // focus is set.
    if (r.campo != QLatin1String("Edit1"))
        PageControl->setCurrentWidget(TabGlobales);
    // The widget is found by object name; a name that matches no widget leaves focus where it is.
    if (auto *campo = findChild<QWidget *>(r.campo))
        campo->setFocus();
}

void Tfrmntarfija::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each time the editor is shown, focus starts on the description if it can be edited.
    if (Edit1->isEnabled())
        Edit1->setFocus();
}

bool editar_limite(QWidget *parent, TLimite &limite)
{
    Tfrmntarfija editor(parent);
    editor.poner(limite);
    if (editor.exec() != QDialog::Accepted)
        return false;
    // The whole limit is replaced only on OK; on cancel the caller's limite is left untouched.
    limite = editor.leer();
    return true;
}
