#pragma once

#include "ModalAnswer.h"

#include "UAcceso.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Answers the login window of a console that is starting: ADMIN with the password "admin",
// then past the database choice offered to ADMIN, so that the main window loads.
inline void contestar_login_admin()
{
    answerNextModal<TFrmAcceso>([](TFrmAcceso *acceso) {
        QTRY_COMPARE_WITH_TIMEOUT(acceso->panelVisible(), acceso->Panel2, 60000);
        acceso->Editpass->setText(QStringLiteral("admin"));
        acceso->btnOK->click();
        acceso->Btnsig->click();
    });
}
