// The desktop as a new operator meets it on a real X display with a window manager (openbox):
// the first start's default desktop, a layout changed and kept across restarts and on a smaller
// screen, undocking and docking back, and Tab over panes shown, hidden and floating; a window's
// bar dragged out and back.
// Plain literals read best in the tables below.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
#include "ArrastreRaton.h"
#include "BuscarHijo.h"
#include "Capturas.h"
#include "EscritorioPrincipal.h"
#include "GestorVentanas.h"
#include "IniFile.h"
#include "LoginAdmin.h"
#include "MessageBox.h"
#include "PanelEstado.h"
#include "Paths.h"
#include "ProgramEntry.h"
#include "ProgramFolderFixture.h"
#include "SumideroSmtp.h"
#include "UColaMensajes.h"
#include "UMain.h"
#include "UMonitor.h"
#include "Umdatos.h"
#include "VentanaReal.h"
#include "VistaContenido.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Whether the focus is in the window or one of its children.
bool dentro(QWidget *foco, QWidget *ventana)
{
    return foco && ventana && (foco == ventana || ventana->isAncestorOf(foco));
}

// The lines of Config.ini, grouped by section in file order.
QList<QPair<QString, QStringList>> secciones_ini()
{
    QFile f(Paths::configIni());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QPair<QString, QStringList>> s;
    for (const QByteArray &l : f.readAll().split('\n')) {
        const QString t = QString::fromUtf8(l).trimmed();
        if (t.startsWith(QLatin1Char('[')))
            s.append({t.mid(1, t.size() - 2), {}});
        else if (!t.isEmpty() && !s.isEmpty())
            s.last().second.append(t);
    }
    return s;
}

} // namespace

class TestEscritorioXvfb : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFolderFixture> folder;
    std::unique_ptr<ProgramEntry> entry;
    QPointer<TFrmMain> main;
    QPointer<QWidget> monitor, mensajes;

    template <typename T = QWidget>
    T *w(const char *nombre) const
    {
        return buscar_hijo<T>(main, nombre);
    }
    QAction *item(const char *nombre) const { return main->menuBar()->findChild<QAction *>(QLatin1String(nombre)); }

    void arrancar()
    {
        entry = std::make_unique<ProgramEntry>();
        QVERIFY(entry->start());
        main = entry->main();
        monitor = main->frm_monitor();
        mensajes = main->frm_cola();
        QVERIFY(monitor && mensajes);
        QSignalSpy cargado(main.data(), &TFrmMain::cargaTerminada);
        contestar_login_admin();
        QVERIFY(cargado.wait(60000));
        QCOMPARE(cargado.first().first().toBool(), true);
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // The window manager's maximize arrives when it arrives: the window then fills the
        // screen's free area, frame included.
        if (main->isMaximized())
            QTRY_COMPARE_WITH_TIMEOUT(ventana_real(main).marco, main->screen()->availableGeometry(), 20000);
    }

    // The panes an operator sizes, in one line for the messages of a failed comparison.
    struct Paneles {
        int navegacion, lateral, mensajes, monitor;
        bool operator==(const Paneles &) const = default;
    };
    Paneles paneles() const
    {
        return {w("JvNavegacion")->width(), w("JvAccionesMensajes")->width(), w("JvMensajes")->height(),
                w("JvMonitor")->height()};
    }
    static bool cerca(const Paneles &a, const Paneles &b, int margen = 2)
    {
        return qAbs(a.navegacion - b.navegacion) <= margen && qAbs(a.lateral - b.lateral) <= margen &&
               qAbs(a.mensajes - b.mensajes) <= margen && qAbs(a.monitor - b.monitor) <= margen;
    }
    static QByteArray texto(const Paneles &p)
    {
        return QByteArray("navegacion ") + QByteArray::number(p.navegacion) + " lateral " +
               QByteArray::number(p.lateral) + " mensajes " + QByteArray::number(p.mensajes) + " monitor " +
               QByteArray::number(p.monitor);
    }

    // A splitter's handle dragged with the mouse by (dx, dy).
    void arrastrar_divisor(const char *nombre, int dx, int dy)
    {
        QWidget *asa = w(nombre);
        const QPoint centro = asa->mapToGlobal(asa->rect().center());
        arrastrar_raton(asa, {centro, centro + QPoint(dx / 2, dy / 2), centro + QPoint(dx, dy)});
    }

    void cerrar()
    {
        if (main)
            main->close();
        entry.reset();
    }

private slots:
    void initTestCase()
    {
        MV_REQUIERE_GESTOR_VENTANAS();
        qputenv("MENHIRVISTA_PORT", "0");
        MessageBox::setAnswerer([](const MessageBox::Shown &) { return QMessageBox::Ok; });
    }

    void init()
    {
        // The run on a smaller screen starts from the folder the first run left.
        if (qEnvironmentVariableIsSet("MV_ESCRITORIO_HIJO"))
            return;
        folder = std::make_unique<ProgramFolderFixture>();
        folder->makeDatabase();
    }

    void cleanup()
    {
        cerrar();
        folder.reset();
    }

    void firstStartBuildsTheDefaultDesktop()
    {
        {
            IniFile ini(Paths::configIni());
            QVERIFY(!ini.sectionExists(QStringLiteral("FrmMain")));
            QVERIFY(ini.writeString(QStringLiteral("Otra"), QStringLiteral("Clave"), QStringLiteral("x")));
        }
        arrancar();
        const int W = main->width(), H = main->height();
        QCOMPARE(w("JvNavegacion")->width(), W / 4);
        QCOMPARE(w("JvAccionesMensajes")->width(), W / 5);
        QCOMPARE(w("JvMensajes")->height(), H / 3);
        QCOMPARE(w("JvMonitor")->height(), H / 4);
        QCOMPARE(monitor->parentWidget(), w("JvMonitor"));
        QCOMPARE(mensajes->parentWidget(), w("JvMensajes"));
        // The two windows' popups are painted as the main menu is.
        QCOMPARE(main->frm_monitor()->popup()->style(), main->menuBar()->style());
        QCOMPARE(main->frm_cola()->popup()->style(), main->menuBar()->style());
        // The grids made at loading take the default columns too.
        const QHeaderView *chat = mensajes->findChild<QTreeWidget *>(QStringLiteral("JvListViewMensajes"))->header();
        QCOMPARE(chat->sectionSize(0), 120);
        QCOMPARE(chat->sectionSize(1), 100);
        // The supervision header's sections are as wide as their headings at least; no width is kept.
        const QHeaderView *supervision = w<QHeaderView>("JvContenidoHeaderStringGrid");
        const auto estrecha = [supervision] {
            for (int i = 0; i < supervision->count(); ++i) {
                if (supervision->sectionSize(i) < supervision->sectionSizeHint(i))
                    return QStringLiteral("%1: %2 < %3").arg(i).arg(supervision->sectionSize(i)).arg(supervision->sectionSizeHint(i));
            }
            return QString();
        };
        QTRY_VERIFY2(estrecha().isEmpty(), qPrintable(estrecha()));
        QVERIFY(monitor->isVisible() && mensajes->isVisible());
        // The docked windows' caption bars keep their own height, however tall the pane.
        for (const char *nombre : {"FrmMonitorAsa", "FrmColaMensajesAsa"}) {
            auto *asa = main->findChild<QLabel *>(QLatin1String(nombre));
            QVERIFY(asa);
            QCOMPARE(asa->height(), asa->sizeHint().height());
        }
        // Status panels from the panes.
        QCOMPARE(w("JvStatusBarPanel0")->width(), W / 4 + 1);
        const int medio = w("JvContenidoMonitor")->width() + 3;
        QCOMPARE(w("JvStatusBarPanel1")->width(), medio / 2);
        QCOMPARE(w("JvStatusBarPanel2")->width(), medio - medio / 2);
        // Every "Ver" item shows its pane's picture.
        const QList<QPair<const char *, int>> imagenes = {
            {"PanelDeNavegacion", 1}, {"Acciones", 3}, {"MonitorDeImpresiones", 5}, {"Mensajes", 7}, {"BarraDeEstado", 9}};
        for (const auto &[nombre, imagen] : imagenes)
            QCOMPARE(item(nombre)->property("imagen").toInt(), imagen);
        const IniFile ini(Paths::configIni());
        // The lists fit their columns when they are shown: the default desktop keeps no width.
        for (int lista = 0; lista <= 4; ++lista) {
            for (const QString &clave : ini.keyNames(QStringLiteral("JvContenidoListView%1").arg(lista)))
                QVERIFY2(!clave.startsWith(QStringLiteral("Width")), qPrintable(clave));
        }
        for (const char *s : {"JvContenidoListView0", "JvContenidoListView3"}) {
            QCOMPARE(ini.readInteger(QLatin1String(s), QStringLiteral("ColumnSort"), -1), 0);
            QCOMPARE(ini.readInteger(QLatin1String(s), QStringLiteral("Sort"), -1), 0);
        }
        main->repaint();
        QVERIFY(guardar_captura(imagen_en_pantalla(main->screen(), main->screen()->geometry()),
                                QStringLiteral("mv-escritorio-predeterminado")));
        qInfo("screenshot: %s/mv-escritorio-predeterminado.png (%dx%d)", qPrintable(carpeta_capturas()), W, H);
    }

    // An operator's layout is kept exactly at every start: the first start's default, three
    // restarts (one with the navigation hidden and the print monitor floating), and a smaller
    // screen, where a run of this program on a display of 1024x768 starts from what this one left.
    void restartsKeepTheSavedLayout()
    {
        arrancar();
        QVERIFY(main->isMaximized());
        const int W = main->width(), H = main->height();
        const Paneles predeterminado{W / 4, W / 5, H / 3, H / 4};
        QVERIFY2(paneles() == predeterminado, QByteArray(texto(paneles()) + " instead of " + texto(predeterminado)).constData());
        // The operator drags the four splitters.
        arrastrar_divisor("SpNavegacion", 250 - predeterminado.navegacion, 0);
        arrastrar_divisor("SpAccionesMensajes", predeterminado.lateral - 344, 0);
        arrastrar_divisor("SpMensajes", 0, predeterminado.mensajes - 300);
        arrastrar_divisor("SpMonitor", 0, predeterminado.monitor - 200);
        const Paneles guardado = paneles();
        QVERIFY2(cerca(guardado, {250, 344, 300, 200}), texto(guardado).constData());
        const int contenido = w("JvContenido")->width();
        cerrar();

        // What each start must show: the panes as they were at the last close.
        Paneles esperado = guardado;
        QRect flotante;
        for (int reinicio = 1; reinicio <= 3; ++reinicio) {
            arrancar();
            QVERIFY(main->isMaximized());
            const Paneles ahora = paneles();
            const QByteArray fallo =
                "restart " + QByteArray::number(reinicio) + ": " + texto(ahora) + " instead of " + texto(esperado);
            if (reinicio < 3) {
                QVERIFY2(cerca(ahora, esperado), fallo.constData());
                QVERIFY(qAbs(w("JvContenido")->width() - contenido) <= 2);
            } else {
                // Hidden and floating as left; the other panes as saved.
                QVERIFY(w("JvNavegacion")->isHidden());
                QVERIFY2(qAbs(ahora.lateral - esperado.lateral) <= 2 && qAbs(ahora.mensajes - esperado.mensajes) <= 2,
                         fallo.constData());
                QVERIFY(monitor->isWindow());
                // Where it was, not a title bar higher.
                QCOMPARE(monitor->geometry(), flotante);
                // The navigation comes back at the width it was hidden at.
                item("PanelDeNavegacion")->trigger();
                QCOMPARE(w("JvNavegacion")->width(), guardado.navegacion);
            }
            main->repaint();
            QVERIFY(guardar_captura(imagen_en_pantalla(main->screen(), main->screen()->geometry()),
                                    QStringLiteral("mv-escritorio-reinicio-%1").arg(reinicio)));
            if (reinicio == 2) {
                item("PanelDeNavegacion")->trigger();
                main->escritorio()->JvMonitorUnDock(QRect(900, 600, 300, 250));
                QTRY_VERIFY(monitor->isVisible() && monitor->size() == QSize(300, 250));
                // Once the window manager has framed it.
                QTRY_VERIFY(ventana_real(monitor).enmarcada);
                flotante = monitor->geometry();

            }
            esperado = paneles();
            cerrar();
        }

        QProcess hijo;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("MV_ESCRITORIO_HIJO"), QStringLiteral("1"));
        entorno.insert(QStringLiteral("MV_PANTALLA_XVFB"), QStringLiteral("1024x768x24"));
        entorno.insert(QStringLiteral("MV_PANELES_GUARDADOS"),
                       QStringLiteral("%1,%2,%3,%4,%5").arg(esperado.navegacion).arg(esperado.lateral)
                           .arg(esperado.mensajes).arg(flotante.width()).arg(flotante.height()));
        hijo.setProcessEnvironment(entorno);
        hijo.setProcessChannelMode(QProcess::MergedChannels);
        hijo.start(QCoreApplication::applicationFilePath(), {QStringLiteral("restoredOnASmallerScreen")});
        QVERIFY(hijo.waitForFinished(300000));
        const QByteArray salida = hijo.readAll();
        QVERIFY2(hijo.exitStatus() == QProcess::NormalExit && hijo.exitCode() == 0, salida.constData());
        QVERIFY2(salida.contains("PASS   : TestEscritorioXvfb::restoredOnASmallerScreen()"), salida.constData());
    }

    // Run by restartsKeepTheSavedLayout on a display of 1024x768: the panes as saved on the larger
    // one, and the floating print monitor on the screen.
    void restoredOnASmallerScreen()
    {
        if (!qEnvironmentVariableIsSet("MV_ESCRITORIO_HIJO"))
            QSKIP("run by restartsKeepTheSavedLayout on a display of its own");
        const QStringList v = qEnvironmentVariable("MV_PANELES_GUARDADOS").split(QLatin1Char(','));
        QCOMPARE(v.size(), 5);
        arrancar();
        QCOMPARE(main->screen()->size(), QSize(1024, 768));
        QVERIFY(main->isMaximized());
        const Paneles ahora = paneles();
        QVERIFY2(cerca(ahora, {v[0].toInt(), v[1].toInt(), v[2].toInt(), ahora.monitor}), texto(ahora).constData());
        QVERIFY(monitor->isWindow() && monitor->isVisible());
        QCOMPARE(monitor->size(), QSize(v[3].toInt(), v[4].toInt()));
        const QRect libre = main->screen()->availableGeometry();
        QTRY_VERIFY(ventana_real(monitor).enmarcada);
        const QRect marco = ventana_real(monitor).marco;
        QVERIFY2(libre.contains(marco), qPrintable(QStringLiteral("the floating monitor at %1,%2 %3x%4 is off the screen")
                                                       .arg(marco.x()).arg(marco.y()).arg(marco.width()).arg(marco.height())));
        main->repaint();
        QVERIFY(guardar_captura(imagen_en_pantalla(main->screen(), main->screen()->geometry()),
                                QStringLiteral("mv-escritorio-1024x768")));
    }

    void layoutRoundTripsAndDocksBack()
    {
        arrancar();
        main->showNormal();
        main->setGeometry(40, 30, 900, 700);
        QTRY_COMPARE(main->size(), QSize(900, 700));
        item("PanelDeNavegacion")->trigger();
        QVERIFY(w("JvNavegacion")->isHidden());
        QCOMPARE(item("PanelDeNavegacion")->property("imagen").toInt(), 2);
        auto *lateral = w<QSplitter>("JvAccionesMensajes");
        lateral->setSizes({lateral->height() - 180 - lateral->handleWidth(), 180});
        QCOMPARE(w("JvMensajes")->height(), 180);
        main->escritorio()->JvMonitorUnDock(QRect(300, 200, 400, 250));
        QTRY_COMPARE(monitor->geometry(), QRect(300, 200, 400, 250));
        QVERIFY(monitor->isWindow() && monitor->isVisible());
        QCOMPARE(w("JvMonitor")->height(), 50);
        QVERIFY(w("JvMonitorAnclaje")->isVisible());
        QVERIFY(!w("SpMonitor")->isEnabled());
        QCOMPARE(w<QLabel>("JvMonitorAnclajeLabel")->text(), QStringLiteral("Aquí puede anclar el monitor de impresiones"));
        item("BarraDeEstado")->trigger();
        QVERIFY(main->statusBar()->isHidden());
        const auto antes = secciones_ini();
        const QPoint pos = main->geometry().topLeft();
        cerrar();

        const auto despues = secciones_ini();
        static const QStringList claves = {"Visible", "Left", "Top", "Width", "Height", "UndockWidth", "UndockHeight",
                                           "Floating"};
        QStringList nombres;
        QMap<QString, QMap<QString, QString>> valores;
        for (const auto &[seccion, lineas] : despues) {
            nombres << seccion;
            QStringList orden;
            for (const QString &l : lineas) {
                orden << l.section(QLatin1Char('='), 0, 0);
                valores[seccion][orden.last()] = l.section(QLatin1Char('='), 1);
            }
            if (Escritorio::secciones().contains(seccion))
                QCOMPARE(orden, seccion == QLatin1String("FrmMain") ? QStringList{"Maximized"} + claves : claves);
        }
        // The ten sections in their order; every other section as it was.
        QStringList diez;
        for (const QString &n : nombres)
            if (Escritorio::secciones().contains(n))
                diez << n;
        QCOMPARE(diez, Escritorio::secciones());
        for (const auto &[seccion, lineas] : antes) {
            if (!Escritorio::secciones().contains(seccion) && !seccion.startsWith(QLatin1String("JvContenido")))
                QCOMPARE(lineas, (std::find_if(despues.begin(), despues.end(), [&](const auto &p) {
                                     return p.first == seccion;
                                 }))->second);
        }
        const QList<std::tuple<const char *, const char *, QString>> esperado = {
            {"FrmMain", "Maximized", "0"},        {"FrmMain", "Left", QString::number(pos.x())},
            {"FrmMain", "Top", QString::number(pos.y())}, {"FrmMain", "Width", "900"},
            {"FrmMain", "Height", "700"},         {"JvNavegacion", "Visible", "0"},
            {"JvMensajes", "Height", "180"},      {"FrmColaMensajes", "Floating", "0"},
            {"JvMonitor", "Visible", "1"},        {"JvMonitor", "Height", "50"},
            {"FrmMonitor", "Visible", "1"},       {"FrmMonitor", "Left", "300"},
            {"FrmMonitor", "Top", "200"},         {"FrmMonitor", "Width", "400"},
            {"FrmMonitor", "Height", "250"},      {"FrmMonitor", "UndockWidth", "400"},
            {"FrmMonitor", "UndockHeight", "250"}, {"FrmMonitor", "Floating", "1"},
            {"JvStatusBar", "Visible", "0"},
        };
        for (const auto &[s, k, v] : esperado)
            QCOMPARE(valores[QLatin1String(s)][QLatin1String(k)], v);

        // A restart restores it.
        arrancar();
        QTRY_COMPARE(main->size(), QSize(900, 700));
        QVERIFY(!main->isMaximized());
        QVERIFY(w("JvNavegacion")->isHidden());
        QCOMPARE(w("JvMensajes")->height(), 180);
        QVERIFY(main->statusBar()->isHidden());
        QVERIFY(monitor->isWindow());
        QTRY_COMPARE(monitor->geometry(), QRect(300, 200, 400, 250));
        QVERIFY(w("JvMonitorAnclaje")->isVisible());
        QVERIFY(!w("SpMonitor")->isEnabled());

        // The link docks it back, filling the pane.
        QTest::mouseClick(w("JvMonitorAnclajeLabel"), Qt::LeftButton);
        QCOMPARE(monitor->parentWidget(), w("JvMonitor"));
        QVERIFY(!monitor->isWindow());
        QVERIFY(w("JvMonitorAnclaje")->isHidden());
        QVERIFY(w("SpMonitor")->isEnabled());
        QTRY_COMPARE(monitor->height(), w("JvMonitor")->height());
        // The default desktop docks a floating conversation list back too.
        main->escritorio()->JvMensajesUnDock(QRect(100, 100, 300, 200));
        QVERIFY(mensajes->isWindow());
        QVERIFY(w("JvMensajesAnclaje")->isVisible());
        item("RestaurarEscritorioPredeterminado")->trigger();
        QCOMPARE(mensajes->parentWidget(), w("JvMensajes"));
        QVERIFY(w("JvMensajesAnclaje")->isHidden());
        QVERIFY(!w("JvNavegacion")->isHidden());
        QVERIFY(!main->statusBar()->isHidden());
    }

    // The window's bar dragged with the mouse: out of its pane it floats and follows the
    // mouse; released anywhere but over its own pane it stays floating; over it, it docks.
    void barDragFloatsAndDropsBack()
    {
        arrancar();
        main->showNormal();
        main->setGeometry(40, 30, 1000, 700);
        QTRY_COMPARE(main->size(), QSize(1000, 700));
        auto *asa = monitor->findChild<QLabel *>(QStringLiteral("FrmMonitorAsa"));
        QVERIFY(asa && asa->isVisible());
        QCOMPARE(asa->text(), monitor->windowTitle());
        QVERIFY(mensajes->findChild<QLabel *>(QStringLiteral("FrmColaMensajesAsa")));
        const auto centro = [](QWidget *v) { return v->mapToGlobal(v->rect().center()); };
        // Returns where the bar took the window, in the window's coordinates.
        const auto arrastrar = [&](const QPoint &hasta) {
            const QPoint punto(10, asa->height() / 2);
            const QPoint agarre = asa->mapTo(monitor, punto);
            const QPoint desde = asa->mapToGlobal(punto);
            arrastrar_raton(asa, {desde, desde + QPoint(1, 1), hasta + QPoint(-15, -15), hasta});
            return agarre;
        };

        // A move shorter than the drag distance leaves it docked.
        const QPoint inicio = asa->mapToGlobal(QPoint(10, asa->height() / 2));
        arrastrar_raton(asa, {inicio, inicio + QPoint(1, 0)});
        QCOMPARE(monitor->parentWidget(), w("JvMonitor"));

        // Out over the content: it floats, its corner following the mouse.
        const QPoint contenido = centro(w("JvContenido"));
        QPoint agarre = arrastrar(contenido);
        QVERIFY(monitor->isWindow() && monitor->isVisible());
        QTRY_COMPARE(monitor->pos(), contenido - agarre);
        QVERIFY(w("JvMonitorAnclaje")->isVisible());
        QVERIFY(!w("SpMonitor")->isEnabled());
        QCOMPARE(w("JvMonitor")->height(), 50);

        // Over the other pane it stays floating, where it was dropped.
        const QPoint otro = centro(w("JvMensajes"));
        agarre = arrastrar(otro);
        QVERIFY(monitor->isWindow());
        QTRY_COMPARE(monitor->pos(), otro - agarre);
        QCOMPARE(mensajes->parentWidget(), w("JvMensajes"));

        // Over its own pane it docks, filling it; the size it floated at is kept.
        const QSize flotando = monitor->size();
        arrastrar(centro(w("JvMonitor")));
        QCOMPARE(monitor->parentWidget(), w("JvMonitor"));
        QVERIFY(!monitor->isWindow());
        QVERIFY(w("JvMonitorAnclaje")->isHidden());
        QVERIFY(w("SpMonitor")->isEnabled());
        QTRY_COMPARE(monitor->height(), w("JvMonitor")->height());
        arrastrar(contenido);
        QVERIFY(monitor->isWindow());
        QTRY_COMPARE(monitor->size(), flotando);
    }

    // At close the end notice goes first and the layout is written after it: the SMTP sink copies
    // Config.ini as the notice arrives, before answering, and that copy holds no window yet.
    void theLayoutIsWrittenAfterTheEndNotice()
    {
        if (!SumideroSmtp::disponible()) {
            if (SumideroSmtp::exigido())
                QFAIL(SumideroSmtp::falta());
            QSKIP(SumideroSmtp::falta());
        }
        QTemporaryDir dir;
        const QString copia = dir.filePath(QStringLiteral("Config-al-avisar.ini"));
        SumideroSmtp sumidero({QStringLiteral("--snapshot"), Paths::configIni(), copia});
        QVERIFY(sumidero.puerto() > 0);
        {
            TDatos datos;
            QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
            QVERIFY(datos.db().exec(QStringLiteral("UPDATE webconfig SET smtp = '127.0.0.1', port = ?, de = 'sala@x.org', "
                                                   "to1 = 'jefa@x.org', inicio = 0, fin = 1, cada = 0, frecuencia = 0"),
                                    {QString::number(sumidero.puerto())}));
        }
        arrancar();
        cerrar();
        QCOMPARE(sumidero.mensajes(1).size(), 1);
        QFile alAvisar(copia);
        QVERIFY(alAvisar.open(QIODevice::ReadOnly));
        QVERIFY(!alAvisar.readAll().contains("[FrmMain]"));
        const auto secciones = secciones_ini();
        QVERIFY(std::any_of(secciones.begin(), secciones.end(),
                            [](const auto &s) { return s.first == QLatin1String("FrmMain"); }));
    }

    void tabOverPanesShownHiddenAndFloating()
    {
        arrancar();
        QApplication::setActiveWindow(main);
        QTRY_VERIFY(main->isActiveWindow());
        auto *lista = w<TVistaContenido>("JvContenidoListView");
        const auto tab_desde_lista = [&]() -> QWidget * {
            lista->vistaActiva()->setFocus();
            (void)QTest::qWaitFor([&] { return lista->vistaActiva()->hasFocus(); });
            QTest::keyClick(lista->vistaActiva(), Qt::Key_Tab);
            return QApplication::focusWidget();
        };
        // Panes shown: the action panel.
        QCOMPARE(tab_desde_lista()->objectName(), QStringLiteral("JvAccionesPanelXPBar"));
        const auto color = [&](const char *cabecera) { return w(cabecera)->property("color_cabecera").value<QColor>(); };
        QCOMPARE(color("JvAccionesHeader"), QColor(143, 163, 231));
        QCOMPARE(color("JvContenidoHeader"), QColor(95, 95, 95));
        // Actions hidden: the print monitor.
        item("Acciones")->trigger();
        QVERIFY(dentro(tab_desde_lista(), monitor));
        // The print monitor floating and shown: still the print monitor.
        main->escritorio()->JvMonitorUnDock(QRect(300, 200, 300, 200));
        // The window manager activates a window it has just shown: the operator clicks the
        // main window again.
        const auto activar = [&] {
            main->activateWindow();
            QApplication::setActiveWindow(main);
            return QTest::qWaitFor([&] { return main->isActiveWindow(); });
        };
        QTRY_VERIFY(monitor->isVisible());
        QVERIFY(activar());
        QVERIFY(dentro(tab_desde_lista(), monitor));
        // The print monitor hidden: the conversations.
        item("MonitorDeImpresiones")->trigger();
        QVERIFY(!monitor->isVisible());
        QVERIFY(activar());
        QVERIFY(dentro(tab_desde_lista(), mensajes));
        // The conversations hidden too: the navigation tree.
        item("Mensajes")->trigger();
        QVERIFY(w("JvAccionesMensajes")->isHidden());
        QCOMPARE(tab_desde_lista()->objectName(), QStringLiteral("JvNavegacionTreeView1"));
        QCOMPARE(color("JvNavegacionHeader"), QColor(143, 163, 231));
        for (const char *n : {"JvNavegacionHeader0", "JvNavegacionHeader2", "JvNavegacionHeader3"})
            QVERIFY(w<QLabel>(n));
    }

    void gridFocusRestoresTheNodesCurrentRow()
    {
        {
            TDatos datos;
            QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
            QVERIFY(datos.db().execScript(QStringLiteral(
                "INSERT INTO puestos (npuesto, ip, grupo) VALUES (3, '127.0.0.3', 0), (4, '127.0.0.4', 0), "
                "(5, '127.0.0.5', 0);")));
        }
        arrancar();
        QApplication::setActiveWindow(main);
        QTRY_VERIFY(main->isActiveWindow());
        auto *rejilla = w<QAbstractItemView>("JvContenidoStringGrid");
        QTRY_VERIFY(!rejilla->model()->index(2, 0).data().toString().isEmpty());
        auto *lista = w<TVistaContenido>("JvContenidoListView");
        const auto entrar = [&] {
            lista->vistaActiva()->setFocus();
            (void)QTest::qWaitFor([&] { return lista->vistaActiva()->hasFocus(); });
            rejilla->setFocus();
            (void)QTest::qWaitFor([&] { return rejilla->hasFocus(); });
        };
        // No current row yet: row 1.
        rejilla->selectionModel()->clearCurrentIndex();
        entrar();
        QCOMPARE(rejilla->currentIndex().row(), 0);
        // Row 3 clicked, the current index moved elsewhere: entering brings row 3 back.
        QTest::mouseClick(rejilla->viewport(), Qt::LeftButton, {},
                          rejilla->visualRect(rejilla->model()->index(2, 0)).center());
        rejilla->selectionModel()->setCurrentIndex(rejilla->model()->index(0, 0), QItemSelectionModel::NoUpdate);
        entrar();
        QCOMPARE(rejilla->currentIndex().row(), 2);
    }
};

// On a display of 1280x1024 with openbox, or of the size MV_PANTALLA_XVFB names (the run on a
// smaller screen).
int main(int argc, char **argv)
{
    PantallaXvfb pantalla;
    PantallaXvfb::actual() = &pantalla;
    GestorVentanas gestor(pantalla.motivo().isEmpty() ? qEnvironmentVariable("DISPLAY") : QString());
    GestorVentanas::actual() = &gestor;
    QApplication app(argc, argv);
    TestEscritorioXvfb t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_escritorio_xvfb.moc"
