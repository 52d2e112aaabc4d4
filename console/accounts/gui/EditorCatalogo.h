#pragma once

#include "BotonesDialogo.h"
#include "Catalogos.h"
#include "LanguageFile.h"
#include "MessageBox.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// What the voucher and print-pack editors share: the form, the buttons, showing a refusal.
namespace EditorCatalogo {

inline QFormLayout *montar(QDialog *dialogo, const LanguageFile &traductor)
{
    auto *main = new QVBoxLayout(dialogo);
    auto *form = new QFormLayout;
    main->addLayout(form);
    anadir_botones(dialogo, main, traductor.text(QStringLiteral("BtnAceptar")),
                   traductor.text(QStringLiteral("BtnCancelar")));
    return form;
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
