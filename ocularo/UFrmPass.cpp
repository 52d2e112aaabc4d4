/*
 * Builds the password prompt: a question label, a masked line edit and Accept and Cancel buttons.
 * Accept maps to accept() and Cancel to reject(), so exec() returns Accepted only through Accept
 * or Enter. FormCreate fills the texts from the FrmPass language file and widens the dialog when
 * needed. showEvent centres the dialog over its owner on each show.
 */
#include "UFrmPass.h"

#include "DialogFit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmPass::TFrmPass(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPass"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    // Fixed at 253x126; FormCreate may only make the width larger, never smaller.
    setFixedSize(253, 126);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    password = new QLineEdit(this);
    password->setObjectName(QStringLiteral("password"));
    // Typed characters are masked on screen.
    password->setEchoMode(QLineEdit::Password);
    Accept = new QPushButton(this);
    Accept->setObjectName(QStringLiteral("Accept"));
    // As the default button, Accept is pressed by Enter in the line edit.
    Accept->setDefault(true);
    Cancel = new QPushButton(this);
    Cancel->setObjectName(QStringLiteral("Cancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Accept);
    buttons->addWidget(Cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(password);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(Accept, &QPushButton::clicked, this, &TFrmPass::AcceptClick);
    connect(Cancel, &QPushButton::clicked, this, &TFrmPass::CancelClick);
    // Runs after the widgets exist, since it sets their texts.
    FormCreate();
}

// In the language the main window took from the console's settings.
void TFrmPass::FormCreate()
{
    m_texts = LanguageFile(QStringLiteral("FrmPass"));
    setWindowTitle(m_texts.text(QStringLiteral("Caption")));
    Label1->setText(m_texts.text(QStringLiteral("Label1")));
    Accept->setText(m_texts.text(QStringLiteral("Accept")));
    Cancel->setText(m_texts.text(QStringLiteral("Cancel")));
    // Wide enough for the window manager to show the title whole.
    setFixedWidth(qMax(width(), DialogFit::neededWidth(this)));
}

void TFrmPass::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres on the owner's outer frame. Without an owner, the position is left alone.
    if (QWidget *owner = parentWidget())
        move(owner->frameGeometry().center() - rect().center());
}

void TFrmPass::AcceptClick()
{
    accept();
}

void TFrmPass::CancelClick()
{
    reject();
}
