/*
 * Starts the whole program on a new database and runs the main window's `leer_tarjeta` and
 * `grabar_tarjeta` actions, with pcsc-lite pointed at a socket that does not exist, so no reader
 * is found. `arrancar` writes the operators' READTAR and RECORDTAR rights before the program
 * starts, then answers the admin login and waits for loading to end. One test checks that each
 * action opens `TFrmVentaTar` with its title, its panel and two lines; the other checks that
 * without the right no dialog opens and one message box is shown. Message boxes are captured for
 * the whole run and cleared after each test.
 */
#include "LoginAdmin.h"
#include "MessageBox.h"
#include "ModalAnswer.h"
#include "ProgramEntry.h"
#include "ProgramFolderFixture.h"
#include "UFrmVentaTar.h"
#include "UMain.h"
#include "Umdatos.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

// The personal-card actions of the main window, with no reader attached (no daemon here).
class TestAccionesTarjeta : public QObject
{
    Q_OBJECT

private:
    // Created in `arrancar` and reset in `cleanup`, the program before its folder, so the program
    // is gone before its files are.
    std::unique_ptr<ProgramFolderFixture> folder;
    std::unique_ptr<ProgramEntry> entry;
    QPointer<TFrmMain> main;
    QList<MessageBox::Shown> cajas;

    void arrancar(bool leer, bool grabar)
    {
        folder = std::make_unique<ProgramFolderFixture>();
        folder->makeDatabase();
        TDatos datos;
        // A separate `TDatos` sets the rights on every operator row before the program starts and
        // reads them.
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        QVERIFY(datos.db().exec(QStringLiteral("UPDATE operadores SET READTAR = ?, RECORDTAR = ?"), {int(leer), int(grabar)}));
        entry = std::make_unique<ProgramEntry>();
        QVERIFY(entry->start());
        main = entry->main();
        // The spy exists before the login is answered, so `cargaTerminada` cannot be missed;
        // loading may take up to 60 s.
        QSignalSpy cargado(main.data(), &TFrmMain::cargaTerminada);
        contestar_login_admin();
        QVERIFY(cargado.wait(60000));
    }

private slots:
    void initTestCase()
    {
        qputenv("MENHIRVISTA_PORT", "0");
        // pcsc-lite reads this variable for its daemon socket; pointing it at a path that does not
        // exist leaves no reader.
        qputenv("PCSCLITE_CSOCK_NAME", "/nonexistent/pcscd.comm");
        // Set once for the whole run; each box is recorded and answered Ok.
        MessageBox::setAnswerer([this](const MessageBox::Shown &s) {
            cajas << s;
            return QMessageBox::Ok;
        });
    }

    void cleanup()
    {
        // `QPointer` is null if the window was already deleted, so it is closed only while it is
        // alive.
        if (main)
            main->close();
        entry.reset();
        folder.reset();
        cajas.clear();
    }

    void cada_accion_abre_su_panel_con_su_derecho_data()
    {
        QTest::addColumn<QString>("accion");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<bool>("lectura");
        QTest::newRow("leer") << QStringLiteral("leer_tarjeta") << QStringLiteral("consultar_per") << true;
        QTest::newRow("grabar") << QStringLiteral("grabar_tarjeta") << QStringLiteral("grabar_per") << false;
    }

    void cada_accion_abre_su_panel_con_su_derecho()
    {
        QFETCH(QString, accion);
        QFETCH(QString, titulo);
        QFETCH(bool, lectura);
        arrancar(true, true);
        QVERIFY(main->registro_acciones().registrada(accion));
        QStringList lineas;
        bool panelLectura = false, panelGrabacion = false;
        QString caption;
        // Runs when the dialog shows: it reads the caption, which panel is visible and the lines,
        // then rejects the dialog so `ejecutar` returns.
        answerNextModal<TFrmVentaTar>([&](TFrmVentaTar *d) {
            caption = d->windowTitle();
            panelLectura = d->Panel_3->isVisible();
            panelGrabacion = d->Panel_4->isVisible();
            // No reader recognised: the start timer adds "notarjeta" and runs nothing.
            QTRY_COMPARE_WITH_TIMEOUT(d->lineas().size(), 2, 5000);
            QVERIFY(!d->trabajando());
            lineas = d->lineas();
            d->reject();
        });
        QVERIFY(main->registro_acciones().ejecutar(accion));
        LanguageFile textos(QStringLiteral("FrmVentaTar"));
        QCOMPARE(caption, textos.text(titulo));
        QCOMPARE(panelLectura, lectura);
        QCOMPARE(panelGrabacion, !lectura);
        // The two lines are the check text and then the no-card text, both from the dialog's
        // language file.
        QCOMPARE(lineas, (QStringList{textos.text(QStringLiteral("comprobar")), textos.text(QStringLiteral("notarjeta"))}));
        // No dialog is left behind as a child of the main window after it was rejected.
        QVERIFY(main->findChildren<TFrmVentaTar *>().isEmpty());
        QVERIFY(cajas.isEmpty());
    }

    void sin_derecho_no_hay_dialogo()
    {
        arrancar(false, false);
        // Both actions are run with read and write rights turned off.
        for (const char *accion : {"leer_tarjeta", "grabar_tarjeta"}) {
            cajas.clear();
            bool abierto = false;
            answerNextModal<TFrmVentaTar>([&](TFrmVentaTar *d) {
                abierto = true;
                d->reject();
            });
            QVERIFY(main->registro_acciones().ejecutar(QString::fromLatin1(accion)));
            // Exactly one message box per action, and the dialog never opened.
            QCOMPARE(cajas.size(), 1);
            QVERIFY(!abierto);
        }
    }
};

QTEST_MAIN(TestAccionesTarjeta)
#include "test_acciones_tarjeta.moc"
