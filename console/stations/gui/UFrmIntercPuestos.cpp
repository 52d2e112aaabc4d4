/*
 * Builds the swap dialog: a message naming the origin station, a list of target numbers with one
 * of them preselected, and OK and Cancel buttons. destino() reads the chosen item's data after the
 * dialog is accepted.
 */
#include "UFrmIntercPuestos.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

QString TFrmIntercPuestos::texto(const char *clave)
{
    // Each call builds a LanguageFile for the "FrmIntercPuestos" section and looks up one key.
    return LanguageFile(QStringLiteral("FrmIntercPuestos")).text(QLatin1String(clave));
}

TFrmIntercPuestos::TFrmIntercPuestos(qint32 origen, const QList<qint32> &destinos, QWidget *parent,
                                     const QList<qint32> &libres)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmIntercPuestos"));
    setWindowTitle(texto("Caption"));
    if (parent)
        setFont(parent->font());
    // The origin number goes between the two message texts, with a space before it.
    lbl_msg = new QLabel(texto("MensajeIntercambio1") + QLatin1Char(' ') + QString::number(origen) + texto("MensajeIntercambio2"), this);
    lbl_msg->setObjectName(QStringLiteral("lbl_msg"));
    lbl_msg->setWordWrap(true);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // Each item's text and data are both the target's number; destino() reads the data.
    for (qint32 d : destinos)
        ComboBox2->addItem(QString::number(d), d);
    // Selects the first target, in destinos order, that is also in libres; when none is, the combo
    // keeps its first item. Example: destinos {4, 7, 9} with libres {9, 7} selects 7.
    for (qint32 d : destinos) {
        if (libres.contains(d)) {
            ComboBox2->setCurrentIndex(ComboBox2->findData(d));
            break;
        }
    }
    BtnOK = new QPushButton(texto("BtnOK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(texto("BtnCancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(Image1, 0, Qt::AlignTop);
    auto *texto_y_lista = new QVBoxLayout;
    texto_y_lista->addWidget(lbl_msg);
    texto_y_lista->addWidget(ComboBox2);
    arriba->addLayout(texto_y_lista, 1);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BtnOK);
    botones->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(arriba);
    layout->addLayout(botones);
    // The list gets the focus, so the keyboard can change the target at once.
    ComboBox2->setFocus();
}

qint32 TFrmIntercPuestos::destino() const
{
    // With no targets there is no current item, and the invalid data converts to 0.
    return ComboBox2->currentData().toInt();
}
