/*
 * Drives the console's startup through ProgramEntry in a fresh program folder and checks each way
 * it ends: a full login that loads the main window and saves the desktop and the stations at
 * close, a cancelled password prompt or login window, a failing load step, a desktop file that
 * cannot be written, a secrets file that cannot be restricted, and a second start in the same
 * folder. Each test optionally seeds the database through TDatos, starts the entry and queues
 * answers for the modal dialogs with answerNextModal before the loop runs. It then calls
 * runUntilQuit and inspects the message boxes the recorder collected. Checks that need the loaded
 * window run inside a cargaTerminada handler, which then queues the window's close.
 */
#include "BoxRecorder.h"
#include "FrmPasswordU.h"
#include "IniFile.h"
#include "MessageBox.h"
#include "ModalAnswer.h"
#include "Paths.h"
#include "ProgramEntry.h"
#include "UColaMensajes.h"
#include "UMonitor.h"
#include "ProgramFolderFixture.h"
#include "SecretFile.h"
#include "UAcceso.h"
#include "UMain.h"
#include "ConsolaSala.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "Uclient.h"
#include "Ufichpass.h"
#include "Umdatos.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTreeWidget>
#include <QTest>
#include <QTimer>

// The console's road from the program entry to the process's end.
class TestArranque : public QObject
{
    Q_OBJECT

private:
    // Collects the message boxes the tests inspect; boxes is a reference to its list, so tests
    // read and clear it directly.
    BoxRecorder grabadora;
    QList<MessageBox::Shown> &boxes = grabadora.boxes;


    // Returns true as soon as one top-level widget is visible; used after the loop to show that a
    // cancelled start leaves nothing on screen.
    static bool anyWindowVisible()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                return true;
        }
        return false;
    }

    // Queues an answer for the next login dialog: it waits up to 60 s for Panel2 to be the visible
    // panel, selects the item whose text equals name exactly, types pass and presses OK. The
    // optional then runs afterwards with the same dialog, so a test can go on after a wrong
    // password. When no item matches, value(0) gives a null item.
    static void answerLogin(const QString &name, const QString &pass,
                            std::function<void(TFrmAcceso *)> then = {})
    {
        answerNextModal<TFrmAcceso>([=](TFrmAcceso *acceso) {
            QTRY_COMPARE_WITH_TIMEOUT(acceso->panelVisible(), acceso->Panel2, 60000);
            acceso->OPListView->setCurrentItem(
                acceso->OPListView->findItems(name, Qt::MatchExactly).value(0));
            acceso->Editpass->setText(pass);
            acceso->btnOK->click();
            if (then)
                then(acceso);
        });
    }

private slots:
    // Set once for the whole run, before any entry starts.
    void initTestCase() { qputenv("MENHIRVISTA_PORT", "0"); }

    // The recorder keeps its boxes from test to test, so each test's counts start from an empty
    // list.
    void init() { boxes.clear(); }

    void adminReachesTheMainWindowAndClosingWritesConfig()
    {
        ProgramFolderFixture folder;
        // Seeds one station with tiempo 90; the inner scope ends this TDatos before the entry
        // opens the same database.
        folder.makeDatabase();
        {
            TDatos datos;
            QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
            QVERIFY(datos.db().exec(QStringLiteral(
                "INSERT INTO puestos (npuesto, ip, estado, tiempo) VALUES (1, '127.0.0.1', 12, 90)")));
        }
        ProgramEntry entry;
        QVERIFY(entry.start());
        QPointer<TFrmMain> main = entry.main();
        QSignalSpy loaded(main.data(), &TFrmMain::cargaTerminada);

        // A wrong password first, then the right one and the tools panel's OK.
        answerLogin(QStringLiteral("ADMIN"), QStringLiteral("nope"), [](TFrmAcceso *acceso) {
            // After the wrong password the dialog stays on Panel2; the right one switches it to
            // Panel1, whose Btnsig ends the login.
            QCOMPARE(acceso->panelVisible(), acceso->Panel2);
            acceso->Editpass->setText(QStringLiteral("admin"));
            acceso->btnOK->click();
            QCOMPARE(acceso->panelVisible(), acceso->Panel1);
            acceso->Btnsig->click();
        });
        bool checked = false;
        // Every check of the loaded window happens here, because once runUntilQuit returns the
        // window has been freed.
        connect(main.data(), &TFrmMain::cargaTerminada, this, [&](bool ok) {
            QVERIFY(ok);
            QVERIFY(main->cargado());
            QVERIFY(entry.datos()->conectado());
            QCOMPARE(main->textoPanelEstado(0), QStringLiteral("Operador: ADMIN"));
            QVERIFY(main->updatesEnabled());
            QCOMPARE(main->consola()->sala().lista_puestos.contar(), 1);
            QVERIFY(main->consola()->servidor().activo());
            QVERIFY(main->consola()->TimerPuestos().isActive() && main->consola()->TimerAutoGuardar().isActive());
            // The print monitor and the conversations, made before the login, are wired.
            QVERIFY(main->frm_monitor() && main->frm_cola());
            QCOMPARE(main->frm_monitor()->arbol()->currentItem(), main->frm_monitor()->arbol()->topLevelItem(0));
            for (const char *a : {"ImprimirTrabajoClick", "EliminarTodosLosTrabajosClick", "IniciarConversacionClick"})
                QVERIFY(main->registro_acciones().registrada(QLatin1String(a)));
            // 120500 ms is saved at close as 120 in tiempo, the seconds with the half second
            // dropped, as checked after the loop.
            main->consola()->sala().lista_puestos.buscar(1)->tiempo_ms = 120500;
            // A refused right names the operator as typed at login.
            QVERIFY(entry.datos()->db().exec(QStringLiteral("UPDATE operadores SET DESACTIVA = 0")));
            QVERIFY(main->comprobar_permiso_accion(OperacionAccion::Activar));
            QVERIFY(!main->comprobar_permiso_accion(OperacionAccion::Desactivar));
            QCOMPARE(boxes.last().text, QStringLiteral("ADMIN:\r\r") + main->traductor().text(QStringLiteral("NoPermiso")));
            QCOMPARE(boxes.last().icon, MessageBox::Icon::Warning);
            checked = true;
            // Queued, so the close runs after this handler returns rather than from inside the
            // signal.
            QMetaObject::invokeMethod(main.data(), &QWidget::close, Qt::QueuedConnection);
        });
        QCOMPARE(runUntilQuit(), 0);
        QVERIFY(checked);
        QCOMPARE(boxes.size(), 3);   // the wrong password, the refused right, the question at close
        QCOMPARE(boxes.last().text, QStringLiteral("Hay 1 puesto en uso. ¿Cerrar Menhirvista de todos modos?"));
        QTRY_VERIFY(main.isNull());  // the close action freed the window
        // The close wrote a FrmMain section with a positive Width to Config.ini.
        const IniFile config(Paths::configIni());
        QVERIFY(config.sectionExists(QStringLiteral("FrmMain")));
        // The stations were saved at close.
        TDatos datos;
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        QCOMPARE(datos.db().scalar(QStringLiteral("SELECT tiempo FROM puestos")).toInt(), 120);
        QVERIFY(config.readInteger(QStringLiteral("FrmMain"), QStringLiteral("Width")) > 0);
    }

    void cancelInThePasswordPromptEndsTheProgram()
    {
        ProgramFolderFixture folder;
        // A database with a password makes the start ask for it through TFrmPassword before any
        // login window.
        folder.makeDatabase(QStringLiteral("Orvel.mdb"), QStringLiteral("buena"));
        ProgramEntry entry;
        QVERIFY(entry.start());
        QPointer<TFrmMain> main = entry.main();
        answerNextModal<TFrmPassword>([](TFrmPassword *prompt) { prompt->reject(); });
        QCOMPARE(runUntilQuit(), 0);
        QVERIFY(!anyWindowVisible());
        // The window was built but never loaded, so it outlives the loop; no connection, no
        // Config.ini and no box follow.
        QVERIFY(main && !main->cargado());
        QVERIFY(!main->consola());   // the station side never started
        QVERIFY(!entry.datos()->conectado());
        QVERIFY(!IniFile(Paths::configIni()).exists());
        QVERIFY(boxes.isEmpty());
    }

    void cancelInTheLoginWindowEndsWithoutLoading()
    {
        ProgramFolderFixture folder;
        folder.makeDatabase();
        ProgramEntry entry;
        QVERIFY(entry.start());
        QPointer<TFrmMain> main = entry.main();
        // Rejecting the login window ends the loop with exit code 0 before loading, and Config.ini
        // is never written.
        answerNextModal<TFrmAcceso>([](TFrmAcceso *acceso) { acceso->reject(); });
        QCOMPARE(runUntilQuit(), 0);
        QVERIFY(!anyWindowVisible());
        QVERIFY(!main->cargado());
        QVERIFY(!IniFile(Paths::configIni()).exists());
    }

    void aFailedLoadingStepShowsItsErrorAndReleasesTheLock()
    {
        ProgramFolderFixture folder;
        folder.makeDatabase();
        {
            TDatos datos;
            QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
            // Dropping tasas makes one loading step fail; naming every operator Luis lets
            // answerLogin find that exact item.
            QVERIFY(datos.db().exec(QStringLiteral("DROP TABLE tasas")));
            QVERIFY(datos.db().exec(QStringLiteral("UPDATE operadores SET NOMBRE = 'Luis'")));
        }
        ProgramEntry entry;
        QVERIFY(entry.start());
        QSignalSpy loaded(entry.main(), &TFrmMain::cargaTerminada);
        answerLogin(QStringLiteral("Luis"), QStringLiteral("admin"));
        // Waits up to 60 s for cargaTerminada, which must carry false; the window's updates are
        // back on and a single error box names the missing table.
        QVERIFY(loaded.wait(60000));
        QCOMPARE(loaded.first().first().toBool(), false);
        QVERIFY(entry.main()->updatesEnabled());
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first().text.contains(QStringLiteral("tasas")));
        QCOMPARE(boxes.first().icon, MessageBox::Icon::Error);
    }

    // A desktop that cannot be saved at close is told in the console's language.
    void aDesktopThatCannotBeSavedIsTold()
    {
        ProgramFolderFixture folder;
        folder.makeDatabase();
        {
            TDatos datos;
            QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
            QVERIFY(datos.db().exec(QStringLiteral("UPDATE operadores SET NOMBRE = 'Luis'")));
        }
        ProgramEntry entry;
        QVERIFY(entry.start());
        QPointer<TFrmMain> main = entry.main();
        answerLogin(QStringLiteral("Luis"), QStringLiteral("admin"));
        connect(main.data(), &TFrmMain::cargaTerminada, this, [&](bool ok) {
            QVERIFY(ok);
            // A folder where Config.ini should be: no one can write the file.
            QFile::remove(Paths::configIni());
            // mkpath makes a directory at Config.ini's path, so the save at close cannot write the
            // file, and the one error box shows that path.
            QVERIFY(QDir().mkpath(Paths::configIni()));
            QMetaObject::invokeMethod(main.data(), &QWidget::close, Qt::QueuedConnection);
        });
        QCOMPARE(runUntilQuit(), 0);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text, QStringLiteral("No se puede guardar el escritorio en %1.").arg(Paths::configIni()));
        QCOMPARE(boxes.first().icon, MessageBox::Icon::Error);
    }

    // A file of secrets that cannot be closed to others is told once, under "Atencion", and
    // not from inside the step that found it.
    void aSecretFileThatCannotBeClosedIsToldOnce()
    {
        ProgramFolderFixture folder;
        folder.makeDatabase();
        ProgramEntry entry;
        QVERIFY(entry.start());
        // A process's own status file: readable by all, and no one may change its mode.
        const QString path = QStringLiteral("/proc/self/status");
        // Two failures on the same path before the loop leave the list empty here; after the loop
        // exactly one warning names the path.
        QVERIFY(!SecretFile::restrict(path));
        QVERIFY(!SecretFile::restrict(path));
        QVERIFY(boxes.isEmpty());
        answerNextModal<TFrmAcceso>([](TFrmAcceso *acceso) { acceso->reject(); });
        QCOMPARE(runUntilQuit(), 0);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().caption, QStringLiteral("Atención"));
        QVERIFY2(boxes.first().text.contains(path), qPrintable(boxes.first().text));
        QCOMPARE(boxes.first().icon, MessageBox::Icon::Warning);
    }

    // The operator is told that the console is open, and where, in the console's language.
    void aSecondEntryInTheSameFolderIsRefused_data()
    {
        // Language 1 must give the Spanish box and 2 the English one; each row writes its language
        // to Config.ini's SiLang section before the first start.
        QTest::addColumn<int>("idioma");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("texto");
        QTest::newRow("Spanish") << 1 << QStringLiteral("Atención")
                                 << QStringLiteral("Menhirvista ya está abierto en %1 (proceso %2, pantalla %3). "
                                                   "Siga trabajando en esa ventana.");
        QTest::newRow("English") << 2 << QStringLiteral("Attention")
                                 << QStringLiteral("Menhirvista is already open on %1 (process %2, display %3). "
                                                   "Go on working in that window.");
    }

    void aSecondEntryInTheSameFolderIsRefused()
    {
        QFETCH(int, idioma);
        QFETCH(QString, caption);
        QFETCH(QString, texto);
        ProgramFolderFixture folder;
        {
            IniFile ini(Paths::configIni());
            QVERIFY(ini.writeInteger(QStringLiteral("SiLang"), QStringLiteral("Language"), idioma));
        }
        const QByteArray display = qgetenv("DISPLAY");
        // DISPLAY is pinned to :7 so the display part of the refusal text is known; the old value
        // is put back before the box is checked.
        qputenv("DISPLAY", ":7");
        ProgramEntry first;
        QVERIFY(first.start());
        ProgramEntry second;
        // The second start in the same folder fails and builds no main window; its box names this
        // host, this process id and :7.
        QVERIFY(!second.start());
        QVERIFY(!second.main());
        qputenv("DISPLAY", display);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().caption, caption);
        QCOMPARE(boxes.first().text,
                 texto.arg(QSysInfo::machineHostName()).arg(QCoreApplication::applicationPid()).arg(QStringLiteral(":7")));
        QCOMPARE(boxes.first().icon, MessageBox::Icon::Warning);
        // Puts the active language back to 1, so the English row does not carry over to what runs
        // next.
        ActiveLanguage::instance().set(1);
    }
};

QTEST_MAIN(TestArranque)
#include "test_arranque.moc"
