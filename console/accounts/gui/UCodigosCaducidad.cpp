/*
 * Asks for a cut-off date and a criterion, then purges the accounts that fall before it.
 * eliminar_cuentas_caducadas builds the dialog, presets the date and the criterion from the
 * options, and runs it modally. BtnAceptarClick counts the matching accounts with contar_purga and
 * asks for confirmation. On Yes it calls purgar_cuentas with the en_uso callback, reports each
 * account left in use and any failure, then calls releer. The count and the purge receive the same
 * flag (criterio == 0) and the same day number.
 */
#include "UCodigosCaducidad.h"

#include "BotonesDialogo.h"
#include "BusquedaCuentas.h"
#include "Clock.h"
#include "Database.h"
#include "DayNumber.h"
#include "MessageBox.h"
#include "Umdatos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

TFrmCodigoscaducidad::TFrmCodigoscaducidad(Database &db, std::function<bool(const QString &)> en_uso,
                                           std::function<void()> releer, QWidget *parent)
    : QDialog(parent)
    , DateTimePicker1(new QDateEdit(this))
    , CmbEliminar(new QComboBox(this))
    , Check2(new QCheckBox(this))
    , m_db(db)
    , m_en_uso(std::move(en_uso))
    , m_releer(std::move(releer))
    , m_traductor(QStringLiteral("FrmCodigoscaducidad"))
{
    setObjectName(QStringLiteral("FrmCodigoscaducidad"));
    if (parent)
        setFont(parent->font());
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    CmbEliminar->setObjectName(QStringLiteral("CmbEliminar"));
    Check2->setObjectName(QStringLiteral("Check2"));
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(m_traductor.text(QStringLiteral("LabelFecha")), DateTimePicker1);
    form->addRow(m_traductor.text(QStringLiteral("LabelCriterio")), CmbEliminar);
    main->addLayout(form);
    main->addWidget(Check2);
    const BotonesDialogo botones = anadir_botones(this, main, m_traductor.text(QStringLiteral("BtnAceptar")),
                                                  m_traductor.text(QStringLiteral("BtnCancelar")));
    connect(botones.ok, &QPushButton::clicked, this, &TFrmCodigoscaducidad::BtnAceptarClick);
}

// Every show unchecks and hides Check2, so no state left by a caller carries over and the user
// cannot toggle it here.
void TFrmCodigoscaducidad::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Check2->setChecked(false);
    Check2->hide();
}

void TFrmCodigoscaducidad::BtnAceptarClick()
{
    const QString atencion = m_traductor.text(QStringLiteral("Atencion"));
    // currentIndex is -1 when the combo holds no items or nothing is chosen; the user is told, and
    // the dialog stays open.
    const int criterio = CmbEliminar->currentIndex();
    if (criterio < 0) {
        MessageBox::show(this, atencion, m_traductor.text(QStringLiteral("CodigoEliminar")),
                         MessageBox::Icon::Information);
        return;
    }
    const QDate fecha = DateTimePicker1->date();
    // Index 0 selects message_0 and the creation criterion; any other index selects message_1 and
    // last use. The date is appended in the locale's short format.
    QString pregunta = m_traductor.text(criterio == 0 ? QStringLiteral("message_0") : QStringLiteral("message_1"))
        + QLocale().toString(fecha, QLocale::ShortFormat);
    const qint64 cuantas = contar_purga(m_db, criterio == 0, DayNumber::fromDate(fecha));
    // A negative count means no figure is available, and the question is then asked without one.
    if (cuantas >= 0)
        pregunta += m_traductor.text(QStringLiteral("cuantas")).arg(cuantas);
    // Only Yes runs the purge. No, or closing the box, falls through to accept, so the dialog
    // closes either way.
    if (MessageBox::show(this, atencion, pregunta, MessageBox::Icon::Warning, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::No)
        == QMessageBox::Yes) {
        const TPurgaCuentas r = purgar_cuentas(m_db, criterio == 0, DayNumber::fromDate(fecha), m_en_uso);
        // One identical information message per entry in r.en_uso; the text does not name the
        // login.
        for (qsizetype i = 0; i < r.en_uso.size(); ++i)
            MessageBox::show(this, atencion, m_traductor.text(QStringLiteral("MensajeError")),
                             MessageBox::Icon::Information);
        if (!r.ok)
            MessageBox::show(this, atencion, r.error, MessageBox::Icon::Error);
        // releer is optional: an empty std::function is skipped. It runs after any messages,
        // whether or not r.ok.
        if (m_releer)
            m_releer();
    }
    accept();
}

void eliminar_cuentas_caducadas(QWidget *parent, TDatos &datos, std::function<bool(const QString &)> en_uso,
                                std::function<void()> releer)
{
    TFrmCodigoscaducidad dialogo(datos.db(), std::move(en_uso), std::move(releer), parent);
    // A second LanguageFile on the same section supplies the caption and the two criteria texts,
    // because the dialog's own translator is private.
    LanguageFile textos(QStringLiteral("FrmCodigoscaducidad"));
    dialogo.setWindowTitle(textos.text(QStringLiteral("captioncue")));
    const QVariant dias = datos.opcion(QStringLiteral("dias_cad_cue"));
    const QVariant base = datos.opcion(QStringLiteral("cad_cue"));
    // dias_cad_cue counts days back from today. A missing or non-numeric option gives 0 through
    // toLongLong, so the date is today.
    dialogo.DateTimePicker1->setDate(Clock::current().today().addDays(-dias.toLongLong()));
    dialogo.CmbEliminar->addItems({textos.text(QStringLiteral("checkcue_a")), textos.text(QStringLiteral("checkcue_u"))});
    // Items are added first, because setCurrentIndex on an empty combo has no effect. A cad_cue of
    // 0, or a missing option, selects index 0; any other value selects index 1.
    dialogo.CmbEliminar->setCurrentIndex(base.toInt() == 0 ? 0 : 1);
    dialogo.exec();
}
