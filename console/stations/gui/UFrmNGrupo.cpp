/*
 * Asks for a group name and lets TAdministracionPuestos decide whether it is accepted. BtnOKClick
 * passes id_grupo and nombre_anterior, together with the typed text, to comprobar_nombre_grupo, so
 * the caller sets both before OK is clicked. After an accepted dialog the caller reads the name
 * from EditNombre.
 */
#include "UFrmNGrupo.h"

#include "AdministracionPuestos.h"
#include "MessageBox.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmNGrupo::TFrmNGrupo(TAdministracionPuestos &admin, const QString &caption, QWidget *parent)
    : QDialog(parent), m_admin(admin), m_texts(QStringLiteral("FrmNGrupo"))
{
    setObjectName(QStringLiteral("FrmNGrupo"));
    setWindowTitle(caption);
    if (parent)
        setFont(parent->font());
    EditNombre = new QLineEdit(this);
    EditNombre->setObjectName(QStringLiteral("EditNombre"));
    // The edit takes no more characters than the administration's limit for a group name.
    EditNombre->setMaxLength(TAdministracionPuestos::kLargoNombreGrupo);
    BtnOK = new QPushButton(m_texts.text(QStringLiteral("BtnOK")), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(m_texts.text(QStringLiteral("BtnCancel")), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // OK runs the check instead of closing directly, so a refused name keeps the dialog open.
    connect(BtnOK, &QPushButton::clicked, this, &TFrmNGrupo::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BtnOK);
    botones->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(EditNombre);
    layout->addLayout(botones);
}

void TFrmNGrupo::BtnOKClick()
{
    using N = TAdministracionPuestos::NombreGrupo;
    // Empty and duplicate names show a warning and give the focus back to the edit, with the
    // dialog left open. An unchanged name closes the dialog as rejected, so the caller does
    // nothing. Only an accepted name closes it with accept.
    switch (m_admin.comprobar_nombre_grupo(id_grupo, nombre_anterior, EditNombre->text())) {
    case N::Vacio:
        MessageBox::show(this, m_texts.text(QStringLiteral("Atencion")), m_texts.text(QStringLiteral("NoGrupo")),
                         MessageBox::Icon::Warning);
        EditNombre->setFocus();
        return;
    case N::SinCambio:
        reject();
        return;
    case N::Duplicado:
        MessageBox::show(this, m_texts.text(QStringLiteral("Atencion")), m_texts.text(QStringLiteral("GrupoDup")),
                         MessageBox::Icon::Warning);
        EditNombre->setFocus();
        return;
    case N::Aceptado:
        accept();
        return;
    }
}
