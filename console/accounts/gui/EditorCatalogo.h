#pragma once

#include "AnchoTexto.h"
#include "BotonesDialogo.h"
#include "Catalogos.h"
#include "LanguageFile.h"
#include "MessageBox.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// What the small catalogue editors share (vouchers, print packs, monitored printers): the frame,
// the code and description fields, showing a refusal.
namespace EditorCatalogo {

// The editor's frame: named nombre, with that key's text as its caption and the parent's font;
// the form, and the buttons under it, "Aceptar" running aceptar.
template <class Editor>
QFormLayout *montar(Editor *dialogo, const QString &nombre, const LanguageFile &traductor, void (Editor::*aceptar)())
{
    dialogo->setObjectName(nombre);
    if (QWidget *padre = dialogo->parentWidget())
        dialogo->setFont(padre->font());
    dialogo->setWindowTitle(traductor.text(nombre));
    auto *main = new QVBoxLayout(dialogo);
    auto *form = new QFormLayout;
    main->addLayout(form);
    const BotonesDialogo botones = anadir_botones(dialogo, main, traductor.text(QStringLiteral("BtnAceptar")),
                                                  traductor.text(QStringLiteral("BtnCancelar")));
    QObject::connect(botones.ok, &QPushButton::clicked, dialogo, aceptar);
    return form;
}

// The code and description rows a voucher and a print pack have.
inline void campos_codigo(QFormLayout *form, const LanguageFile &traductor, QLineEdit *codigo, QLineEdit *descripcion)
{
    codigo->setObjectName(QStringLiteral("EditCodigo"));
    codigo->setMaxLength(Ancho::Codigo);
    descripcion->setObjectName(QStringLiteral("EditDescripcion"));
    descripcion->setMaxLength(Ancho::Descripcion);
    form->addRow(traductor.text(QStringLiteral("LabelCodigo")), codigo);
    form->addRow(traductor.text(QStringLiteral("LabelDescripcion")), descripcion);
}

// Shows the refusal (or the look-up's database error) and focuses its field; true when passed.
inline bool aceptar(QDialog *dialogo, const LanguageFile &traductor, const TRechazo &r)
{
    if (!r.error.isEmpty()) {
        MessageBox::show(dialogo, traductor.text(QStringLiteral("Atencion")), r.error, MessageBox::Icon::Error);
        return false;
    }
    if (r.acepta())
        return true;
    MessageBox::show(dialogo, traductor.text(QStringLiteral("Atencion")), traductor.text(r.clave),
                     MessageBox::Icon::Information);
    if (auto *campo = dialogo->findChild<QWidget *>(r.campo))
        campo->setFocus();
    return false;
}

} // namespace EditorCatalogo
