/*
 * The editor for one print-pack row: code, description and copy count. editar_copia presets the
 * fields, locks the code and description unless the pack is new, runs the dialog modally, and
 * copies the values back only on OK. BtnAceptarClick hands the fields to comprobar_copia and
 * accepts only when EditorCatalogo::aceptar agrees. Nothing is written to the database here.
 */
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
    QFormLayout *form =
        EditorCatalogo::montar(this, QStringLiteral("FrmnCopias"), m_traductor, &TFrmnCopias::BtnAceptarClick);
    EditorCatalogo::campos_codigo(form, m_traductor, EditCodigo, EditDescripcion);
    DBEditCopias->setObjectName(QStringLiteral("DBEditCopias"));
    // The count runs from 0 to the largest int the spin box can hold, so it cannot be negative.
    DBEditCopias->setRange(0, 2147483647);
    form->addRow(m_traductor.text(QStringLiteral("LabelCopias")), DBEditCopias);
}

void TFrmnCopias::BtnAceptarClick()
{
    // Whether the code field is enabled tells comprobar_copia if this is a new pack.
    if (EditorCatalogo::aceptar(this, m_traductor,
                                comprobar_copia(m_db, EditCodigo->text(), EditDescripcion->text(), DBEditCopias->value(),
                                                EditCodigo->isEnabled())))
        accept();
}

bool editar_copia(QWidget *parent, Database &db, TCopia &copia, bool nuevo)
{
    TFrmnCopias editor(db, parent);
    editor.EditCodigo->setText(copia.CODIGO);
    editor.EditDescripcion->setText(copia.DESCRIPCION);
    editor.DBEditCopias->setValue(copia.NUM_COPIAS);
    // An existing pack keeps its code and description; only the count can change.
    editor.EditCodigo->setEnabled(nuevo);
    editor.EditDescripcion->setEnabled(nuevo);
    if (editor.exec() != QDialog::Accepted)
        return false;
    // Values are copied back only after OK, so on cancel copia is left as it was.
    copia.CODIGO = editor.EditCodigo->text();
    copia.DESCRIPCION = editor.EditDescripcion->text();
    copia.NUM_COPIAS = editor.DBEditCopias->value();
    return true;
}
