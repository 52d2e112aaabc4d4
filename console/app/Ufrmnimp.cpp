#include "Ufrmnimp.h"

#include "ListasOpciones.h"
#include "MessageBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmnimp::Tfrmnimp(Database &db, QWidget *parent)
    : QDialog(parent), cbPrinters(new QComboBox(this)), m_db(db), m_traductor(QStringLiteral("Frmnimp"))
{
    setObjectName(QStringLiteral("Frmnimp"));
    if (parent)
        setFont(parent->font());
    setWindowTitle(m_traductor.text(QStringLiteral("Frmnimp")));
    cbPrinters->setObjectName(QStringLiteral("cbPrinters"));
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(m_traductor.text(QStringLiteral("Label1")), cbPrinters);
    main->addLayout(form);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    auto *ok = new QPushButton(m_traductor.text(QStringLiteral("BtnOK")), this);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(m_traductor.text(QStringLiteral("BtnCancel")), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    botones->addWidget(ok);
    botones->addWidget(cancel);
    main->addLayout(botones);
    connect(ok, &QPushButton::clicked, this, &Tfrmnimp::BtnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmnimp::nueva(const QStringList &instaladas, const QString &predeterminada)
{
    cbPrinters->clear();
    cbPrinters->addItems(instaladas);
    cbPrinters->setCurrentIndex(cbPrinters->findText(predeterminada));
    cbPrinters->setEnabled(true);
}

void Tfrmnimp::existente(const QString &nombre)
{
    cbPrinters->clear();
    cbPrinters->addItem(nombre);
    cbPrinters->setCurrentIndex(0);
    cbPrinters->setEnabled(false);
}

void Tfrmnimp::BtnOKClick()
{
    if (!cbPrinters->isEnabled()) {
        accept();
        return;
    }
    const QString nombre = cbPrinters->currentText();
    QString clave;
    if (nombre.isEmpty())
        clave = QStringLiteral("NombreImpresora");
    else if (ListasOpciones::impresora_existe(m_db, nombre))
        clave = QStringLiteral("ImpresoraExiste");
    if (clave.isEmpty()) {
        accept();
        return;
    }
    MessageBox::show(this, m_traductor.text(QStringLiteral("Atencion")), m_traductor.text(clave),
                     MessageBox::Icon::Information);
    cbPrinters->setFocus();
}
