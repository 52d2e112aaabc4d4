/*
 * A dialog for one band of a day's schedule. mostrar_nueva shows only an editable end time for a
 * new band; mostrar_existente shows an existing band's start and end read-only, leaving only its
 * access choice open. Times are seconds since midnight, and fin() reads the end back. OK runs
 * BtnAceptarClick, which refuses an end that m_franjas already has for m_dia; the pickers and
 * cmb_options are public so the caller can read them.
 */
#include "UFrmnRate.h"

#include "BotonesDialogo.h"
#include "Franjas.h"
#include "MessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

TFrmnRate::TFrmnRate(TFranjasEsquema &franjas, int dia, QWidget *parent)
    : QDialog(parent)
    , DateTimePicker1(new QTimeEdit(this))
    , DateTimePicker2(new QTimeEdit(this))
    , cmb_options(new QComboBox(this))
    , m_franjas(franjas)
    , m_dia(dia)
    , m_traductor(QStringLiteral("FrmnRate"))
{
    setObjectName(QStringLiteral("FrmnRate"));
    if (parent)
        setFont(parent->font());
    auto t = [this](const char *clave) { return m_traductor.text(QLatin1String(clave)); };
    setWindowTitle(t("FrmnRate"));
    Label_Fin = new QLabel(t("Label_Fin"), this);
    Label_Fin->setObjectName(QStringLiteral("Label_Fin"));
    Label_From = new QLabel(t("Label_From"), this);
    Label_From->setObjectName(QStringLiteral("Label_From"));
    Label_To = new QLabel(t("Label_To"), this);
    Label_To->setObjectName(QStringLiteral("Label_To"));
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    for (QTimeEdit *e : {DateTimePicker1, DateTimePicker2})
        e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    cmb_options->setObjectName(QStringLiteral("cmb_options"));
    // Index 0 is yes and 1 is no; mostrar_existente maps acceso 0 to index 0 and any other value
    // to 1.
    cmb_options->addItems({t("Si"), t("No")});
    auto *main = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(Label_Fin, 0, 0);
    grid->addWidget(Label_From, 1, 0);
    grid->addWidget(DateTimePicker1, 1, 1);
    grid->addWidget(Label_To, 2, 0);
    grid->addWidget(DateTimePicker2, 2, 1);
    grid->addWidget(new QLabel(t("LabelAcceso"), this), 3, 0);
    grid->addWidget(cmb_options, 3, 1);
    main->addLayout(grid);
    const BotonesDialogo botones = anadir_botones(this, main, t("BtnAceptar"), t("BtnCancelar"));
    connect(botones.ok, &QPushButton::clicked, this, &TFrmnRate::BtnAceptarClick);
}

void TFrmnRate::mostrar_nueva()
{
    Label_Fin->show();
    Label_From->hide();
    DateTimePicker1->hide();
    Label_To->hide();
    // A new band's end starts at 00:00:00 and is the only editable time; the start picker stays
    // hidden.
    DateTimePicker2->setTime(QTime(0, 0));
    DateTimePicker2->setEnabled(true);
    cmb_options->setCurrentIndex(0);
}

void TFrmnRate::mostrar_existente(int inicio, int fin, int acceso)
{
    Label_Fin->hide();
    // inicio and fin are seconds since midnight, so 3600 shows 01:00:00.
    DateTimePicker1->setTime(QTime(0, 0).addSecs(inicio));
    DateTimePicker2->setTime(QTime(0, 0).addSecs(fin));
    DateTimePicker1->setEnabled(false);
    DateTimePicker2->setEnabled(false);
    cmb_options->setCurrentIndex(acceso == 0 ? 0 : 1);
}

int TFrmnRate::fin() const
{
    // For example, 13:30:00 gives 48600.
    return QTime(0, 0).secsTo(DateTimePicker2->time());
}

void TFrmnRate::BtnAceptarClick()
{
    // The taken-end check runs only while the end is editable, that is, for a new band; an
    // existing band is accepted as it is.
    if (DateTimePicker2->isEnabled() && m_franjas.fin_existe(m_dia, fin())) {
        MessageBox::show(this, m_traductor.text(QStringLiteral("Atencion")), m_traductor.text(QStringLiteral("Hora")),
                         MessageBox::Icon::Information);
        return;
    }
    accept();
}
