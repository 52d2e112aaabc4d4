/*
 * Lists the "*.mdb" files of one folder for the operator to pick. poner_carpeta fills the folder
 * box and the list, and seleccionado reads the pick. Both the OK button and a double click accept
 * only when an item is really selected.
 */
#include "UFrmmdb.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFrmmdb::TFrmmdb(QWidget *parent) : QDialog(parent), m_texts(QStringLiteral("Frmmdb"))
{
    setObjectName(QStringLiteral("Frmmdb"));
    setWindowTitle(m_texts.text(QStringLiteral("Caption")));
    if (parent)
        setFont(parent->font());
    carpetas = new QComboBox(this);
    carpetas->setObjectName(QStringLiteral("carpetas"));
    PTShellList = new QListWidget(this);
    PTShellList->setObjectName(QStringLiteral("PTShellList"));
    BtnOK = new QPushButton(m_texts.text(QStringLiteral("Aceptar")), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = new QPushButton(m_texts.text(QStringLiteral("Cancelar")), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnOK, &QPushButton::clicked, this, &TFrmmdb::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(PTShellList, &QListWidget::itemDoubleClicked, this, &TFrmmdb::BtnOKClick);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BtnOK);
    botones->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(carpetas);
    layout->addWidget(PTShellList);
    layout->addLayout(botones);
    resize(420, 320);
}

void TFrmmdb::poner_carpeta(const QString &carpeta)
{
    carpetas->clear();
    // The box holds just this one folder, written with the platform's separators.
    carpetas->addItem(QDir::toNativeSeparators(carpeta));
    PTShellList->clear();
    const QDir dir(carpeta);
    // Only plain files are listed, sorted by name regardless of case. A folder with none leaves
    // the list empty.
    for (const QString &file : dir.entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        PTShellList->addItem(file);
}

QString TFrmmdb::seleccionado() const
{
    const QListWidgetItem *item = PTShellList->currentItem();
    // An item can be current without being selected, so both are checked; otherwise the result is
    // empty.
    return item && item->isSelected() ? item->text() : QString();
}

void TFrmmdb::BtnOKClick()
{
    // With nothing selected the press is ignored and the dialog stays open.
    if (!seleccionado().isEmpty())
        accept();
}
