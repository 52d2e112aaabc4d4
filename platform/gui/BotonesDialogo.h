#pragma once

#include <QBoxLayout>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

// The "Aceptar" / "Cancelar" row at the foot of a dialog, to the right: OK is the default
// button, Cancel rejects. What OK does is the caller's.
struct BotonesDialogo {
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
};

inline BotonesDialogo anadir_botones(QDialog *dialogo, QBoxLayout *capa, const QString &aceptar,
                                     const QString &cancelar)
{
    auto *fila = new QHBoxLayout;
    fila->addStretch();
    BotonesDialogo b;
    b.ok = new QPushButton(aceptar, dialogo);
    b.ok->setObjectName(QStringLiteral("BtnAceptar"));
    b.ok->setDefault(true);
    b.cancel = new QPushButton(cancelar, dialogo);
    b.cancel->setObjectName(QStringLiteral("BtnCancelar"));
    fila->addWidget(b.ok);
    fila->addWidget(b.cancel);
    capa->addLayout(fila);
    QObject::connect(b.cancel, &QPushButton::clicked, dialogo, &QDialog::reject);
    return b;
}
