#pragma once

#include "ModalAnswer.h"

#include "ProgramEntry.h"
#include "UAcceso.h"
#include "UMain.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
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

// Starts the console from its program entry, logs ADMIN in and waits for the loading; the main
// window, or nullptr when it did not start or its loading failed.
inline TFrmMain *cargar_consola(ProgramEntry &entry)
{
    if (!entry.start())
        return nullptr;
    TFrmMain *main = entry.main();
    main->resize(1100, 700);
    QSignalSpy cargado(main, &TFrmMain::cargaTerminada);
    contestar_login_admin();
    if (!cargado.wait(60000) || !cargado.first().first().toBool())
        return nullptr;
    return main;
}
