#include "UnCopias.h"

#include "EditorCatalogo.h"

#include <QLineEdit>
#include <QSpinBox>

TFrmnCopias::TFrmnCopias(Database &db, QWidget *parent)
    : QDialog(parent)
    , EditCodigo(new QLineEdit(this))
    , EditDescripcion(new QLineEdit(this))
    , DBEditCopias(new QSpinBox(this))
    , m_db(db)
    , m_traductor(QStringLiteral("FrmnCopias"))
{
    setObjectName(QStringLiteral("FrmnCopias"));
    if (parent)
        setFont(parent->font());
    setWindowTitle(m_traductor.text(QStringLiteral("FrmnCopias")));
    EditCodigo->setObjectName(QStringLiteral("EditCodigo"));
    EditCodigo->setMaxLength(20);
    EditDescripcion->setObjectName(QStringLiteral("EditDescripcion"));
    EditDescripcion->setMaxLength(50);
    DBEditCopias->setObjectName(QStringLiteral("DBEditCopias"));
    DBEditCopias->setRange(0, 2147483647);
    QFormLayout *form = EditorCatalogo::montar(this, m_traductor);
    form->addRow(m_traductor.text(QStringLiteral("LabelCodigo")), EditCodigo);
    form->addRow(m_traductor.text(QStringLiteral("LabelDescripcion")), EditDescripcion);
    form->addRow(m_traductor.text(QStringLiteral("LabelCopias")), DBEditCopias);
    connect(findChild<QPushButton *>(QStringLiteral("BtnAceptar")), &QPushButton::clicked, this,
            &TFrmnCopias::BtnAceptarClick);
}

void TFrmnCopias::BtnAceptarClick()
{
    if (EditorCatalogo::aceptar(this, m_traductor,
                                comprobar_copia(m_db, EditCodigo->text(), EditDescripcion->text(), EditCodigo->isEnabled())))
        accept();
}

bool editar_copia(QWidget *parent, Database &db, TCopia &copia, bool nuevo)
{
    TFrmnCopias editor(db, parent);
    editor.EditCodigo->setText(copia.CODIGO);
    editor.EditDescripcion->setText(copia.DESCRIPCION);
    editor.DBEditCopias->setValue(copia.NUM_COPIAS);
    editor.EditCodigo->setEnabled(nuevo);
    editor.EditDescripcion->setEnabled(nuevo);
    if (editor.exec() != QDialog::Accepted)
        return false;
    copia.CODIGO = editor.EditCodigo->text();
    copia.DESCRIPCION = editor.EditDescripcion->text();
    copia.NUM_COPIAS = editor.DBEditCopias->value();
    return true;
}
