/*
 * A Qt Test suite that drives the login window's database tools on a live display. Each test
 * builds a ProgramFolderFixture folder with its databases, constructs a TDatos and a TFrmAcceso
 * over it, usually logs in through toTools, then triggers a menu action and checks the outcome:
 * the message boxes recorded in boxes, the bytes of files on disk and row counts read back through
 * Database. Message boxes never block, because init installs an answerer that records each box and
 * returns the current answer. Modal windows are handled by registering an answerNextModal callback
 * before the action is triggered, since the trigger only returns once that window closes. Latidos
 * samples the progress window on a timer during long work.
 */
#include "Capturas.h"
#include "EnterEnCaja.h"
#include "GestorVentanas.h"
#include "JetDanado.h"
#include "ModalAnswer.h"
#include "PantallaXvfb.h"

#include "Database.h"
#include "EleccionBD.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "PasswordHash.h"
#include "Paths.h"
#include "ProgramFolderFixture.h"
#include "TestPaths.h"
#include "UAcceso.h"
#include "UFrmduplicar.h"
#include "UFrminfo.h"
#include "UFrmmdb.h"
#include "UFrmprogress.h"
#include "Ufichpass.h"
#include "Umdatos.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QProgressBar>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

namespace {


// Turns UTF-8 C strings into a QStringList, so an expected list can be written inline in one
// QCOMPARE.
QStringList lista(std::initializer_list<const char *> textos)
{
    QStringList out;
    for (const char *t : textos)
        out << QString::fromUtf8(t);
    return out;
}

// Watches the window thread while slow work runs: a beat every 10 ms tells that its events go
// on; the progress window's bar values and paints are noted while it shows.
struct Latidos : QObject
{
    // Fires on the thread that owns this object, so beats are counted only while that thread's
    // event loop runs. Work that never processes events leaves conVentana at zero.
    QTimer timer;
    // Becomes null if the window is deleted; the beat and the filter both check it before reading
    // the window.
    QPointer<TFrmprogress> ventana;
    int conVentana = 0;       // beats while the progress window showed
    int pinturas = 0;         // paints of its bar meanwhile
    QList<int> valores;       // the bar's values as they were seen
    // Optional hook run after each counted beat. Tests use it to take a picture or press Cancel
    // partway through the work.
    std::function<void()> cadaLatido;

    // The filter goes on the progress bar only, so pinturas counts paints of the bar, not of the
    // whole window. The timer starts here, before any action is triggered, and runs until the test
    // calls timer.stop() or this object is destroyed.
    explicit Latidos(TFrmprogress *v) : ventana(v)
    {
        ventana->ProgressBar->installEventFilter(this);
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            if (!ventana || !ventana->isVisible())
                return;
            ++conVentana;
            const int v = ventana->ProgressBar->value();
            // Only changes are stored: samples 0, 0, 5, 5, 40 give [0, 5, 40], so the list's
            // length is the number of distinct values seen in a row.
            if (valores.isEmpty() || valores.last() != v)
                valores << v;
            if (cadaLatido)
                cadaLatido();
        });
        timer.start();
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // A paint is counted only while the window shows. The base eventFilter does not consume
        // the event, so the bar still paints normally.
        if (e->type() == QEvent::Paint && ventana && ventana->isVisible())
            ++pinturas;
        return QObject::eventFilter(o, e);
    }
};

} // namespace

// The login window's database tools on a real X display with a window manager: the menu of the
// tools panel, compaction, the replica wizard and the upgrade of an older database, each driven
// as the operator would. The pictures go to MV_SCREENSHOT_DIR.
class TestHerramientas : public QObject
{
    Q_OBJECT

private:
    // Every box shown through MessageBox while the answerer is installed, in the order shown.
    // Tests index into it from 0 because init clears it.
    QList<MessageBox::Shown> boxes;
    // Read by the answerer each time a box shows, so changing it between two triggers changes the
    // answer to the next box. init resets it to Yes.
    QMessageBox::StandardButton answer = QMessageBox::Yes;

    // Returns an empty array when the file cannot be opened, so comparing a missing file with
    // expected content fails the check instead of passing.
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Logs ADMIN in, which brings the tools panel.
    static void toTools(TFrmAcceso &acceso)
    {
        // iniciar must run first so that Panel2 and its operator list exist. A failed QCOMPARE
        // here returns only from this helper, so the calling test goes on after the failure is
        // recorded.
        acceso.iniciar();
        QCOMPARE(acceso.panelVisible(), acceso.Panel2);
        acceso.OPListView->setCurrentRow(0);
        acceso.Editpass->setText(QStringLiteral("admin"));
        acceso.btnOK->click();
        QCOMPARE(acceso.panelVisible(), acceso.Panel1);
    }

    // Shows the window without the start's opening, which the test runs itself.
    static void show(TFrmAcceso &acceso)
    {
        // The flag is raised only while show() runs and lowered at once, so any later iniciar() in
        // the test runs with it false.
        acceso.modo_cambio_operador = true;
        acceso.show();
        acceso.modo_cambio_operador = false;
        QVERIFY(QTest::qWaitForWindowExposed(&acceso));
    }

    // A picture of the shown window as it stands.
    static void picture(TFrmAcceso &acceso, const char *name)
    {
        // The test fails if the picture cannot be taken or saved.
        QVERIFY(capturar(&acceso, QLatin1String(name)));
    }

    static QAction *action(TFrmAcceso &acceso, const char *name)
    {
        // findChild searches the whole subtree of the menu bar by object name, so actions inside
        // submenus are found too. It returns null when no action has that name.
        return acceso.menu->findChild<QAction *>(QLatin1String(name));
    }

    static QStringList lines(QTreeWidget *tree)
    {
        QStringList out;
        // The iterator walks every item depth-first, parents before their children, and only
        // column 0 is read. Callers therefore compare against a flat, ordered list of lines.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            out << (*it)->text(0);
        return out;
    }

    // A keyed working database with accounts, most deleted, and history rows.
    static QString busyDatabase(ProgramFolderFixture &folder, const QString &pass)
    {
        // The password given here keys the new file, and the same password opens it on the next
        // line.
        const QString path = folder.makeDatabase(QStringLiteral("Orvel.mdb"), pass);
        Database db;
        db.open(path, pass);
        // All 7,500 inserts and the delete share one transaction, committed at the end, which
        // keeps building the fixture quick.
        Transaction t(db);
        // Each of the 1500 rounds adds one row to each table. The 300-character Observaciones fill
        // the file so compaction has space to reclaim. Dates cycle through 45000..45009 by i % 10,
        // and id_tick runs from 1 to 1500.
        for (int i = 0; i < 1500; ++i) {
            db.exec(QStringLiteral("INSERT INTO cuentas (Login, Observaciones) VALUES (?, ?)"),
                    {QStringLiteral("u%1").arg(i), QString(300, QLatin1Char('o'))});
            db.exec(QStringLiteral("INSERT INTO ticket (fecha) VALUES (?)"), {45000 + i % 10});
            db.exec(QStringLiteral("INSERT INTO lintick (id_tick) VALUES (?)"), {i + 1});
            db.exec(QStringLiteral("INSERT INTO movcuentas (CUENTA, FECHA) VALUES ('a', ?)"), {45000 + i % 10});
            db.exec(QStringLiteral("INSERT INTO movtpv (fecha) VALUES (?)"), {45000 + i % 10});
        }
        // Only rowids that are multiples of 5 remain, so 1500 / 5 = 300 accounts are left;
        // compactionKeepsEveryRow checks that number after compaction.
        db.exec(QStringLiteral("DELETE FROM cuentas WHERE rowid % 5 <> 0"));
        t.commit();
        return path;
    }

    void contestar()
    {
        // The lambda captures this and reads answer each time a box shows, not once when the
        // answerer is installed.
        MessageBox::setAnswerer([this](const MessageBox::Shown &shown) {
            boxes << shown;
            return answer;
        });
    }

private slots:
    void initTestCase()
    {
        MV_REQUIERE_GESTOR_VENTANAS();
    }

    void init()
    {
        // The hook stays installed for the whole test; boxes and answer start fresh for each test.
        boxes.clear();
        answer = QMessageBox::Yes;
        contestar();
    }
    // An empty answerer removes the hook, so boxes shown after the test are no longer recorded
    // here.
    void cleanup() { MessageBox::setAnswerer({}); }

    void theMenuShowsOnlyWithTheToolsPanel()
    {
        ProgramFolderFixture folder;
        // Two databases in the folder: the default one and Otra.mdb, which the picker lists as its
        // two rows.
        folder.makeDatabase();
        folder.makeDatabase(QStringLiteral("Otra.mdb"));
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        // The menu bar stays hidden until an operator has logged in to the tools panel.
        QVERIFY(acceso.menu->isHidden());
        toTools(acceso);
        QVERIFY(!acceso.menu->isHidden());
        // Collects the texts of the menu bar's top-level actions, in order.
        const QStringList titles = [&] {
            QStringList t;
            for (QAction *a : acceso.menu->actions())
                t << a->text();
            return t;
        }();
        QCOMPARE(titles, lista({"&Archivo", "&Herramientas"}));
        QCOMPARE(action(acceso, "SeleccionarOtraBD")->text(), QStringLiteral("&Seleccionar otra base de datos..."));
        QCOMPARE(action(acceso, "Actualizardesde40pro")->text(), QStringLiteral("&Actualizar desde versiones anteriores..."));
        QCOMPARE(action(acceso, "CompactarReparar")->text(), QStringLiteral("&Compactar y reparar base de datos..."));
        QCOMPARE(action(acceso, "Replica")->text(), QStringLiteral("&Crear una réplica de la base de datos actual..."));
        QCOMPARE(acceso.ListView->count(), 1);
        QVERIFY(acceso.lblsize->text().endsWith(QStringLiteral(" KB")));

        // The picker lists the databases of the folder; its choice filters the tools list.
        answerNextModal<TFrmmdb>([](TFrmmdb *picker) {
            QCOMPARE(picker->windowTitle(), QStringLiteral("[ Seleccionar base de datos... ]"));
            QVERIFY(!picker->carpetas->isEnabled());
            QCOMPARE(picker->PTShellList->count(), 2);
            picker->PTShellList->setCurrentRow(1);
            picker->BtnOK->click();
        });
        action(acceso, "SeleccionarOtraBD")->trigger();
        QCOMPARE(acceso.ListView->count(), 1);
        QCOMPARE(acceso.ListView->item(0)->text(), QStringLiteral("Otra.mdb"));
        // After picking Otra.mdb, fichero_bd is left empty. The test sets it back and clicks
        // Image2, which makes the list show Orvel.mdb again.
        QVERIFY(acceso.fichero_bd.isEmpty());
        acceso.fichero_bd = QStringLiteral("Orvel.mdb");
        acceso.Image2->click();
        QCOMPARE(acceso.ListView->item(0)->text(), QStringLiteral("Orvel.mdb"));

        // The window with its tools menu and the utilities under it open.
        show(acceso);
        QVERIFY(capturar(&acceso, QStringLiteral("login-tools")));
        QMenu *herramientas = acceso.menu->findChild<QMenu *>(QStringLiteral("Herramientas1"));
        QMenu *utilidades = herramientas->findChild<QMenu *>(QStringLiteral("Utilidades1"));
        // Each popup is placed by hand: Herramientas under the window's menu area, Utilidades at
        // its right edge. Each must be exposed before the screen is grabbed.
        herramientas->popup(acceso.mapToGlobal(QPoint(60, 30)));
        QVERIFY(QTest::qWaitForWindowExposed(herramientas));
        utilidades->popup(herramientas->mapToGlobal(QPoint(herramientas->width(), 0)));
        QVERIFY(QTest::qWaitForWindowExposed(utilidades));
        QVERIFY(herramientas->isVisible());
        // repaint() paints at once rather than queueing, so the grabbed pixels show the current
        // state of all three windows.
        for (QWidget *w : {static_cast<QWidget *>(&acceso), static_cast<QWidget *>(herramientas),
                           static_cast<QWidget *>(utilidades)})
            w->repaint();
        // The popups are separate top-level windows, so the picture is taken from the screen over
        // the union of the window frame and both menus.
        const QRect area = acceso.frameGeometry().united(herramientas->geometry()).united(utilidades->geometry());
        QVERIFY(guardar_captura(imagen_en_pantalla(acceso.screen(), area), QStringLiteral("login-tools-menu")));
        // The submenu is closed before its parent menu.
        utilidades->close();
        herramientas->close();
    }

    void compactionKeepsEveryRow()
    {
        ProgramFolderFixture folder;
        const QString pass = QStringLiteral("secreto");
        const QString path = busyDatabase(folder, pass);
        // Size before compaction; the later check requires the file to shrink below it.
        const qint64 before = QFileInfo(path).size();
        TDatos datos;
        QString passBd = pass;
        TFrmAcceso acceso(datos, &passBd);
        QVERIFY(guardar_pass_bd(pass));
        toTools(acceso);
        // The first run is answered No. Exactly one box (the question) shows, and the file keeps
        // its size.
        answer = QMessageBox::No;
        action(acceso, "CompactarReparar")->trigger();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(bytes(path).size(), before);
        answer = QMessageBox::Yes;
        // The backup notice shows without waiting for an answer, then is freed.
        QPointer<TFrminfo> aviso;
        QString titulo, texto;
        bool modal = true;
        QTimer sondeo;
        // An interval of 0 fires whenever the event loop is idle, including inside loops the
        // compaction runs. The notice is therefore seen while trigger() has not yet returned, and
        // only the first visible TFrminfo is recorded.
        sondeo.setInterval(0);
        connect(&sondeo, &QTimer::timeout, this, [&] {
            for (QWidget *t : QApplication::topLevelWidgets()) {
                auto *f = qobject_cast<TFrminfo *>(t);
                if (f && f->isVisible() && !aviso) {
                    aviso = f;
                    titulo = f->windowTitle();
                    texto = f->Label1->text();
                    modal = f->isModal();
                }
            }
        });
        sondeo.start();
        action(acceso, "CompactarReparar")->trigger();
        // The probe stops once the compaction has returned, so later windows cannot overwrite what
        // was recorded.
        sondeo.stop();
        QCOMPARE(titulo, QStringLiteral("[ Backup ]"));
        QCOMPARE(texto, QStringLiteral("Compactar y reparar ha finalizado con éxito..."));
        QVERIFY(!modal);
        // QTRY_VERIFY keeps processing events until the QPointer becomes null, meaning the notice
        // was deleted, or until its timeout fails the test.
        QTRY_VERIFY(aviso.isNull());
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].icon, MessageBox::Icon::Information);
        QVERIFY(datos.conectado());
        QCOMPARE(acceso.lblsize->text(), EleccionBD::tamano_fichero(path));
        QVERIFY(QFileInfo(path).size() < before);
        // The compaction leaves no Orvel~1.mdb next to the database.
        QVERIFY(!QFileInfo::exists(folder.databaseFolder() + QStringLiteral("/Orvel~1.mdb")));
        Database db;
        QCOMPARE(db.open(path, pass), Database::OpenResult::Ok);
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // 300 is the count busyDatabase left after its delete. lintick's 1500 rows show that no
        // other table lost rows.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM cuentas")).toInt(), 300);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM lintick")).toInt(), 1500);
    }

    // The result cannot be written (the disk is full): the error under "Atencion", the source as
    // it was, reopened.
    void aFailedCompactionShowsItsErrorAndKeepsTheSource()
    {
        ProgramFolderFixture folder;
        const QString path = busyDatabase(folder, QString());
        const QByteArray before = bytes(path);
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        toTools(acceso);
        // The kernel sends SIGXFSZ when a write passes RLIMIT_FSIZE, and by default that signal
        // ends the process. Ignoring it makes the write fail with an error instead. The signal
        // stays ignored for the rest of the run.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit antes{};
        ::getrlimit(RLIMIT_FSIZE, &antes);
        rlimit pequeno = antes;
        // 16 KiB is far below the size of the busy database, whose 1500 padded accounts alone
        // exceed it, so the compacted copy cannot be written whole.
        pequeno.rlim_cur = 16 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &pequeno);
        action(acceso, "CompactarReparar")->trigger();
        ::setrlimit(RLIMIT_FSIZE, &antes);
        // Two boxes: the question naming the file and ending in "?", then the warning carrying the
        // error.
        QCOMPARE(boxes.size(), 2);
        QVERIFY(boxes[0].text.endsWith(QStringLiteral("Orvel.mdb?")));
        QCOMPARE(boxes[1].caption, QStringLiteral("Atención"));
        QCOMPARE(boxes[1].icon, MessageBox::Icon::Warning);
        QVERIFY(!boxes[1].text.isEmpty());
        QCOMPARE(bytes(path), before);
        QVERIFY(datos.conectado());
        QCOMPARE(acceso.panelVisible(), acceso.Panel1);
        // The listing includes hidden files, so no partial or temporary copy may remain beside the
        // source.
        QCOMPARE(QDir(folder.databaseFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Orvel.mdb")});
    }

    // A compaction of 100,000 accounts runs under the progress window, whose bar moves and
    // paints while the window thread goes on; an "Orvel~1.mdb" of the operator's stays.
    void compactionShowsItsProgressAndKeepsPainting()
    {
        ProgramFolderFixture folder;
        const QString pass = QStringLiteral("secreto");
        const QString path = folder.makeDatabase(QStringLiteral("Orvel.mdb"), pass);
        {
            Database db;
            QCOMPARE(db.open(path, pass), Database::OpenResult::Ok);
            Transaction t(db);
            // 100,000 rows make the compaction run long enough for many 10 ms beats and several
            // bar values.
            for (int i = 0; i < 100000; ++i)
                db.exec(QStringLiteral("INSERT INTO cuentas (Login, Pass, Nombre, Observaciones) VALUES (?, ?, ?, ?)"),
                        {QStringLiteral("U%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("p%1").arg(i),
                         QStringLiteral("Cliente %1").arg(i), QString(40, QLatin1Char('o'))});
            QVERIFY(t.commit());
        }
        // A file with the name the compaction might use for its own work, written before the run.
        // Its content and the folder listing must both come through unchanged.
        const QString ajeno = folder.databaseFolder() + QStringLiteral("/Orvel~1.mdb");
        {
            QFile f(ajeno);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("el archivo del operador");
        }
        TDatos datos;
        QString passBd = pass;
        TFrmAcceso acceso(datos, &passBd);
        QVERIFY(guardar_pass_bd(pass));
        show(acceso);
        toTools(acceso);
        // Snapshot of the folder after login and before compaction; the listing after the run must
        // equal it exactly.
        const QStringList ficheros = QDir(folder.databaseFolder()).entryList(QDir::Files | QDir::Hidden);
        // Latidos is built before the trigger, so its timer is already running when the progress
        // window appears.
        Latidos latidos(acceso.progreso());
        QImage captura;
        latidos.cadaLatido = [&] {
            const int v = latidos.ventana->ProgressBar->value();
            // The picture is taken once, on the first beat whose bar value lies between 20 and 80,
            // so it shows the bar partway.
            if (captura.isNull() && v >= 20 && v < 80) {
                latidos.ventana->repaint();
                captura = imagen_en_pantalla(acceso.screen(),
                                             acceso.frameGeometry().united(latidos.ventana->frameGeometry()));
            }
        };
        action(acceso, "CompactarReparar")->trigger();
        latidos.timer.stop();
        QVERIFY(guardar_captura(captura, QStringLiteral("login-compaction-progress")));
        // Five or more beats while the window showed means the window thread handled events during
        // the compaction. The message prints the count on failure.
        QVERIFY2(latidos.conVentana >= 5, qPrintable(QString::number(latidos.conVentana)));
        QVERIFY(latidos.pinturas >= 2);
        // Values strictly between 0 and 100 are counted. Because valores keeps only changes, two
        // or more means the bar moved through at least two intermediate steps.
        const int intermedios = int(std::count_if(latidos.valores.cbegin(), latidos.valores.cend(),
                                                   [](int v) { return v > 0 && v < 100; }));
        QVERIFY2(intermedios >= 2, qPrintable(QString::number(intermedios)));
        QVERIFY(!latidos.ventana->isVisible());
        QCOMPARE(boxes.size(), 1);   // the question only: no error
        QCOMPARE(boxes[0].icon, MessageBox::Icon::Information);
        QVERIFY(datos.conectado());
        QCOMPARE(bytes(ajeno), QByteArray("el archivo del operador"));
        QCOMPARE(QDir(folder.databaseFolder()).entryList(QDir::Files | QDir::Hidden), ficheros);
        Database db;
        QCOMPARE(db.open(path, pass), Database::OpenResult::Ok);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM cuentas")).toInt(), 100000);
    }

    void replicaWizardRefusesNamesThenPurges()
    {
        ProgramFolderFixture folder;
        const QString path = busyDatabase(folder, QString());
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        toTools(acceso);
        QStringList progress;
        // Runs while the wizard's modal loop is active, so every click inside it takes effect
        // before trigger() returns.
        answerNextModal<TFrmduplicar>([this, &progress](TFrmduplicar *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Crear réplica de Orvel.mdb"));
            QCOMPARE(w->bd_origen, QStringLiteral("Orvel.mdb"));
            QVERIFY(w->lblsize->text().endsWith(QStringLiteral(" KB")));
            QVERIFY(!w->btnfin->isEnabled());
            // Each name keeps the wizard on Panel1 and shows one box. The four boxes expected are
            // m2 for the empty name, m4 for both names with a separator, and m3 under the Adv
            // caption for "Orvel", the source's own base name.
            for (const char *refused : {"", "../fuera", "a/b", "Orvel"}) {
                w->Edit1->setText(QLatin1String(refused));
                w->Btnsig->click();
                QVERIFY(w->Panel1->isVisible());
            }
            QCOMPARE(boxes.size(), 4);
            QCOMPARE(boxes[0].text, w->texto("m2"));
            QCOMPARE(boxes[1].text, w->texto("m4"));
            QCOMPARE(boxes[2].text, w->texto("m4"));
            QCOMPARE(boxes[3].text, w->texto("m3"));
            QCOMPARE(boxes[3].caption, w->texto("Adv"));
            w->Edit1->setText(QStringLiteral("Archivo"));
            w->Btnsig->click();
            QVERIFY(w->Panel2->isVisible());
            QVERIFY(w->Btnant->isEnabled());
            w->Btnsig->click();   // every record of the three ticked tables
            QVERIFY(w->Panel3->isVisible());
            QVERIFY(w->btnfin->isEnabled());
            // The progress lines are read before btnfin closes the wizard.
            progress = lines(w->progreso);
            w->btnfin->click();
        });
        action(acceso, "Replica")->trigger();
        LanguageFile t(QStringLiteral("Frmduplicar"));
        QStringList expected;
        // The expected lines, in order, are the language file's texts for these keys; the
        // comparison needs both the same lines and the same order.
        for (const char *k : {"esp", "c0", "c1", "c21", "c3", "c4", "c5"})
            expected << t.text(QLatin1String(k));
        QCOMPARE(progress, expected);
        Database db;
        QCOMPARE(db.open(path, QString()), Database::OpenResult::Ok);
        // With every record chosen, all four tables of the source end up empty.
        for (const char *table : {"ticket", "lintick", "movcuentas", "movtpv"})
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(), 0);
        Database archive;
        QCOMPARE(archive.open(folder.databaseFolder() + QStringLiteral("/Archivo.mdb"), QString()), Database::OpenResult::Ok);
        // All 1500 lintick rows moved into the replica.
        QCOMPARE(archive.scalar(QStringLiteral("SELECT count(*) FROM lintick")).toInt(), 1500);
    }

    // Cancel during the dated ticket walk: the walk is rolled back and nothing else is purged.
    void replicaCancelledDuringTheTicketWalk()
    {
        ProgramFolderFixture folder;
        const QString path = busyDatabase(folder, QString());
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        toTools(acceso);
        QStringList progress;
        bool gaugeHidden = false;
        answerNextModal<TFrmduplicar>([&](TFrmduplicar *w) {
            w->Edit1->setText(QStringLiteral("Archivo"));
            w->Btnsig->click();
            // Button 1 of Opciones picks the purge by date, whose limit HastaFecha holds.
            w->Opciones->button(1)->click();
            w->HastaFecha->setDate(QDate(2023, 4, 1));   // after every ticket of the fixture
            // Pressed while the walk lets the events run.
            QMetaObject::invokeMethod(w->btnCancel, &QPushButton::click, Qt::QueuedConnection);
            w->Btnsig->click();
            QVERIFY(w->Panel3->isVisible());
            QVERIFY(w->btnfin->isEnabled());
            // After the cancel is handled, cancelar_replica is false again.
            QVERIFY(!w->cancelar_replica);
            gaugeHidden = w->Gauge->isHidden() && w->lblCompletado->isHidden();
            progress = lines(w->progreso);
            w->btnfin->click();
        });
        action(acceso, "Replica")->trigger();
        LanguageFile t(QStringLiteral("Frmduplicar"));
        QStringList expected;
        // A shorter sequence of lines than a full run, ending with the same c5 line.
        for (const char *k : {"esp", "c00", "c6", "c5"})
            expected << t.text(QLatin1String(k));
        QCOMPARE(progress, expected);
        QVERIFY(gaugeHidden);
        Database db;
        QCOMPARE(db.open(path, QString()), Database::OpenResult::Ok);
        for (const char *table : {"ticket", "lintick", "movcuentas", "movtpv"})
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(), 1500);
    }

    // Before anything is purged the wizard asks once, naming the tables and what goes of them;
    // No leaves every file as it was. The box is the real one, on the desktop.
    void replicaAsksBeforeItPurges()
    {
        ProgramFolderFixture folder;
        const QString path = busyDatabase(folder, QString());
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        show(acceso);
        toTools(acceso);
        LanguageFile t(QStringLiteral("Frmduplicar"));
        QString pregunta, titulo, fecha;
        QStringList quedanTrasNo;
        bool enPagina2 = false;
        answerNextModal<TFrmduplicar>([&](TFrmduplicar *w) {
            // keyClicks and mouseClick send real input events, so the widgets react as they would
            // to the operator.
            QTest::keyClicks(w->Edit1, QStringLiteral("Archivo"));
            QTest::mouseClick(w->Btnsig, Qt::LeftButton);
            QVERIFY(w->Panel2->isVisible());
            // The question as the operator sees it, answered No with the mouse.
            MessageBox::setAnswerer({});
            answerNextModal<QMessageBox>([&](QMessageBox *box) {
                QVERIFY(QTest::qWaitForWindowExposed(box));
                pregunta = box->text();
                titulo = box->windowTitle();
                box->repaint();
                QVERIFY(guardar_captura(imagen_en_pantalla(box->screen(), box->screen()->geometry()),
                                        QStringLiteral("replica-question")));
                QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
            });
            QTest::mouseClick(w->Btnsig, Qt::LeftButton);
            // The answerer is installed again, so the second question goes into boxes instead of
            // onto the screen.
            contestar();
            enPagina2 = w->Panel2->isVisible();
            // After No, the folder holds only Orvel.mdb: no replica file was created.
            quedanTrasNo = QDir(folder.databaseFolder()).entryList(QDir::Files | QDir::Hidden);
            // By date, two tables: asked again, and Yes purges.
            w->ListViewTablas->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
            QTest::mouseClick(w->Opciones->button(1), Qt::LeftButton);
            w->HastaFecha->setDate(QDate(2023, 4, 1));
            // The date as the widget displays it, which the question's text must contain.
            fecha = w->HastaFecha->text();
            QTest::mouseClick(w->Btnsig, Qt::LeftButton);
            QVERIFY(w->Panel3->isVisible());
            QVERIFY(w->btnfin->isEnabled());
            w->btnfin->click();
        });
        action(acceso, "Replica")->trigger();
        QCOMPARE(titulo, t.text(QStringLiteral("Adv")));
        for (const char *parte : {"TablaTickets", "TablaMovcuentas", "TablaMovtpv"})
            QVERIFY2(pregunta.contains(t.text(QLatin1String(parte))), qPrintable(pregunta));
        QVERIFY(pregunta.contains(QStringLiteral("TODOS")));
        QVERIFY(pregunta.contains(QStringLiteral("Orvel.mdb")) && pregunta.contains(QStringLiteral("Archivo.mdb")));
        QVERIFY(enPagina2);
        QCOMPARE(quedanTrasNo, QStringList{QStringLiteral("Orvel.mdb")});
        // Only one box is recorded, because the first question was the real one and bypassed the
        // answerer.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, MessageBox::Icon::Warning);
        QVERIFY2(boxes[0].text.contains(fecha), qPrintable(boxes[0].text));
        QVERIFY(boxes[0].text.contains(t.text(QStringLiteral("TablaMovcuentas"))));
        QVERIFY(!boxes[0].text.contains(t.text(QStringLiteral("TablaMovtpv"))));
        Database db;
        QCOMPARE(db.open(path, QString()), Database::OpenResult::Ok);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM movtpv")).toInt(), 1500);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM movcuentas")).toInt(), 0);
    }

    // Enter on the purge question, as soon as it shows, answers No: nothing is copied or purged.
    void replicaQuestionAnswersNoOnEnter()
    {
        ProgramFolderFixture folder;
        const QString path = busyDatabase(folder, QString());
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        show(acceso);
        toTools(acceso);
        QString pregunta;
        QMessageBox::StandardButton pulsado = QMessageBox::NoButton;
        bool enPagina2 = false;
        answerNextModal<TFrmduplicar>([&](TFrmduplicar *w) {
            QTest::keyClicks(w->Edit1, QStringLiteral("Archivo"));
            QTest::mouseClick(w->Btnsig, Qt::LeftButton);
            QVERIFY(w->Panel2->isVisible());
            {
                // The object exists only for this one click; its fields vista, texto and pulsado
                // are read before it leaves scope.
                EnterEnCaja enter;
                QTest::mouseClick(w->Btnsig, Qt::LeftButton);
                QVERIFY(enter.vista);
                pregunta = enter.texto;
                pulsado = enter.pulsado;
            }
            contestar();
            enPagina2 = w->Panel2->isVisible();
            // reject() closes the wizard without finishing it.
            w->reject();
        });
        action(acceso, "Replica")->trigger();
        QVERIFY2(pregunta.contains(QStringLiteral("Archivo.mdb")), qPrintable(pregunta));
        QCOMPARE(pulsado, QMessageBox::No);
        QVERIFY(enPagina2);
        QCOMPARE(QDir(folder.databaseFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Orvel.mdb")});
        Database db;
        QCOMPARE(db.open(path, QString()), Database::OpenResult::Ok);
        for (const char *table : {"ticket", "lintick", "movcuentas", "movtpv"})
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(), 1500);
    }

    void anOlderFileThatCannotBeCopiedIsSaid()
    {
        ProgramFolderFixture folder;
        folder.makeDatabase();
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        toTools(acceso);
        // The next file dialog returns a path that does not exist, so the copy of the chosen file
        // fails.
        FileDialog::setNextFileName(folder.path() + QStringLiteral("/no-existe.mdb"));
        action(acceso, "Actualizardesde40pro")->trigger();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("No se ha podido copiar el fichero seleccionado"));
        QCOMPARE(boxes[0].icon, MessageBox::Icon::Warning);
        QCOMPARE(acceso.panelVisible(), acceso.Panel1);
        // No BD~ working copy is left behind after the failed copy.
        QCOMPARE(QDir(folder.databaseFolder()).entryList({QStringLiteral("BD~*")}, QDir::Files), QStringList());
    }

    // A database of version "5.0" is imported, upgraded and opens to its own operators.
    void upgradeFromAnOlderVersion()
    {
        ProgramFolderFixture folder;
        folder.makeDatabase();
        // The library is placed in the program folder. upgradeWithoutTheLibraryChangesNothing
        // shows that without it every upgrade step is skipped.
        QVERIFY(QFile::copy(QStringLiteral(MV_PROGRAM_DIR "/libquerlan.so"), folder.path() + QStringLiteral("/libquerlan.so")));
        QTemporaryDir elsewhere;
        const QString old = elsewhere.filePath(QStringLiteral("Cibercafe.mdb"));
        {
            QString error;
            // The older layout is built by script, with plain passwords for the two operators in
            // operadores.
            QVERIFY(Database::create(old, QString(), &error));
            Database db;
            QCOMPARE(db.open(old, QString()), Database::OpenResult::Ok);
            QVERIFY(db.execScript(QStringLiteral(
                "CREATE TABLE cuentas (Login TEXT, Pass TEXT, BonoTiempo INTEGER);"
                "CREATE TABLE franjas (id_fran INTEGER PRIMARY KEY AUTOINCREMENT, franja_ini INTEGER, franja_fin INTEGER, dia INTEGER);"
                "CREATE TABLE tasas (IdTax INTEGER PRIMARY KEY AUTOINCREMENT, Nombre TEXT);"
                "CREATE TABLE tareocupacion (id_tarocup INTEGER PRIMARY KEY AUTOINCREMENT);"
                "CREATE TABLE categorias (ID INTEGER PRIMARY KEY AUTOINCREMENT, des TEXT, menus TEXT);"
                "CREATE TABLE impresoras (ID INTEGER PRIMARY KEY AUTOINCREMENT, Nom TEXT);"
                "CREATE TABLE operadores (ID INTEGER PRIMARY KEY AUTOINCREMENT, NOMBRE TEXT, PASS TEXT);"
                "INSERT INTO operadores (NOMBRE, PASS) VALUES ('ADMIN', 'antigua'), ('MARIA', 'maria1');")));
        }
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        show(acceso);
        toTools(acceso);
        picture(acceso, "login-tools-panel");
        FileDialog::setNextFileName(old);
        action(acceso, "Actualizardesde40pro")->trigger();
        // Importing switches to Panel3 and names the working database BD~0 followed by the chosen
        // file's name. The menu is hidden, and BtnSig1 stays disabled until the upgrade has run.
        QCOMPARE(acceso.panelVisible(), acceso.Panel3);
        QCOMPARE(acceso.fichero_bd, QStringLiteral("BD~0Cibercafe.mdb"));
        QVERIFY(acceso.menu->isHidden());
        QVERIFY(!acceso.BtnSig1->isEnabled());
        // BtnAc runs the upgrade, which writes its steps as lines into the tree read below.
        acceso.BtnAc->click();
        const QStringList tree = lines(acceso.progresoActualizacion());
        LanguageFile t(QStringLiteral("FrmAcceso"));
        QVERIFY2(tree.contains(t.text(QStringLiteral("updated"))), qPrintable(tree.join(QLatin1Char('|'))));
        QVERIFY(tree.contains(t.text(QStringLiteral("final"))));
        QVERIFY(!acceso.BtnAc->isEnabled());
        QVERIFY(acceso.BtnSig1->isEnabled());
        picture(acceso, "login-upgraded");
        acceso.BtnSig1->click();
        QCOMPARE(acceso.panelVisible(), acceso.Panel2);
        picture(acceso, "login-after-upgrade");
        // The upgraded file lists its own two operators, and MARIA logs in with the password from
        // the old file.
        QCOMPARE(acceso.OPListView->count(), 2);
        QCOMPARE(acceso.OPListView->item(1)->text(), QStringLiteral("MARIA"));
        acceso.OPListView->setCurrentRow(1);
        acceso.Editpass->setText(QStringLiteral("maria1"));
        acceso.btnOK->click();
        QCOMPARE(acceso.result(), int(QDialog::Accepted));
        QCOMPARE(acceso.Usuario(), QStringLiteral("MARIA"));
        QVERIFY(boxes.isEmpty());
    }

    // A Jet file at start goes to the upgrade, which imports it through the importer; this one
    // is no database of ours, so the tree says why and the file stays as it was.
    void aJetFileIsImportedAndCheckedBeforeItIsReplaced()
    {
        ProgramFolderFixture folder;
        const QString jet = QStringLiteral(MV_FIXTURES_DIR "/jet/testV2000.mdb");
        // The message on failure names the missing fixture.
        QVERIFY2(QFileInfo::exists(jet), "the Jet fixture is missing");
        const QString path = folder.databaseFolder() + QStringLiteral("/Orvel.mdb");
        QVERIFY(QFile::copy(jet, path));
        QVERIFY(QFile::copy(QStringLiteral(MV_PROGRAM_DIR "/menhirvista-jet"), folder.path() + QStringLiteral("/menhirvista-jet")));
        QVERIFY(QFile::copy(QStringLiteral(MV_PROGRAM_DIR "/libquerlan.so"), folder.path() + QStringLiteral("/libquerlan.so")));
        const QByteArray before = bytes(path);
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        acceso.iniciar();
        // Started with a Jet file in place, iniciar goes straight to the upgrade panel.
        QCOMPARE(acceso.panelVisible(), acceso.Panel3);
        acceso.BtnAc->click();
        const QStringList tree = lines(acceso.progresoActualizacion());
        LanguageFile t(QStringLiteral("FrmAcceso"));
        QVERIFY(!tree.contains(t.text(QStringLiteral("updated"))));
        // At least one line contains this literal text, and none says "updated".
        QVERIFY2(!tree.filter(QStringLiteral("paso_transformar_bd")).isEmpty(), qPrintable(tree.join(QLatin1Char('|'))));
        QVERIFY(!acceso.BtnSig1->isEnabled());
        QCOMPARE(bytes(path), before);
        // Only Orvel.mdb remains in the folder, with the same bytes as before the run.
        QCOMPARE(QDir(folder.databaseFolder()).entryList(QDir::Files), QStringList{QStringLiteral("Orvel.mdb")});
    }

    // Without the library every step is skipped with its line, and nothing says "updated".
    void upgradeWithoutTheLibraryChangesNothing()
    {
        ProgramFolderFixture folder;
        const QString path = folder.makeDatabase();
        {
            Database db;
            QCOMPARE(db.open(path, QString()), Database::OpenResult::Ok);
            // Once esquemas is dropped, iniciar opens Panel3 instead of the operator list, as
            // checked below.
            QVERIFY(db.exec(QStringLiteral("DROP TABLE esquemas")));
        }
        const QByteArray before = bytes(path);
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        show(acceso);
        acceso.iniciar();
        QCOMPARE(acceso.panelVisible(), acceso.Panel3);
        QTest::mouseClick(acceso.BtnAc, Qt::LeftButton);
        const QStringList tree = lines(acceso.progresoActualizacion());
        LanguageFile t(QStringLiteral("FrmAcceso"));
        QVERIFY(!tree.contains(t.text(QStringLiteral("updated"))));
        // Exactly one line contains this text. The tree is joined with "|" into the failure
        // message.
        QVERIFY2(tree.filter(QStringLiteral("paso_trans_final")).size() == 1, qPrintable(tree.join(QLatin1Char('|'))));
        QVERIFY(!acceso.BtnSig1->isEnabled());
        QCOMPARE(bytes(path), before);
        // Every line can be read whole: a long one wraps within the panel instead of being cut.
        QTreeWidget *arbol = acceso.progresoActualizacion();
        // Rows scrolled out of view have no valid rectangle and are skipped by the loop, so
        // scrolling to the top brings the first rows into view.
        arbol->scrollToTop();
        QVERIFY(QTest::qWaitForWindowExposed(&acceso));
        int largas = 0;
        for (QTreeWidgetItemIterator it(arbol); *it; ++it) {
            const QRect rect = arbol->visualItemRect(*it);
            if (!rect.isValid())
                continue;
            const QString text = (*it)->text(0);
            // Counts rows whose text is wider than its row, so the final check proves that
            // wrapping was actually exercised.
            if (arbol->fontMetrics().horizontalAdvance(text) > rect.width())
                ++largas;
            // The height needed to wrap the text in the row's width, less 6 pixels, must fit
            // within the row's height. The tooltip must carry the full text.
            const QRect necesita = arbol->fontMetrics().boundingRect(QRect(0, 0, rect.width() - 6, 100000),
                                                                     Qt::TextWordWrap, text);
            QVERIFY2(rect.height() >= necesita.height(), qPrintable(text));
            QCOMPARE((*it)->toolTip(0), text);
        }
        QVERIFY2(largas > 0, "no line longer than the panel: the check shows nothing");
        picture(acceso, "login-upgrade-lines");
    }

    // A damaged Jet file whose import would grow without end: the importer is stopped at its
    // limits (or by Cancel in the progress window), the file stays as it was, and the window
    // thread goes on meanwhile.
    void aRunawayJetFileStopsWithinItsLimits_data()
    {
        // Two rows run the same test body: one left to hit the importer's limits, one stopped with
        // Cancel.
        QTest::addColumn<bool>("cancelar");
        QTest::newRow("limits") << false;
        QTest::newRow("cancel") << true;
    }

    void aRunawayJetFileStopsWithinItsLimits()
    {
        QFETCH(bool, cancelar);
#if defined(__SANITIZE_ADDRESS__)
        // Under the address sanitizer the importer's memory is bounded by its resident size, which
        // this file reaches only after the 300 s of processor time; the importer's own tests cover
        // that bound with a smaller limit.
        if (!cancelar)
            QSKIP("the sanitized importer reaches the console's limits only after minutes");
#endif
        ProgramFolderFixture folder;
        const QString path = folder.databaseFolder() + QStringLiteral("/Orvel.mdb");
        // Writes a damaged Jet file built from kJetCadenaCircular over the database's path.
        QVERIFY(escribir_jet_danado(path, kJetCadenaCircular));
        QVERIFY(QFile::copy(QStringLiteral(MV_PROGRAM_DIR "/menhirvista-jet"), folder.path() + QStringLiteral("/menhirvista-jet")));
        QVERIFY(QFile::copy(QStringLiteral(MV_PROGRAM_DIR "/libquerlan.so"), folder.path() + QStringLiteral("/libquerlan.so")));
        const QByteArray before = bytes(path);
        TDatos datos;
        QString pass;
        TFrmAcceso acceso(datos, &pass);
        show(acceso);
        acceso.iniciar();
        QCOMPARE(acceso.panelVisible(), acceso.Panel3);
        Latidos latidos(acceso.progreso());
        bool cancelVisible = false;
        bool pulsado = false;
        QImage captura;
        latidos.cadaLatido = [&] {
            cancelVisible = cancelVisible || latidos.ventana->Cancelar->isVisible();
            // The picture is taken once, on the 20th counted beat, while the importer is still
            // running.
            if (captura.isNull() && latidos.conVentana >= 20) {
                latidos.ventana->repaint();
                captura = imagen_en_pantalla(acceso.screen(),
                                             acceso.frameGeometry().united(latidos.ventana->frameGeometry()));
            }
            // Once the importer has had a few beats to grow.
            if (cancelar && !pulsado && latidos.conVentana >= 30) {
                pulsado = true;
                // The click is delivered from within the beat, so Cancel is pressed while the
                // import runs.
                QTest::mouseClick(latidos.ventana->Cancelar, Qt::LeftButton);
            }
        };
        QTest::mouseClick(acceso.BtnAc, Qt::LeftButton);
        latidos.timer.stop();
        QVERIFY(guardar_captura(captura, cancelar ? QStringLiteral("login-upgrade-importing-cancel")
                                                  : QStringLiteral("login-upgrade-importing")));
        QVERIFY(cancelVisible);
        // The cancel row presses at 30 beats, so at least 30 counted beats are needed for either
        // row.
        QVERIFY2(latidos.conVentana >= 30, qPrintable(QString::number(latidos.conVentana)));
        QVERIFY(latidos.pinturas >= 1);
        const QStringList tree = lines(acceso.progresoActualizacion());
        LanguageFile t(QStringLiteral("FrmAcceso"));
        if (cancelar) {
            QCOMPARE(tree.last(), t.text(QStringLiteral("cancelada")));
        } else {
            // In the limits row, the last line is the "limites" text filled with 1024 and 300.
            QCOMPARE(tree.last(), t.text(QStringLiteral("limites")).arg(1024).arg(300));
        }
        QVERIFY(!acceso.BtnSig1->isEnabled());
        QCOMPARE(bytes(path), before);
        // The damaged file keeps its bytes, and no other file, hidden or not, remains beside it.
        QCOMPARE(QDir(folder.databaseFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Orvel.mdb")});
        QCoreApplication::processEvents();   // the tree lays its new rows out
        picture(acceso, cancelar ? "login-upgrade-cancelled" : "login-upgrade-limits");
    }
};

MV_MAIN_XVFB_OPENBOX(TestHerramientas)
#include "test_herramientas.moc"
