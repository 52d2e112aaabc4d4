/*
 * Qt Test class that drives TFrmAcceso, the login window, inside a temporary program folder built
 * by ProgramFolderFixture. Each slot builds the folder and usually a database, constructs the
 * window over a TDatos and a password string, and calls iniciar(). It then checks which panel is
 * visible, the message boxes BoxRecorder caught, and the state of the database file, Config.ini or
 * the password store. Modal prompts are answered ahead of time with answerNextModal. Timers firing
 * every millisecond act while iniciar() waits, to click Cancel or to release a lock held by a
 * second Database connection. init() empties the recorded boxes before each slot.
 */
#include "BoxRecorder.h"
#include "DatabaseWork.h"
#include "FrmPasswordU.h"
#include "IniFile.h"
#include "MessageBox.h"
#include "ModalAnswer.h"
#include "PasswordHash.h"
#include "Paths.h"
#include "ProgramFolderFixture.h"
#include "TextCollation.h"
#include "UAcceso.h"
#include "UFrmprogress.h"
#include "UFrmmdb.h"
#include "Ufichpass.h"
#include "Umdatos.h"
#include "FileDialog.h"
#include "LanguageFile.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <sys/stat.h>

// The login window at start: opening the database, the four panels and the operator login.
class TestAcceso : public QObject
{
    Q_OBJECT

private:
    BoxRecorder grabadora;
    // A reference into grabadora's list, so it must stay declared after grabadora.
    QList<MessageBox::Shown> &boxes = grabadora.boxes;

    static void setConfigId(const QString &id)
    {
        // Sets Empresa/ID, the database file name the window opens. The missing-database cases
        // show it used as the shown name.
        QVERIFY(IniFile(Paths::configIni()).writeString(QStringLiteral("Empresa"),
                                                        QStringLiteral("ID"), id));
    }

    static void addOperator(TDatos &datos, const QString &name, const QString &pass)
    {
        // Stores the operator with its password hashed by PasswordHash::hash, in the form the
        // window checks at login.
        QVERIFY(datos.db().exec(QStringLiteral("INSERT INTO operadores (NOMBRE, PASS) VALUES (?, ?)"),
                                {name, PasswordHash::hash(pass, 1000)}));
    }

    // Selects the exact name, types the password and clicks OK. A failed QCOMPARE returns only
    // from this helper, not from the calling slot.
    static void login(TFrmAcceso &acceso, const QString &name, const QString &pass)
    {
        const auto items = acceso.OPListView->findItems(name, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        acceso.OPListView->setCurrentItem(items.first());
        acceso.Editpass->setText(pass);
        acceso.btnOK->click();
    }

    static QString titulo(TFrmAcceso &acceso)
    {
        // The text of the first QLabel under the error panel, or empty when it has none.
        const auto etiquetas = acceso.Panelerror_0->findChildren<QLabel *>();
        return etiquetas.isEmpty() ? QString() : etiquetas.first()->text();
    }

    static void answerPrompt(const QString &typed, bool ok = true)
    {
        // Queues the answer for the next password prompt: reject it, or type the text and click
        // the button named "Aceptar".
        answerNextModal<TFrmPassword>([typed, ok](TFrmPassword *prompt) {
            if (!ok) {
                prompt->reject();
                return;
            }
            prompt->Edit2->setText(typed);
            prompt->findChild<QPushButton *>(QStringLiteral("Aceptar"))->click();
        });
    }

    // The database as the previous version left it: its text indexes built in an earlier text
    // order (user version 1), no day index of the journal, a few rows.
    static void dejarVieja(const QString &ruta)
    {
        // The fixture's current database is opened and then aged: two rows added, the journal's
        // day index dropped, and user_version set to 1.
        Database db;
        QCOMPARE(db.open(ruta, QString()), Database::OpenResult::Ok);
        QVERIFY(db.exec(QStringLiteral("INSERT INTO cuentas (Login, Nombre, Tipo) VALUES ('ana', 'Ana', '2')")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA) VALUES ('ana', 0, 46000)")));
        QVERIFY(db.exec(QStringLiteral("DROP INDEX movcuentas_FECHA")));
        QVERIFY(db.exec(QStringLiteral("PRAGMA user_version = 1")));
    }

    struct EstadoBd {
        int version;
        int indices;
        bool operator==(const EstadoBd &) const = default;
    };
    static EstadoBd estado(const QString &ruta)
    {
        // Returns {-1, -1} when the file does not open. Otherwise it returns user_version and the
        // count of movcuentas_FECHA entries, which is 0 or 1.
        Database db;
        if (db.open(ruta, QString(), Database::TextIndexes::Later) != Database::OpenResult::Ok)
            return {-1, -1};
        return {db.scalar(QStringLiteral("PRAGMA user_version")).toInt(),
                db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'movcuentas_FECHA'")).toInt()};
    }

private slots:
    void init() { boxes.clear(); }

    // The first opening after an update puts the file right off the window thread, under the
    // progress window: its text indexes rebuilt, the day index of the journal added; then the
    // operator list. A second opening has nothing to do.
    void firstOpeningAfterAnUpdateRunsUnderTheProgressWindow()
    {
        ProgramFolderFixture folder;
        const QString ruta = folder.makeDatabase();
        dejarVieja(ruta);
        QCOMPARE(estado(ruta), (EstadoBd{1, 0}));
        // Two passes over one file: the first shows the progress window once and upgrades the
        // file. The second never shows it. Both end on the operator list with the upgraded state.
        for (const bool primera : {true, false}) {
            TDatos datos;
            QString pass;
            TFrmAcceso acceso(datos, &pass);
            TFrmprogress *ventana = acceso.progreso();
            int mostrada = 0;
            struct Filtro : QObject {
                int *n;
                explicit Filtro(int *n) : n(n) {}
                // Counts Show events on the progress window and returns false so that every event
                // still reaches it.
                bool eventFilter(QObject *, QEvent *e) override
                {
                    if (e->type() == QEvent::Show)
                        ++*n;
                    return false;
                }
            } cuenta(&mostrada);
            ventana->installEventFilter(&cuenta);
            acceso.iniciar();
            QCOMPARE(acceso.panelVisible(), acceso.Panel2);
            QCOMPARE(acceso.OPListView->count(), 1);
            QVERIFY2(boxes.isEmpty(), qPrintable(boxes.value(0).text));
            QCOMPARE(mostrada, primera ? 1 : 0);
            QVERIFY(!ventana->isVisible());
            QCOMPARE(estado(ruta), (EstadoBd{TextCollation::kVersion, 1}));
        }
    }

    // Cancel in the progress window leaves the file as it was and unopened, and says why. The
    // file is held by another writer until Cancel is clicked, so that the work is sure to be on;
    // it is clicked once the work has marked itself a bulk write (the room's saves wait for it),
    // and the mark is gone when the work has ended.
    void cancelAtTheFirstOpeningLeavesTheFileAsItWas()
    {
        ProgramFolderFixture folder;
        const QString ruta = folder.makeDatabase();
        dejarVieja(ruta);
        Database otro;
        // A second connection holds an immediate transaction on the file until the timer commits
        // it.
        QCOMPARE(otro.open(ruta, QString(), Database::TextIndexes::Later), Database::OpenResult::Ok);
        QVERIFY(otro.exec(QStringLiteral("BEGIN IMMEDIATE")));
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        TFrmprogress *ventana = acceso.progreso();
        bool pulsado = false;
        QTimer sondeo;
        sondeo.setInterval(1);
        // Every millisecond during iniciar() the timer waits until the window is visible and the
        // work defers saves. It then clicks Cancel once, stops, and commits, releasing the file.
        connect(&sondeo, &QTimer::timeout, this, [&] {
            if (!ventana->isVisible() || !BulkWrite::defersSaves())
                return;
            QTest::mouseClick(ventana->Cancelar, Qt::LeftButton);
            pulsado = true;
            sondeo.stop();
            otro.exec(QStringLiteral("COMMIT"));
        });
        sondeo.start();
        acceso.iniciar();
        // Afterwards the bulk-write mark is cleared, one box gives the cancel text, the error
        // panel shows, the database is not connected, and the file is still at version 1 with no
        // day index.
        QVERIFY(pulsado);
        QVERIFY(!BulkWrite::defersSaves());
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text,
                 LanguageFile(QStringLiteral("FrmAcceso")).text(QStringLiteral("PuestaAlDiaCancelada")));
        QCOMPARE(acceso.panelVisible(), acceso.Panelerror_0);
        QVERIFY(!datos.conectado());
        QCOMPARE(estado(ruta), (EstadoBd{1, 0}));
    }

    // The file is opened off the window thread: another program holds it until the window
    // thread's timer lets it go, which it can only do while the opening waits. Meanwhile the
    // window takes no input and cannot be closed.
    void openingWaitsOffTheWindowThread()
    {
        ProgramFolderFixture folder;
        const QString ruta = folder.makeDatabase();
        Database otro;
        QCOMPARE(otro.open(ruta, QString(), Database::TextIndexes::Later), Database::OpenResult::Ok);
        // The other connection holds the file in an exclusive transaction until the timer commits.
        QVERIFY(otro.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        acceso.modo_cambio_operador = true;
        acceso.show();
        acceso.modo_cambio_operador = false;
        QSignalSpy rechazos(&acceso, &QDialog::rejected);
        bool soltado = false;
        QTimer sondeo;
        sondeo.setInterval(1);
        // The timer acts only once the window is disabled, that is, while the opening waits.
        // Escape and close() sent then must neither reject nor hide the window, as the checks
        // after iniciar() confirm.
        connect(&sondeo, &QTimer::timeout, this, [&] {
            if (acceso.isEnabled())
                return;
            QTest::keyClick(&acceso, Qt::Key_Escape);
            acceso.close();
            soltado = otro.exec(QStringLiteral("COMMIT"));
            sondeo.stop();
        });
        sondeo.start();
        acceso.iniciar();
        sondeo.stop();
        QVERIFY(soltado);
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.value(0).text));
        QCOMPARE(acceso.panelVisible(), acceso.Panel2);
        QCOMPARE(acceso.OPListView->count(), 1);
        QVERIFY(acceso.isEnabled());
        QVERIFY(acceso.isVisible());
        QCOMPARE(rechazos.count(), 0);
    }

    void defaultDatabaseOpensToTheOperatorList()
    {
        ProgramFolderFixture folder;
        folder.makeDatabase();
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        acceso.iniciar();
        QCOMPARE(acceso.fichero_bd, QStringLiteral("Orvel.mdb"));
        QCOMPARE(acceso.panelVisible(), acceso.Panel2);
        QCOMPARE(acceso.OPListView->count(), 1);
        QCOMPARE(acceso.OPListView->currentRow(), 0);
        QVERIFY(boxes.isEmpty());
    }

    void missingDatabaseShowsItsPanel_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        // The names Config.ini can give, case by case: test_eleccion_bd.
        QTest::newRow("no config") << QString() << QStringLiteral("database/Orvel.mdb");
        // A name from Config.ini keeps its case and gets ".mdb" added even when it already ends
        // so, while no config gives the default name.
        QTest::newRow("capitals") << QStringLiteral("SALA.MDB") << QStringLiteral("database/SALA.MDB.mdb");
    }

    void missingDatabaseShowsItsPanel()
    {
        QFETCH(QString, id);
        QFETCH(QString, shown);
        ProgramFolderFixture folder;
        if (!id.isEmpty())
            setConfigId(id);
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        acceso.iniciar();
        // Its cause under "Atencion" first, then the panel that says it is missing.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().caption, QStringLiteral("Atención"));
        QCOMPARE(boxes.first().icon, MessageBox::Icon::Warning);
        QVERIFY2(boxes.first().text.startsWith(QStringLiteral("No se encuentra el fichero ")),
                 qPrintable(boxes.first().text));
        QVERIFY2(boxes.first().text.contains(shown), qPrintable(boxes.first().text));
        QCOMPARE(acceso.panelVisible(), acceso.Panelerror_0);
        QCOMPARE(titulo(acceso), LanguageFile(QStringLiteral("FrmAcceso")).text(QStringLiteral("TituloError")));
        QCOMPARE(acceso.lblruta->text(), shown);
        QVERIFY(!datos.conectado());
    }

    // A file that is there but does not open: its cause in the console's language, and a panel
    // that does not call it missing.
    void databaseThatDoesNotOpenIsNotCalledMissing_data()
    {
        QTest::addColumn<bool>("soloLectura");
        QTest::addColumn<QString>("clave");
        QTest::newRow("read-only file") << true << QStringLiteral("BDSoloLectura");
        QTest::newRow("damaged file") << false << QStringLiteral("BDDanada");
    }

    void databaseThatDoesNotOpenIsNotCalledMissing()
    {
        QFETCH(bool, soloLectura);
        QFETCH(QString, clave);
        ProgramFolderFixture folder;
        const QString ruta = folder.makeDatabase();
        if (soloLectura) {
            // Mode 0444 removes write permission from the file.
            QVERIFY(::chmod(QFile::encodeName(ruta).constData(), 0444) == 0);
        } else {
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(100);   // the first page's tree, right after the file header
            f.write(QByteArray(200, '\xff'));
        }
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        acceso.iniciar();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().caption, QStringLiteral("Atención"));
        // The box text comes from the Datos language file under the case's key.
        QCOMPARE(boxes.first().text, LanguageFile(QStringLiteral("Datos")).text(clave, 1));
        QCOMPARE(acceso.panelVisible(), acceso.Panelerror_0);
        const LanguageFile textos(QStringLiteral("FrmAcceso"));
        // The error panel uses the opening-error title, which differs from the missing-file one.
        QCOMPARE(titulo(acceso), textos.text(QStringLiteral("TituloErrorApertura")));
        QVERIFY(titulo(acceso) != textos.text(QStringLiteral("TituloError")));
    }

    void passwordEditsEchoTheirOwnCharacter()
    {
        ProgramFolderFixture folder;
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        acceso.show();
        acceso.Editpass->setText(QStringLiteral("abc"));
        // Each character shows as '#' in the window's password edit and as '*' in the prompt's.
        QCOMPARE(acceso.Editpass->displayText(), QStringLiteral("###"));
        acceso.hide();
        TFrmPassword prompt(&pass, acceso.font());
        prompt.show();
        prompt.Edit2->setText(QStringLiteral("abcd"));
        QCOMPARE(prompt.Edit2->displayText(), QStringLiteral("****"));
    }

    // Config.ini (the viewers' passwords) and the database (the accounts' passwords), left
    // readable by others, are closed to them when the login opens them.
    void secretFilesLeftOpenAreClosedWhenOpened()
    {
        ProgramFolderFixture folder;
        const QString ruta = folder.makeDatabase();
        setConfigId(QStringLiteral("Orvel.mdb"));
        for (const QString &path : {ruta, Paths::configIni()})
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        acceso.iniciar();
        QCOMPARE(acceso.panelVisible(), acceso.Panel2);
        for (const QString &path : {ruta, Paths::configIni()}) {
            struct stat st {};
            QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
            QCOMPARE(st.st_mode & 0777, mode_t(0600));
        }
        QVERIFY(boxes.isEmpty());
    }

    void olderDatabasesGoToTheUpgrade()
    {
        ProgramFolderFixture folder;
        const QString file = folder.makeDatabase();
        {
            TDatos datos;
            QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
            QVERIFY(datos.db().exec(QStringLiteral("DROP TABLE esquemas")));
        }
        // The second older kind is 2,048 zero bytes with an older format's signature text written
        // at offset 4.
        QByteArray jet(2048, '\0');
        jet.replace(4, 15, "Standard Jet DB");
        QFile old(folder.databaseFolder() + QStringLiteral("/Viejo.mdb"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(jet);
        old.close();

        for (const QString &id : {QStringLiteral("Orvel.mdb"), QStringLiteral("Viejo.mdb")}) {
            setConfigId(id);
            TDatos datos;
            QString pass;
            TFrmAcceso acceso(datos, &pass);
            acceso.iniciar();
            // Both kinds go to Panel3, which names the file, keeps its next button disabled and
            // lists no operators.
            QCOMPARE(acceso.panelVisible(), acceso.Panel3);
            QCOMPARE(acceso.lblmdb->text(), id);
            QVERIFY(!acceso.BtnSig1->isEnabled());
            QCOMPARE(acceso.OPListView->count(), 0);
        }
    }

    void refusedPasswordIsAskedForAndStored()
    {
        ProgramFolderFixture folder;
        // The database's password is "buena", while the store holds "vieja", so the first opening
        // fails and the prompt appears.
        folder.makeDatabase(QStringLiteral("Orvel.mdb"), QStringLiteral("buena"));
        QVERIFY(guardar_pass_bd(QStringLiteral("vieja")));
        TDatos datos;
        QString pass = leer_pass_bd();
        TFrmAcceso acceso(datos, &pass);
        // First a password the store cannot hold (refused by the prompt), then a wrong one,
        // which brings the prompt again, then the right one.
        answerNextModal<TFrmPassword>([](TFrmPassword *prompt) {
            // 502 characters are refused by the prompt itself, which stays open and shows the one
            // recorded box. "mala" is accepted by the prompt but fails to open the database, so
            // the next prompt is queued here, before it opens, to answer "buena".
            prompt->Edit2->setText(QString(502, QLatin1Char('x')));
            prompt->findChild<QPushButton *>(QStringLiteral("Aceptar"))->click();
            QVERIFY(prompt->isVisible());
            prompt->Edit2->setText(QStringLiteral("mala"));
            prompt->findChild<QPushButton *>(QStringLiteral("Aceptar"))->click();
            answerPrompt(QStringLiteral("buena"));
        });
        acceso.iniciar();
        QCOMPARE(acceso.panelVisible(), acceso.Panel2);
        QCOMPARE(pass, QStringLiteral("buena"));
        QCOMPARE(leer_pass_bd(), QStringLiteral("buena"));
        QCOMPARE(boxes.size(), 1);   // the refused long password
    }

    void cancelInThePromptEndsTheProgram()
    {
        ProgramFolderFixture folder;
        folder.makeDatabase(QStringLiteral("Orvel.mdb"), QStringLiteral("buena"));
        QVERIFY(guardar_pass_bd(QStringLiteral("vieja")));
        TDatos datos;
        QString pass = leer_pass_bd();
        TFrmAcceso acceso(datos, &pass);
        // Rejecting the prompt ends the program: terminar() is true, the result is Rejected, the
        // password and store stay "vieja", and the database is not connected.
        answerPrompt(QString(), false);
        acceso.iniciar();
        QVERIFY(acceso.terminar());
        QCOMPARE(acceso.result(), int(QDialog::Rejected));
        QCOMPARE(pass, QStringLiteral("vieja"));
        QCOMPARE(leer_pass_bd(), QStringLiteral("vieja"));
        QVERIFY(!datos.conectado());
    }

    void storeThatCannotBeWrittenIsReportedAndTheSessionGoesOn()
    {
        ProgramFolderFixture folder;
        folder.makeDatabase(QStringLiteral("Orvel.mdb"), QStringLiteral("buena"));
        // A folder at the store's path makes writing the store fail. The session still connects,
        // and one warning box is the only report.
        QVERIFY(QDir().mkpath(Ufichpass::storePath()));   // a folder where the file should be
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        answerPrompt(QStringLiteral("buena"));
        acceso.iniciar();
        QCOMPARE(acceso.panelVisible(), acceso.Panel2);
        QVERIFY(datos.conectado());
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().icon, MessageBox::Icon::Warning);
    }

    void operatorLogin()
    {
        ProgramFolderFixture folder;
        folder.makeDatabase();
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        addOperator(datos, QStringLiteral("Marta"), QStringLiteral("Clave1"));
        acceso.iniciar();
        // The fixture database already holds one operator, so the added one is the second row.
        QCOMPARE(acceso.OPListView->count(), 2);
        QCOMPARE(acceso.OPListView->item(1)->text(), QStringLiteral("Marta"));

        // OK with no operator selected gives an information box and no login.
        acceso.OPListView->clearSelection();
        acceso.btnOK->click();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.last().icon, MessageBox::Icon::Information);

        // A different case, a prefix and an empty password each give a warning, leave the result
        // Rejected and the user empty.
        for (const QString &wrong : {QStringLiteral("clave1"), QStringLiteral("Clave"), QString()}) {
            login(acceso, QStringLiteral("Marta"), wrong);
            QCOMPARE(boxes.last().icon, MessageBox::Icon::Warning);
            QCOMPARE(acceso.result(), int(QDialog::Rejected));
            QVERIFY(acceso.Usuario().isEmpty());
        }
        login(acceso, QStringLiteral("Marta"), QStringLiteral("Clave1"));
        QCOMPARE(acceso.result(), int(QDialog::Accepted));
        QCOMPARE(acceso.Usuario(), QStringLiteral("Marta"));
        QVERIFY(datos.conectado());

        // "admin" in small letters is an ordinary operator: no tools panel.
        QVERIFY(datos.db().exec(QStringLiteral("UPDATE operadores SET NOMBRE = 'admin', PASS = ? "
                                               "WHERE NOMBRE = 'ADMIN'"),
                                {PasswordHash::hash(QStringLiteral("x"), 1000)}));
        // Resets the dialog result so that the next login's result is read alone.
        acceso.setResult(0);
        acceso.iniciar();
        login(acceso, QStringLiteral("admin"), QStringLiteral("x"));
        QCOMPARE(acceso.result(), int(QDialog::Accepted));
    }

    void adminGoesThroughTheToolsPanel()
    {
        ProgramFolderFixture folder;
        folder.makeDatabase();
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        acceso.iniciar();
        login(acceso, QStringLiteral("ADMIN"), QStringLiteral("admin"));
        // ADMIN with password "admin" goes to Panel1, the list of database files, and the dialog
        // is not accepted until Btnsig is clicked.
        QCOMPARE(acceso.panelVisible(), acceso.Panel1);
        QCOMPARE(acceso.result(), int(QDialog::Rejected));
        QCOMPARE(acceso.ListView->count(), 1);
        QCOMPARE(acceso.ListView->item(0)->text(), QStringLiteral("Orvel.mdb"));
        acceso.Btnsig->click();
        QCOMPARE(acceso.result(), int(QDialog::Accepted));
        QCOMPARE(acceso.Usuario(), QStringLiteral("ADMIN"));
        QVERIFY(!datos.conectado());   // the loading step reopens it
        // Accepting writes the chosen file's name to Empresa/ID in Config.ini.
        QCOMPARE(IniFile(Paths::configIni()).readString(QStringLiteral("Empresa"), QStringLiteral("ID")),
                 QStringLiteral("Orvel.mdb"));
    }

    void missingDatabaseRecovery()
    {
        ProgramFolderFixture folder;
        QTemporaryDir elsewhere;
        {
            // The database made in a second fixture is copied to a folder outside the program
            // folder. The inner scope ends right after the copy.
            ProgramFolderFixture other;
            QVERIFY(QFile::copy(other.makeDatabase(QStringLiteral("Lejos.mdb")),
                                elsewhere.filePath(QStringLiteral("Lejos.mdb"))));
        }
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        acceso.iniciar();
        QCOMPARE(acceso.panelVisible(), acceso.Panelerror_0);

        // Choice 0 shows the picker on the database folder; Cancel leaves the panel as it was.
        answerNextModal<TFrmmdb>([](TFrmmdb *picker) {
            // The picker shows the database folder with its folder choice disabled.
            QVERIFY(!picker->carpetas->isEnabled());
            picker->BtnOK->click();   // nothing selected: it stays open
            QVERIFY(picker->isVisible());
            picker->BtnCancel->click();
        });
        acceso.Btnerror1->click();
        QCOMPARE(acceso.panelVisible(), acceso.Panelerror_0);
        QCOMPARE(boxes.size(), 1);   // only the start's

        // Choice 1 imports a copy, numbered past the copies that exist.
        QFile taken(folder.databaseFolder() + QStringLiteral("/BD~0Lejos.mdb"));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.close();
        acceso.Opciones->button(1)->setChecked(true);
        FileDialog::setNextFileName(elsewhere.filePath(QStringLiteral("Lejos.mdb")));
        acceso.Btnerror1->click();
        QCOMPARE(acceso.fichero_bd, QStringLiteral("BD~1Lejos.mdb"));
        QCOMPARE(acceso.panelVisible(), acceso.Panel2);
        // Importing opens the copy for this session without writing Empresa/ID.
        QVERIFY(!IniFile(Paths::configIni()).valueExists(QStringLiteral("Empresa"), QStringLiteral("ID")));
    }
};

// QTEST_MAIN builds the application and runs every private slot. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestAcceso)
#include "test_acceso.moc"
