/*
 * Asks for the database password in a fixed-size modal dialog whose texts come from the
 * FrmPassword section of the language file. Each showing starts with an empty, focused field. OK
 * passes the typed text through pass_bd_valida and only then writes it into the caller's string
 * and accepts; Cancel rejects and leaves that string as it was.
 */
#include "FrmPasswordU.h"

#include "CenterOnScreen.h"
#include "MessageBox.h"
#include "Ufichpass.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmPassword::TFrmPassword(QString *pass_bd, const QFont &font, QWidget *parent)
    : QDialog(parent), m_pass_bd(pass_bd), m_texts(QStringLiteral("FrmPassword"))
{
    setObjectName(QStringLiteral("FrmPassword"));
    setFont(font);
    setModal(true);

    m_label1 = new QLabel(this);
    m_label2 = new QLabel(this);
    for (QLabel *label : {m_label1, m_label2})
        label->setWordWrap(true);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    // The stylesheet property takes a character code, so the echo character is given as the number
    // of '*'.
    Edit2->setStyleSheet(QStringLiteral("lineedit-password-character: %1").arg(int('*')));
    m_aceptar = new QPushButton(this);
    m_aceptar->setObjectName(QStringLiteral("Aceptar"));
    // As the default button, Enter in the field triggers AceptarClick.
    m_aceptar->setDefault(true);
    m_cancelar = new QPushButton(this);
    m_cancelar->setObjectName(QStringLiteral("Cancelar"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_aceptar);
    buttons->addWidget(m_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    layout->addWidget(m_label2);
    layout->addWidget(Edit2);
    layout->addLayout(buttons);
    // The dialog is held at its layout's size hint, so it follows the texts aplicarIdioma sets.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_aceptar, &QPushButton::clicked, this, &TFrmPassword::AceptarClick);
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    aplicarIdioma();
}

void TFrmPassword::aplicarIdioma()
{
    setWindowTitle(m_texts.text(QStringLiteral("Caption")));
    m_label1->setText(m_texts.text(QStringLiteral("Label1")));
    m_label2->setText(m_texts.text(QStringLiteral("Label2")));
    m_aceptar->setText(m_texts.text(QStringLiteral("Aceptar")));
    m_cancelar->setText(m_texts.text(QStringLiteral("Cancelar")));
}

void TFrmPassword::showEvent(QShowEvent *event)
{
    // Centred after the base handler so the dialog already has its shown size; the field is
    // cleared so an earlier attempt never reappears.
    QDialog::showEvent(event);
    centerOnScreen(this);
    Edit2->clear();
    Edit2->setFocus();
}

void TFrmPassword::AceptarClick()
{
    const QString typed = Edit2->text();
    // A rejected text keeps the dialog open with focus back in the field, and *m_pass_bd stays
    // untouched.
    if (!pass_bd_valida(typed)) {
        MessageBox::show(this, m_texts.text(QStringLiteral("Atencion")),
                         m_texts.text(QStringLiteral("PassNoValida")), MessageBox::Icon::Warning);
        Edit2->setFocus();
        return;
    }
    *m_pass_bd = typed;
    accept();
}
