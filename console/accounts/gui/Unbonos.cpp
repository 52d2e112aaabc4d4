/*
 * The editor for one time-voucher row: code, description, and length in hours and minutes.
 * editar_bono splits the stored minutes across the two spin boxes, locks the code and description
 * unless the voucher is new, runs the dialog modally, and on OK puts the minutes back together and
 * runs TDatos::BonosCalcFields on the row. BtnAceptarClick passes the fields to comprobar_bono.
 * Nothing is written to the database here.
 */
#include "Unbonos.h"

#include "EditorCatalogo.h"

#include <QLineEdit>
#include <QSpinBox>

TFrmnbonos::TFrmnbonos(Database &db, QWidget *parent)
    : QDialog(parent)
    , EditCodigo(new QLineEdit(this))
    , EditDescripcion(new QLineEdit(this))
    , Spinhoras(new QSpinBox(this))
    , spinminutos(new QSpinBox(this))
    , m_db(db)
    , m_traductor(QStringLiteral("Frmnbonos"))
{
    QFormLayout *form =
        EditorCatalogo::montar(this, QStringLiteral("Frmnbonos"), m_traductor, &TFrmnbonos::BtnAceptarClick);
    EditorCatalogo::campos_codigo(form, m_traductor, EditCodigo, EditDescripcion);
    Spinhoras->setObjectName(QStringLiteral("Spinhoras"));
    // Hours stop at 500 and minutes at 59, so the longest voucher is 500 h 59 min, or 30059
    // minutes.
    Spinhoras->setRange(0, 500);
    spinminutos->setObjectName(QStringLiteral("spinminutos"));
    spinminutos->setRange(0, 59);
    form->addRow(m_traductor.text(QStringLiteral("LabelHoras")), Spinhoras);
    form->addRow(m_traductor.text(QStringLiteral("LabelMinutos")), spinminutos);
}

void TFrmnbonos::BtnAceptarClick()
{
    // Whether the code field is enabled tells comprobar_bono if this is a new voucher.
    if (EditorCatalogo::aceptar(this, m_traductor,
                                comprobar_bono(m_db, EditCodigo->text(), EditDescripcion->text(), Spinhoras->value(),
                                               spinminutos->value(), EditCodigo->isEnabled())))
        accept();
}

bool editar_bono(QWidget *parent, Database &db, TBono &bono, bool nuevo)
{
    TFrmnbonos editor(db, parent);
    editor.EditCodigo->setText(bono.CODIGO);
    editor.EditDescripcion->setText(bono.DESCRIPCION);
    // The stored minutes are split for display; for example, 135 becomes 2 h and 15 min.
    editor.Spinhoras->setValue(bono.tiempo_bono / 60);
    editor.spinminutos->setValue(bono.tiempo_bono % 60);
    editor.EditCodigo->setEnabled(nuevo);
    editor.EditDescripcion->setEnabled(nuevo);
    if (editor.exec() != QDialog::Accepted)
        return false;
    bono.CODIGO = editor.EditCodigo->text();
    bono.DESCRIPCION = editor.EditDescripcion->text();
    // The length is put back together as minutes; for example, 2 h 15 min gives 135.
    bono.tiempo_bono = editor.Spinhoras->value() * 60 + editor.spinminutos->value();
    TDatos::BonosCalcFields(bono);
    return true;
}
