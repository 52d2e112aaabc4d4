// The console as a new operator meets it on a real X display: its pictures with the icon library
// in the program folder and without it, the splash window gone once the login shows, the
// please-wait window at a close of eleven stations online, and the print monitor and the
// conversations docked in the main window with a chat window open.
// Plain literals read best in the tables below.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
#include "BuscarHijo.h"
#include "ConsolaSala.h"
#include "Cp1252.h"
#include "FakeAgent.h"
#include "GestorVentanas.h"
#include "Iconos.h"
#include "LoginAdmin.h"
#include "MessageBox.h"
#include "MonitorImpresion.h"
#include "PanelAcciones.h"
#include "ProgramEntry.h"
#include "ProgramFolderFixture.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "TestPaths.h"
#include "UAcceso.h"
#include "UColaMensajes.h"
#include "UFrmMen.h"
#include "UFrmprogress.h"
#include "UMain.h"
#include "UMonitor.h"
#include "USplash.h"
#include "Uclient.h"
#include "Umdatos.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>

#include <map>

namespace {


// What the splash window showed while the console started, and whether it was still on screen
// when the login window showed.
struct VistaArranque : QObject
{
    // The splash window's size when it showed, checked against 359x266 after the start.
    QSize tamano_splash;
    // Whether the splash window had the stay-on-top hint at the moment it showed.
    bool splash_encima = false;
    bool splash_mostrado = false;
    bool login_mostrado = false;
    // Taken once, at the login window's first Show, from splash_visible(); any splash still
    // visible at that moment makes it true.
    bool splash_con_login = false;

    // arrancar calls this before each start, because the same VistaArranque serves every test and
    // both starts of the restart test; without it a flag from an earlier start would still count.
    void reiniciar()
    {
        tamano_splash = {};
        splash_encima = splash_mostrado = login_mostrado = splash_con_login = false;
    }

    // A splash window on screen; with solo_visible false, one that still exists at all.
    static bool splash_visible(bool solo_visible = true)
    {
        // topLevelWidgets also lists hidden windows, which is what lets solo_visible false still
        // find a splash that is hidden but not yet destroyed.
        const QWidgetList l = QApplication::topLevelWidgets();
        return std::any_of(l.cbegin(), l.cend(), [solo_visible](QWidget *w) {
            return qobject_cast<TFrmSplash *>(w) && (w->isVisible() || !solo_visible);
        });
    }

    // Installed on qApp, so it sees the events of every object in the program; only Show events of
    // the splash and login windows are looked at.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show) {
            if (auto *s = qobject_cast<TFrmSplash *>(o)) {
                splash_mostrado = true;
                tamano_splash = s->size();
                splash_encima = bool(s->windowFlags() & Qt::WindowStaysOnTopHint);
            } else if (qobject_cast<TFrmAcceso *>(o) && !login_mostrado) {
                login_mostrado = true;
                splash_con_login = splash_visible();
            }
        }
        // Always false: the filter only records, and every event goes on to its object.
        return false;
    }
};

// Pictures go to MV_SCREENSHOT_DIR, or to the system's temporary folder when that variable is
// unset.
QString carpeta_capturas()
{
    return qEnvironmentVariable("MV_SCREENSHOT_DIR", QDir::tempPath());
}

} // namespace

// init gives each test a fresh program folder with its database, the test starts the console with
// arrancar, and cleanup closes it before that folder goes; the console, the agents and the start
// record live in the members between these steps.
class TestConsolaXvfb : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFolderFixture> folder;
    // Owns the running console; main is a QPointer, so it reads null once the window has been
    // destroyed, which cerrar relies on.
    std::unique_ptr<ProgramEntry> entry;
    QPointer<TFrmMain> main;
    // Agents by station number; agente storing a new one under the same number destroys the one it
    // replaces, as after the restart.
    std::map<int, std::unique_ptr<FakeAgent>> agentes;
    VistaArranque arranque;

    // A child of the main window by object name and type, through buscar_hijo.
    template <typename T = QWidget>
    T *w(const char *nombre) const
    {
        return buscar_hijo<T>(main, nombre);
    }
    // A menu bar action by object name; null when there is none, which the callers do not check.
    QAction *item(const char *nombre) const { return main->menuBar()->findChild<QAction *>(QLatin1String(nombre)); }

    // Each call opens its own connection to Orvel.mdb; a failed QCOMPARE or QVERIFY here returns
    // only from this helper, so callers check QTest::currentTestFailed afterwards.
    void sql(const QString &script)
    {
        TDatos datos;
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        QVERIFY(datos.db().execScript(script));
    }

    // An invalid QVariant when the database does not open, so toInt gives 0 and the caller's
    // comparison fails instead of this helper.
    QVariant valor(const QString &consulta)
    {
        TDatos datos;
        if (datos.conectar(QStringLiteral("Orvel.mdb"), QString()) != Database::OpenResult::Ok)
            return {};
        return datos.db().scalar(consulta);
    }

    // Order matters: the filter is in place before start so the splash window's Show is seen, and
    // the spy exists before the login is answered so cargaTerminada cannot be missed.
    void arrancar()
    {
        arranque.reiniciar();
        qApp->installEventFilter(&arranque);
        entry = std::make_unique<ProgramEntry>();
        QVERIFY(entry->start());
        main = entry->main();
        // Without a window manager a maximized window keeps its size.
        main->move(0, 0);
        // A fixed 1240x800 at the origin, so the captures and the grid positions used later are
        // the same on every run.
        main->resize(1240, 800);
        QSignalSpy cargado(main.data(), &TFrmMain::cargaTerminada);
        contestar_login_admin();
        // Up to 60 seconds for the load; its first argument has to be true for a load that
        // succeeded.
        QVERIFY(cargado.wait(60000));
        qApp->removeEventFilter(&arranque);
        QCOMPARE(cargado.first().first().toBool(), true);
        QVERIFY(QTest::qWaitForWindowExposed(main));
    }

    // Station n's agent on 127.0.0.n, connected and heard by the console.
    FakeAgent *agente(int n)
    {
        auto a = std::make_unique<FakeAgent>(FakeAgent::address(n));
        if (!a->connectTo(main->consola()->servidor().puerto()) || !a->sendPayload("MSG\t"))
            return nullptr;
        // Kept in agentes so the connection lasts until cerrar clears them.
        return (agentes[n] = std::move(a)).get();
    }

    // Read under the list's lock: a station is online only when it is found, has a non-zero
    // conexion and is not marked desconectado.
    bool en_linea(int n)
    {
        auto bloqueo = main->consola()->sala().lista_puestos.bloquear();
        const TTareaCliente *p = main->consola()->sala().lista_puestos.buscar(n);
        return p && p->conexion != 0 && !p->desconectado;
    }

    // The screen as the X server has it, once every window shown has been painted.
    QImage pantalla(const QList<QWidget *> &ventanas)
    {
        // repaint paints at once, so the grab below finds the windows drawn rather than waiting
        // for queued paint events.
        for (QWidget *v : ventanas)
            v->repaint();
        // Window id 0 grabs the whole screen, windows of other programs and frames included.
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    }

    void guardar(const QImage &img, const char *nombre)
    {
        // The file name is joined to the capture folder; a failed save fails the test.
        const QString png = QDir(carpeta_capturas()).filePath(QLatin1String(nombre));
        QVERIFY(img.save(png));
        qInfo("screenshot: %s (%dx%d)", qPrintable(png), img.width(), img.height());
    }

    // The window closes first, while the console still exists, then the console goes and only then
    // the agents' connections.
    void cerrar()
    {
        if (main)
            main->close();
        entry.reset();
        agentes.clear();
    }

private slots:
    // The answerer picks Yes for questions and Ok for every other box, so no box shown during a
    // test waits for a person.
    void initTestCase()
    {
        MV_REQUIERE_GESTOR_VENTANAS();
        // A port of 0 for the console's server; agente asks the server which port it got.
        qputenv("MENHIRVISTA_PORT", "0");
        // Registers the pointer type so that it can travel in queued signals and be recorded by
        // QSignalSpy.
        qRegisterMetaType<TTareaCliente *>();
        MessageBox::setAnswerer([](const MessageBox::Shown &c) {
            return c.icon == MessageBox::Icon::Question ? QMessageBox::Yes : QMessageBox::Ok;
        });
    }

    void init()
    {
        // The lists live for the process: each start loads them from its own program folder.
        TIconos::principal().vaciar();
        // A new folder for each test, so no test sees another's database or copied files.
        folder = std::make_unique<ProgramFolderFixture>();
        folder->makeDatabase();
    }

    // The console is closed before its folder is removed, and the icon lists are emptied again so
    // the next test starts with none.
    void cleanup()
    {
        cerrar();
        folder.reset();
        TIconos::principal().vaciar();
    }

    void picturesWithAndWithoutTheIconLibrary_data()
    {
        QTest::addColumn<bool>("biblioteca");
        QTest::addColumn<QString>("captura");
        // With the library the pictures come from libcore.so; without it the test checks the ones
        // drawn in code.
        QTest::newRow("libcore.so in the program folder") << true << "mv-consola-con-iconos.png";
        QTest::newRow("no icon library") << false << "mv-consola-sin-iconos.png";
    }
    void picturesWithAndWithoutTheIconLibrary()
    {
        QFETCH(bool, biblioteca);
        QFETCH(QString, captura);
        // The library is copied next to the program before the start, since the icons are loaded
        // while starting.
        if (biblioteca)
            QVERIFY(QFile::copy(QStringLiteral(MV_PROGRAM_DIR "/libcore.so"), folder->path() + "/libcore.so"));
        // One group with stations 3 and 4, so the trees have a root with a group under it.
        sql("INSERT INTO Grupos (ID, Nombre) VALUES (1, 'Sala A');"
            "INSERT INTO puestos (npuesto, ip, grupo) VALUES (3, '127.0.0.3', 1), (4, '127.0.0.4', 1);");
        // sql returns from itself only, so a failed script is caught here.
        if (QTest::currentTestFailed())
            return;
        arrancar();
        if (QTest::currentTestFailed())
            return;

        // The splash window, on top at its size, was gone when the login window showed.
        QVERIFY(arranque.splash_mostrado);
        QCOMPARE(arranque.tamano_splash, QSize(359, 266));
        QVERIFY(arranque.splash_encima);
        QVERIFY(arranque.login_mostrado);
        QVERIFY(!arranque.splash_con_login);
        // With false, this waits until no splash window exists at all, hidden or shown.
        QTRY_VERIFY(!VistaArranque::splash_visible(false));

        QVERIFY(agente(3));
        // Station 3 online, so the grid shows a state picture.
        QTRY_VERIFY_WITH_TIMEOUT(en_linea(3), 15000);

        // Every list that shows pictures: action bars, main menu, navigation pages and trees,
        // the supervision grid's state pictures.
        auto *acciones = w<TPanelAcciones>("JvAcciones");
        auto *navegacion = w<QToolBox>("JvNavegacion");
        // For i = 1 this looks up JvNavegacionTreeView1, the supervision tree.
        const auto arbol = [&](int i) { return w<QTreeWidget>(qPrintable(QStringLiteral("JvNavegacionTreeView%1").arg(i))); };
        // Checked first because the list below dereferences this item.
        QVERIFY(acciones->item(2, "ApagarEquipos"));
        const QList<std::pair<const char *, QIcon>> iconos = {
            {"action bar: ApagarEquipos", acciones->item(2, "ApagarEquipos")->icon()},
            {"main menu: PanelDeNavegacion", item("PanelDeNavegacion")->icon()},
            {"main menu: MonitorDeImpresiones", item("MonitorDeImpresiones")->icon()},
            {"navigation page 0", navegacion->itemIcon(0)},
            {"navigation page 1", navegacion->itemIcon(1)},
            {"stations tree root", arbol(0)->topLevelItem(0)->icon(0)},
            {"supervision tree root", arbol(1)->topLevelItem(0)->icon(0)},
            {"supervision tree group", arbol(1)->topLevelItem(0)->child(0)->icon(0)},
        };
        for (const auto &[donde, icono] : iconos)
            QVERIFY2(icono.isNull() != biblioteca, donde);
        // The grid's state pictures are the library's; without it the ones drawn in code.
        QCOMPARE(TIconos::principal().cuantos(TIconos::StringGrid), biblioteca ? 15 : 0);
        // A sample of the states: 0, 1, 5 and 10.
        for (int n : {0, 1, 5, 10}) {
            const QIcon estado = main->iconos_estado().iconos[size_t(n)];
            QVERIFY(!estado.isNull());
            const QImage visto = estado.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
            // State n is compared with the library's picture n + 4; for example state 5 with
            // picture 9.
            const QImage propio = TIconos::principal().imagen(TIconos::StringGrid, n + 4);
            // Both sides go to ARGB32 so that only the pixels decide; they match only when the
            // library supplied the picture.
            QCOMPARE(visto == propio.convertToFormat(QImage::Format_ARGB32), biblioteca);
        }

        const QImage img = pantalla({main});
        QVERIFY(!img.isNull());
        // Cut to the frame geometry, so the picture is the main window with its frame.
        guardar(img.copy(main->frameGeometry()), qPrintable(captura));
    }

    // "Ayuda de Menhirvista" chosen in the Ayuda menu with the mouse: the desktop's browser when
    // the desktop opens the page, otherwise the page in a window of the console's own.
    void helpInTheConsoleWhenTheDesktopOpensNothing_data()
    {
        QTest::addColumn<QString>("abridor");   // the xdg-open found on the path; empty: none
        QTest::addColumn<bool>("propia");
        QTest::newRow("no xdg-open") << QString() << true;
        QTest::newRow("xdg-open without a browser") << QStringLiteral("echo 'no method available' >&2; exit 3") << true;
        QTest::newRow("the desktop opens it") << QStringLiteral("echo \"$1\" > \"$0.abierto\"") << false;
    }
    void helpInTheConsoleWhenTheDesktopOpensNothing()
    {
        QFETCH(QString, abridor);
        QFETCH(bool, propia);
        // The help page is copied into the program folder's help folder, where the console looks
        // for it.
        QVERIFY(QDir().mkpath(folder->path() + "/help"));
        QVERIFY(QFile::copy(QStringLiteral(MV_PROGRAM_DIR "/help/help.html"), folder->path() + "/help/help.html"));
        QTemporaryDir camino;
        // A fake xdg-open in a temporary folder; in the first row it is never written.
        const QString xdg = camino.filePath("xdg-open");
        if (!abridor.isEmpty()) {
            QFile f(xdg);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A shell script: the shebang line, then the row's body. In the last row $0 is the
            // script's own path, so the page's address lands in xdg-open.abierto beside it.
            f.write("#!/bin/sh\n" + abridor.toUtf8() + "\n");
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray antes = qgetenv("PATH");
        // PATH holds only the temporary folder, so the only xdg-open that can be found is the fake
        // one; the guard puts PATH back on every return.
        qputenv("PATH", camino.path().toLocal8Bit());
        const auto restaurar = qScopeGuard([antes] { qputenv("PATH", antes); });
        arrancar();
        if (QTest::currentTestFailed())
            return;
        QList<MessageBox::Shown> cajas;
        // Every box shown is recorded, so that the test can require that none appeared.
        MessageBox::setAnswerer([&cajas](const MessageBox::Shown &c) {
            cajas << c;
            return c.icon == MessageBox::Icon::Question ? QMessageBox::Yes : QMessageBox::Ok;
        });
        // On return the answerer goes back to the one initTestCase set, so the recording list is
        // not used after this test.
        const auto sin_cajas = qScopeGuard([] {
            MessageBox::setAnswerer([](const MessageBox::Shown &c) {
                return c.icon == MessageBox::Icon::Question ? QMessageBox::Yes : QMessageBox::Ok;
            });
        });

        auto *ayuda = main->menuBar()->findChild<QMenu *>("Ayuda");
        // A real click at the middle of the Ayuda title, as an operator opens the menu.
        QTest::mouseClick(main->menuBar(), Qt::LeftButton, {}, main->menuBar()->actionGeometry(ayuda->menuAction()).center());
        QTRY_VERIFY(ayuda->isVisible());
        QTest::mouseClick(ayuda, Qt::LeftButton, {}, ayuda->actionGeometry(ayuda->findChild<QAction *>("AyudaDeControl")).center());
        // Looked up on each call, since the window may not exist yet.
        const auto propia_abierta = [this] {
            auto *d = main->findChild<QDialog *>("VentanaAyuda");
            return d && d->isVisible();
        };
        if (!propia) {
            // The opener's shell makes the file before it writes the page, in one write.
            QTRY_VERIFY(QFileInfo(xdg + ".abierto").size() > 0);
            QFile abierto(xdg + ".abierto");
            QVERIFY(abierto.open(QIODevice::ReadOnly));
            // trimmed drops the newline that echo writes after the address.
            const QString pagina = QString::fromLocal8Bit(abierto.readAll().trimmed());
            QVERIFY2(pagina.startsWith("file:///") && pagina.endsWith("/help/help.html"), qPrintable(pagina));
            // Some time for a window of the console's own to show if it was going to, before
            // checking that it did not.
            QTest::qWait(300);
            QVERIFY(!propia_abierta());
            QVERIFY(cajas.isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(propia_abierta(), 15000);
        QVERIFY(cajas.isEmpty());
        auto *d = main->findChild<QDialog *>("VentanaAyuda");
        QCOMPARE(d->windowTitle(), "Ayuda de Menhirvista");
        auto *visor = d->findChild<QTextBrowser *>("VisorAyuda");
        QVERIFY(visor);
        QVERIFY(visor->toPlainText().contains("Primer arranque"));
        QVERIFY(QTest::qWaitForWindowExposed(d));
        // The picture is only taken in the row with no xdg-open at all.
        if (abridor.isEmpty())
            guardar(pantalla({main, d}).copy(d->frameGeometry()), "ayuda-sin-navegador.png");
        // Chosen again, the same window comes forward; Cerrar closes it.
        QTest::mouseClick(main->menuBar(), Qt::LeftButton, {}, main->menuBar()->actionGeometry(ayuda->menuAction()).center());
        QTRY_VERIFY(ayuda->isVisible());
        QTest::mouseClick(ayuda, Qt::LeftButton, {}, ayuda->actionGeometry(ayuda->findChild<QAction *>("AyudaDeControl")).center());
        // Choosing the item again still leaves a single VentanaAyuda dialog.
        QTRY_COMPARE(main->findChildren<QDialog *>("VentanaAyuda").size(), 1);
        QTest::mouseClick(d->findChild<QPushButton *>("CerrarAyuda"), Qt::LeftButton);
        QTRY_VERIFY(!propia_abierta());
    }

    void progressWindowAtACloseOfElevenStationsOnline()
    {
        QString puestos;
        for (int n = 2; n <= 12; ++n)
            puestos += QStringLiteral("%1(%2, '127.0.0.%2', 0)").arg(puestos.isEmpty() ? "" : ", ").arg(n);
        sql("INSERT INTO puestos (npuesto, ip, grupo) VALUES " + puestos + ";");
        arrancar();
        if (QTest::currentTestFailed())
            return;
        for (int n = 2; n <= 12; ++n)
            QVERIFY2(agente(n), qPrintable(QString::number(n)));
        // All eleven agents online before the close, so each is counted in it.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(agentes.cbegin(), agentes.cend(), [&](const auto &a) { return en_linea(a.first); }),
                                 15000);

        QPointer<TFrmprogress> progreso = main->findChild<TFrmprogress *>();
        // The please-wait window exists from the start but stays hidden until a close.
        QVERIFY(progreso && !progreso->isVisible());
        // Each step of the bar as the close moves it (the reset to 0 before it shows aside): value,
        // maximum, the window shown.
        QList<std::tuple<int, int, bool>> pasos;
        QImage ventana;
        // main->close() runs the whole close, bar steps included, before it returns; the lambda
        // captures locals by reference, so it is disconnected before they go.
        const auto paso = connect(progreso->ProgressBar, &QProgressBar::valueChanged, progreso->ProgressBar, [&](int v) {
            // The reset to 0 before the window shows is left out.
            if (v <= 0)
                return;
            pasos.append({v, progreso->ProgressBar->maximum(), progreso->isVisible()});
            if (v == progreso->ProgressBar->maximum())
                ventana = progreso->grab().toImage();
        });
        main->close();
        disconnect(paso);
        QList<std::tuple<int, int, bool>> esperado;
        // One step per online station: 1 of 11 to 11 of 11, the window shown at each.
        for (int i = 1; i <= 11; ++i)
            esperado.append({i, 11, true});
        QCOMPARE(pasos, esperado);
        QVERIFY(progreso && progreso->windowFlags() & Qt::Tool);
        QCOMPARE(progreso->Label1->text(), QStringLiteral("Espere un momento, por favor..."));
        QCOMPARE(progreso->Label2->text(), QStringLiteral("Actualizando datos"));
        // Hidden again once the close is done.
        QVERIFY(!progreso->isVisible());
        guardar(ventana, "mv-consola-progreso.png");
    }

    void monitorAndConversationsDockedInTheMainWindow()
    {
        // Stations 3 and 7, a printer named HP, and the print monitor turned on in the options.
        sql("INSERT INTO puestos (npuesto, ip, grupo) VALUES (3, '127.0.0.3', 0), (7, '127.0.0.7', 0);"
            "INSERT INTO impresoras (Nom) VALUES ('HP');"
            "UPDATE opciones SET Activar_Monitor = 1;");
        QVERIFY(QFile::copy(QStringLiteral(MV_PROGRAM_DIR "/libcore.so"), folder->path() + "/libcore.so"));
        arrancar();
        if (QTest::currentTestFailed())
            return;
        TFrmMonitor *monitor = main->frm_monitor();
        TFrmColaMensajes *cola = main->frm_cola();
        // Docked: each one's parent is the main window's pane of that name.
        QCOMPARE(monitor->parentWidget(), w("JvMonitor"));
        QCOMPARE(cola->parentWidget(), w("JvMensajes"));
        QVERIFY(monitor->isVisible() && cola->isVisible());
        FakeAgent *a3 = agente(3);
        FakeAgent *a7 = agente(7);
        QVERIFY(a3 && a7);
        QTRY_VERIFY_WITH_TIMEOUT(en_linea(3) && en_linea(7), 15000);

        // Station 3's user holds its jobs for the operator.
        {
            // The block ends the lock before any message goes out to the console.
            auto bloqueo = main->consola()->sala().lista_puestos.bloquear();
            TTareaCliente *p = main->consola()->sala().lista_puestos.buscar(3);
            p->cuenta_sesion = "ANA";
            p->credito_copias = -1;
            p->pausar_trabajos = true;
        }
        // Three held jobs, 15, 16 and 17, all on printer HP from station 3.
        for (const char *m : {"IMPPAU\tHP\t15\tinforme.pdf\t4\t1", "IMPPAU\tHP\t16\tentradas.doc\t2\t3",
                              "IMPPAU\tHP\t17\tcarta.doc\t1\t1"}) {
            // One message at a time, each handled before the next leaves.
            const qsizetype antes = monitor->monitor()->trabajos_de("HP").size();
            QVERIFY(a3->sendPayload(m));
            // Waits for the monitor to list one more job of HP.
            QTRY_COMPARE(monitor->monitor()->trabajos_de("HP").size(), antes + 1);
        }
        // The tree's nodes, looked up each time.
        const auto hp = [&] { return monitor->arbol()->topLevelItem(0); };
        const auto impresos = [&] { return monitor->arbol()->topLevelItem(1); };
        // Three jobs in the queue under HP.
        QTRY_COMPARE(hp()->childCount(), 3);
        // The operator prints job 17 from the queue bar; the station confirms it.
        monitor->arbol()->setCurrentItem(hp()->child(2));
        QCOMPARE(monitor->barra_visible(), 0);
        QToolButton *imprimir = monitor->panel()->item(0, "ImprimirTrabajoItem");
        QVERIFY(imprimir && imprimir->isVisible());
        QTest::mouseClick(imprimir, Qt::LeftButton);
        // The console asks the station to print job 17; the agent's reply echoes the request with
        // one more field.
        QTRY_VERIFY_WITH_TIMEOUT(a3->texts().contains("IMPCON\t2\tHP\t17"), 15000);
        QVERIFY(a3->sendPayload("IMPCON\t2\tHP\t17\t1"));
        // Once confirmed, the job moves under the printed node, and HP keeps two.
        QTRY_COMPARE(impresos()->childCount(), 1);
        QCOMPARE(impresos()->text(0), QStringLiteral("Trabajos impresos - 1"));
        QCOMPARE(hp()->text(0), QStringLiteral("HP - 2 documentos en cola"));
        QCOMPARE(hp()->childCount(), 2);
        // HP selected: the queue bar.
        monitor->arbol()->setCurrentItem(hp());
        hp()->setExpanded(true);
        impresos()->setExpanded(true);
        QCOMPARE(monitor->barra_visible(), 0);
        QVERIFY(monitor->panel()->item(0, "CancelarTodosLosTrabajos")->isVisible());

        // Station 7 writes; its line comes at the tick, and a double click opens its window.
        QVERIFY(a7->sendPayload("MSG\t" + Cp1252::fromUnicode(QStringLiteral("¿Me quedan 10 €?"))));
        QTRY_COMPARE_WITH_TIMEOUT(cola->lista()->topLevelItemCount(), 1, 15000);
        QTreeWidgetItem *linea = cola->lista()->topLevelItem(0);
        // The line names the station with two digits.
        QCOMPARE(linea->text(0), QStringLiteral("07"));
        const QPoint sobre_linea = cola->lista()->visualItemRect(linea).center();
        // A click to select the line, then a double click to open the station's chat.
        QTest::mouseClick(cola->lista()->viewport(), Qt::LeftButton, {}, sobre_linea);
        QTest::mouseDClick(cola->lista()->viewport(), Qt::LeftButton, {}, sobre_linea);
        TFrmMen *chat = cola->ventana(7);
        QVERIFY(chat);
        QVERIFY(QTest::qWaitForWindowExposed(chat));
        QVERIFY(chat->EditUp->toPlainText().contains(QStringLiteral("¿Me quedan 10 €?")));
        // Over the empty rows of the grid, clear of both panes.
        auto *rejilla = w("JvContenidoStringGrid");
        // 10 px from the grid's right edge and 60 px below its top; the check below makes sure the
        // chat's bottom-right corner still falls inside the grid.
        const QPoint donde = rejilla->mapToGlobal(QPoint(rejilla->width() - chat->frameGeometry().width() - 10, 60));
        QVERIFY(rejilla->rect().contains(rejilla->mapFromGlobal(donde + QPoint(chat->frameGeometry().width(),
                                                                                 chat->frameGeometry().height()))));
        chat->move(donde);
        chat->EditDown->setText(QStringLiteral("Sí, 10 € de crédito"));
        // Return sends the text; the agent has to receive it in Cp1252.
        QTest::keyClick(chat->EditDown, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(a7->texts().contains("MSG\t" + Cp1252::fromUnicode(QStringLiteral("Sí, 10 € de crédito"))),
                                 15000);
        QVERIFY(chat->EditUp->toPlainText().contains(QStringLiteral("Sí, 10 € de crédito")));
        // Sending keeps the chat where it was moved.
        QTRY_COMPARE(chat->pos(), donde);

        // The whole screen, as the operator sees it.
        guardar(pantalla({main, chat}), "mv-consola-monitor-conversaciones.png");
    }

    // A job held and a job released outlive a close and a start of the console: the station's
    // confirmation of the released one still finds it and charges it once (one copies movement),
    // and the held one can still be cancelled.
    void printJobsOutliveARestartOfTheConsole()
    {
        // Account ANA holds 10 copies, so a charge shows in BonoCopias.
        sql("INSERT INTO puestos (npuesto, ip, grupo) VALUES (3, '127.0.0.3', 0);"
            "INSERT INTO impresoras (Nom) VALUES ('HP');"
            "INSERT INTO cuentas (Login, BonoCopias, BonoCopias_act) VALUES ('ANA', 10, 1);"
            "UPDATE opciones SET Activar_Monitor = 1;");
        // Run after each start, because the station's user is set on the running console's list
        // under its lock.
        const auto usuario = [this] {
            auto bloqueo = main->consola()->sala().lista_puestos.bloquear();
            TTareaCliente *p = main->consola()->sala().lista_puestos.buscar(3);
            p->cuenta_sesion = "ANA";
            p->credito_copias = 10;
            p->pausar_trabajos = true;
        };
        arrancar();
        if (QTest::currentTestFailed())
            return;
        FakeAgent *a3 = agente(3);
        QVERIFY(a3);
        QTRY_VERIFY_WITH_TIMEOUT(en_linea(3), 15000);
        usuario();
        TFrmMonitor *monitor = main->frm_monitor();
        // Job 15 stays held; job 16 is the one released below.
        for (const char *m : {"IMPPAU\tHP\t15\tretenido.pdf\t1\t1", "IMPPAU\tHP\t16\tliberado.doc\t2\t1"}) {
            const qsizetype antes = monitor->monitor()->trabajos_de("HP").size();
            QVERIFY(a3->sendPayload(m));
            QTRY_COMPARE(monitor->monitor()->trabajos_de("HP").size(), antes + 1);
        }
        const auto hp = [&] { return main->frm_monitor()->arbol()->topLevelItem(0); };
        // Child 1 is job 16, the second one sent.
        monitor->arbol()->setCurrentItem(hp()->child(1));
        QTest::mouseClick(monitor->panel()->item(0, "ImprimirTrabajoItem"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(a3->texts().contains("IMPCON\t2\tHP\t16"), 15000);

        // Closed and started again in the same program folder, since init does not run between
        // them, so the jobs have to come back from the stored data.
        cerrar();
        arrancar();
        if (QTest::currentTestFailed())
            return;
        // The new agent replaces the old one under number 3 in agentes.
        a3 = agente(3);
        QVERIFY(a3);
        QTRY_VERIFY_WITH_TIMEOUT(en_linea(3), 15000);
        usuario();
        monitor = main->frm_monitor();
        QCOMPARE(hp()->text(0), QStringLiteral("HP - 2 documentos en cola"));
        // Only the text before the first comma is compared: "Puesto 3 - liberado.doc".
        QCOMPARE(hp()->child(1)->text(0).section(QLatin1Char(','), 0, 0), QStringLiteral("Puesto 3 - liberado.doc"));
        // Confirmed twice by the station, each handled before the next leaves: charged once.
        for (int i = 0; i < 2; ++i) {
            // A new spy for each confirmation, made before it is sent, so each wait sees its own
            // message read.
            QSignalSpy leido(&main->consola()->servidor(), &TServidorPuestos::mensajeLeido);
            QVERIFY(a3->sendPayload("IMPCON\t2\tHP\t16\t1"));
            QVERIFY(leido.wait(15000));
        }
        const auto impresos = [&] { return main->frm_monitor()->arbol()->topLevelItem(1); };
        QCOMPARE(impresos()->text(0), QStringLiteral("Trabajos impresos - 1"));
        // One copies movement for the two confirmations.
        QCOMPARE(valor("SELECT COUNT(*) FROM movcuentas WHERE TIPOMOV = 1").toInt(), 1);
        // The balance goes from 10 to 8 once; charging the second confirmation too would take it
        // lower.
        QCOMPARE(valor("SELECT BonoCopias FROM cuentas WHERE Login = 'ANA'").toInt(), 8);
        // The job held before the restart is cancelled from the bar.
        monitor->arbol()->setCurrentItem(hp()->child(0));
        QTest::mouseClick(monitor->panel()->item(0, "CancelarTrabajoItem"), Qt::LeftButton);
        // A cancel goes to the station as IMPCON with 0 for job 15.
        QTRY_VERIFY_WITH_TIMEOUT(a3->texts().contains("IMPCON\t0\tHP\t15"), 15000);
        QCOMPARE(hp()->text(0), QStringLiteral("HP - 0 documentos en cola"));
        // The cancelled job adds no movement: the count is still 1.
        QCOMPARE(valor("SELECT COUNT(*) FROM movcuentas WHERE TIPOMOV = 1").toInt(), 1);
    }
};

MV_MAIN_XVFB_OPENBOX(TestConsolaXvfb)

#include "test_consola_xvfb.moc"
