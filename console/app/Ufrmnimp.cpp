/*
 * A dialog for picking the printer to monitor, in one of two modes set by nueva or existente
 * before it is shown. The combo's enabled state records the mode, and BtnOKClick reads it back: a
 * disabled combo (an existing row) accepts at once, while a new name must be non-empty and not yet
 * listed in the database, else a message is shown and the dialog stays open.
 */
#include "Ufrmnimp.h"

#include "EditorCatalogo.h"
#include "ListasOpciones.h"
#include "MessageBox.h"

#include <QComboBox>
#include <QPushButton>

Tfrmnimp::Tfrmnimp(Database &db, QWidget *parent)
    : QDialog(parent), cbPrinters(new QComboBox(this)), m_db(db), m_traductor(QStringLiteral("Frmnimp"))
{
    QFormLayout *form = EditorCatalogo::montar(this, QStringLiteral("Frmnimp"), m_traductor, &Tfrmnimp::BtnOKClick);
    cbPrinters->setObjectName(QStringLiteral("cbPrinters"));
    form->addRow(m_traductor.text(QStringLiteral("Label1")), cbPrinters);
}

void Tfrmnimp::nueva(const QStringList &instaladas, const QString &predeterminada)
{
    cbPrinters->clear();
    cbPrinters->addItems(instaladas);
    // When the default printer is not among the installed ones, findText gives -1 and nothing is
    // selected, so OK reports NombreImpresora.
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
    // An existing row is not checked against the database, where its own name is already listed.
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
