// The console's dialogs as an operator meets them on a screen of 1024x768 with a window manager
// (openbox): each one opened from the main window fits the screen, stands in the middle of the
// window it was opened from and shows its title and its tabs whole; the chat window opens over
// the main window; closing with customers at stations asks; a second console says where the
// first one runs. The pictures go to MV_SCREENSHOT_DIR.
// Plain literals read best in the tables below.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
#include "BuscarHijo.h"
#include "Capturas.h"
#include "ConsolaSala.h"
#include "ConsoleApplication.h"
#include "EstadoPuesto.h"
#include "GestorVentanas.h"
#include "LoginAdmin.h"
#include "MessageBox.h"
#include "LanguageFile.h"
#include "ModalAnswer.h"
#include "Paths.h"
#include "TestPaths.h"
#include "ProgramEntry.h"
#include "ProgramFolderFixture.h"
#include "ReportDesigner.h"
#include "Sala.h"
#include "UAcceso.h"
#include "UColaMensajes.h"
#include "UFrmduplicar.h"
#include "UFrmIntercPuestos.h"
#include "UFrmMen.h"
#include "UMain.h"
#include "Uclient.h"
#include "Umdatos.h"
#include "VentanaReal.h"
#include "VistaPuestos.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolBar>
#include <QToolBox>
#include <QTest>
#include <QTreeWidget>

namespace {

// The window as the screen shows it, with its title bar, and the whole screen around it.
bool fotografiar(QWidget *w, const QString &nombre)
{
    w->repaint();
    return guardar_captura(imagen_en_pantalla(w->screen(), ventana_real(w).marco), nombre) &&
           guardar_captura(imagen_en_pantalla(w->screen(), w->screen()->geometry()), nombre + "-pantalla");
}

// What is wrong with a shown window opened from propietario: empty when nothing is. Places
// are the X server's, frame included.
QString defectos(QWidget *d, const QWidget *propietario)
{
    if (!QTest::qWaitForWindowExposed(d))
        return "never shown";
    // Once the window manager has framed and placed it.
    const auto desvio_centro = [d, propietario] {
        return ventana_real(d).marco.center() - ventana_real(propietario).marco.center();
    };
    (void)QTest::qWaitFor([&] { return ventana_real(d).enmarcada && desvio_centro().manhattanLength() <= 16; }, 10000);
    QStringList l;
    const VentanaReal real = ventana_real(d);
    if (!real.enmarcada)
        l << "never framed by the window manager";
    const QRect marco = real.marco;
    const QRect libre = d->screen()->availableGeometry();
    if (!libre.contains(marco))
        l << QString("at %1,%2 %3x%4, not inside the screen's %5x%6")
                 .arg(marco.x()).arg(marco.y()).arg(marco.width()).arg(marco.height())
                 .arg(libre.width()).arg(libre.height());
    const QPoint desvio = desvio_centro();
    if (desvio.manhattanLength() > 16)
        l << QString("%1,%2 off the middle of %3").arg(desvio.x()).arg(desvio.y()).arg(propietario->window()->objectName());
    // The title bar's caption, bold, beside the window's icon and three buttons.
    QFont negrita = QApplication::font(d);
    negrita.setBold(true);
    const int titulo = QFontMetrics(negrita).horizontalAdvance(d->windowTitle());
    if (titulo + 100 > d->width())
        l << QString("the title \"%1\" (%2 px) cut in %3 px").arg(d->windowTitle()).arg(titulo).arg(d->width());
    for (QTabBar *barra : d->findChildren<QTabBar *>()) {
        if (!barra->isVisible())
            continue;
        for (int i = 0; i < barra->count(); ++i) {
            const QString texto = barra->tabText(i).remove('&');
            const QRect r = barra->tabRect(i);
            if (r.width() < barra->fontMetrics().horizontalAdvance(texto) + 4 || r.right() >= barra->width())
                l << QString("the tab \"%1\" cut").arg(texto);
        }
    }
    return l.join("; ");
}

} // namespace

class TestDialogosXvfb : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFolderFixture> folder;
    std::unique_ptr<ProgramEntry> entry;
    QPointer<TFrmMain> main;

    TVistaPuestos *rejilla() const { return buscar_hijo<TVistaPuestos>(main, "JvContenidoStringGrid"); }
    void clicFila(int fila)
    {
        const QRect r = rejilla()->visualRect(rejilla()->model()->index(fila - 1, 0));
        QTest::mouseClick(rejilla()->viewport(), Qt::LeftButton, {}, r.center());
    }
    void pagina(int pagina, int nodo)
    {
        main->findChild<QToolBox *>(QStringLiteral("JvNavegacion"))->setCurrentIndex(pagina);
        auto *arbol = main->findChild<QTreeWidget *>(QString("JvNavegacionTreeView%1").arg(pagina));
        arbol->setCurrentItem(arbol->topLevelItem(nodo));
    }

private slots:
    void initTestCase()
    {
        MV_REQUIERE_GESTOR_VENTANAS();
        qputenv("MENHIRVISTA_PORT", "0");
        folder = std::make_unique<ProgramFolderFixture>();
        folder->makeDatabase();
        {
            TDatos datos;
            QCOMPARE(datos.conectar("Orvel.mdb", QString()), Database::OpenResult::Ok);
            QVERIFY(datos.db().execScript(
                "INSERT INTO Grupos (ID, Nombre) VALUES (1, 'Sala A');"
                "INSERT INTO puestos (npuesto, ip, grupo) VALUES (1, '127.0.0.1', 1), (2, '127.0.0.2', 1), "
                "(3, '127.0.0.3', 1);"
                "INSERT INTO cuentas (Login, Nombre, Tipo) VALUES ('ana', 'Ana', '2');"));
        }
        // The text cursor steady, so that the pictures show it.
        QApplication::setCursorFlashTime(0);
        entry = std::make_unique<ProgramEntry>();
        QVERIFY(entry->start());
        main = entry->main();
        QSignalSpy cargado(main.data(), &TFrmMain::cargaTerminada);
        // The login window in the middle of the screen with the keys in the password box; the
        // replica wizard of its tools in the middle of it.
        QStringList fallos;
        answerNextModal<TFrmAcceso>([&](TFrmAcceso *acceso) {
            QTRY_COMPARE_WITH_TIMEOUT(acceso->panelVisible(), acceso->Panel2, 60000);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(acceso->Editpass));
            QCOMPARE(acceso->OPListView->currentItem()->text(), "ADMIN");
            (void)QTest::qWaitFor([acceso] { return ventana_real(acceso).enmarcada; }, 10000);
            const QPoint desvio = ventana_real(acceso).marco.center() - acceso->screen()->availableGeometry().center();
            if (desvio.manhattanLength() > 16)
                fallos << QString("the login window is %1,%2 off the middle of the screen").arg(desvio.x()).arg(desvio.y());
            QTest::keyClicks(QApplication::focusWidget(), "admin");
            QCOMPARE(acceso->Editpass->text(), "admin");
            QVERIFY(fotografiar(acceso, "login-contrasena"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(acceso->panelVisible(), acceso->Panel1);
            answerNextModal<TFrmduplicar>([&](TFrmduplicar *w) {
                const QString defecto = defectos(w, acceso);
                if (!defecto.isEmpty())
                    fallos << "the replica wizard: " + defecto;
                QVERIFY(fotografiar(w, "mv-dialogo-replica"));
                w->reject();
            });
            acceso->menu->findChild<QAction *>("Replica")->trigger();
            acceso->Btnsig->click();
        });
        QVERIFY(cargado.wait(60000));
        QVERIFY2(fallos.isEmpty(), qPrintable(fallos.join('\n')));
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QTRY_COMPARE_WITH_TIMEOUT(ventana_real(main).marco, main->screen()->availableGeometry(), 20000);
        if (qEnvironmentVariableIsEmpty("MV_PANTALLA_XVFB"))
            QCOMPARE(main->screen()->size(), QSize(1024, 768));
        // Station 1 in use, so that the swap has a busy target before the free ones.
        auto bloqueo = main->consola()->sala().lista_puestos.bloquear();
        main->consola()->sala().lista_puestos.buscar(1)->estado_puesto = OCUPADO;
    }

    void cleanupTestCase()
    {
        MessageBox::setAnswerer([](const MessageBox::Shown &) { return QMessageBox::Yes; });
        if (main)
            main->close();
        entry.reset();
        MessageBox::setAnswerer({});
    }

    // Each dialog opened the way an operator opens it, checked, pictured and cancelled.
    void everyDialogFitsAndIsCentred()
    {
        const struct {
            const char *nombre;
            std::function<void()> preparar;
            const char *accion;
        } dialogos[] = {
            {"acerca-de", [] {}, "AcercaDeClick"},
            {"intercambio", [this] { pagina(1, 0); clicFila(2); }, "IntercambiarPuestosClick"},
            {"volumen", [this] { pagina(1, 0); clicFila(2); }, "VolumenAudioClick"},
            {"abrir-puesto", [this] { pagina(1, 0); clicFila(2); }, "AbrirPuestoClick"},
            {"encender-equipos", [this] { pagina(1, 0); }, "EncenderEquiposClick"},
            {"nuevo-puesto", [this] { pagina(0, 0); }, "nuevo_puesto"},
            {"nuevo-grupo", [this] { pagina(0, 0); }, "nuevo_grupo"},
            {"opciones", [this] { pagina(2, 0); }, "mostrar_opciones"},
            {"nuevo-operador", [this] { pagina(2, 1); }, "nuevo_operador"},
            {"nueva-cuenta", [this] { pagina(2, 2); }, "nueva_cuenta"},
            {"buscar-cuenta", [this] { pagina(2, 2); }, "buscar_cuenta"},
            {"credito-tiempo", [this] { pagina(2, 2); }, "modificar_credito_tiempo"},
            {"credito-copias", [this] { pagina(2, 2); }, "modificar_credito_copias"},
            {"etiquetas", [this] { pagina(2, 2); }, "imprimir_etiquetas"},
            {"informes", [this] { pagina(3, 0); }, "mostrar_listados"},
        };
        QStringList fallos;
        for (const auto &d : dialogos) {
            d.preparar();
            QString visto = "nothing";
            answerNextModal<QDialog>([&](QDialog *dialogo) {
                visto = dialogo->objectName();
                const QString defecto = defectos(dialogo, main);
                if (!defecto.isEmpty())
                    fallos << QString("%1 (%2): %3").arg(d.nombre, visto, defecto);
                if (d.accion == QLatin1String("IntercambiarPuestosClick"))
                    QCOMPARE(static_cast<TFrmIntercPuestos *>(dialogo)->destino(), 3);
                // The station editor's fields of two and three characters are as wide as those.
                if (d.accion == QLatin1String("nuevo_puesto") && dialogo->width() > 600)
                    fallos << QString("the station editor is %1 px wide").arg(dialogo->width());
                QVERIFY(fotografiar(dialogo, QString("mv-dialogo-%1").arg(d.nombre)));
                dialogo->reject();
            });
            QVERIFY2(main->registro_acciones().registrada(QLatin1String(d.accion)), d.accion);
            main->registro_acciones().ejecutar(QLatin1String(d.accion));
            QVERIFY2(visto != "nothing", d.nombre);
        }
        QVERIFY2(fallos.isEmpty(), qPrintable(fallos.join('\n')));
    }

    // The editors the settings open: each over the settings dialog.
    void dialogsOfTheSettingsFitAndAreCentred()
    {
        pagina(2, 0);
        QStringList fallos;
        QStringList vistos;
        answerNextModal<QDialog>([&](QDialog *opciones) {
            QVERIFY(QTest::qWaitForWindowExposed(opciones));
            (void)QTest::qWaitFor([opciones] { return ventana_real(opciones).enmarcada; }, 20000);
            for (const char *boton : {"AddPrinter", "Btn4_1", "Btn6_1", "Btn3_1"}) {
                answerNextModal<QDialog>([&, boton](QDialog *dialogo) {
                    vistos << dialogo->objectName();
                    const QString defecto = defectos(dialogo, opciones);
                    if (!defecto.isEmpty())
                        fallos << QString("%1 (%2): %3").arg(boton, dialogo->objectName(), defecto);
                    QVERIFY(fotografiar(dialogo, QString("mv-dialogo-%1").arg(dialogo->objectName())));
                    dialogo->reject();
                });
                buscar_hijo<QPushButton>(opciones, boton)->click();
            }
            opciones->reject();
        });
        main->registro_acciones().ejecutar("mostrar_opciones");
        QCOMPARE(vistos.size(), 4);
        QVERIFY2(fallos.isEmpty(), qPrintable(fallos.join('\n')));
    }

    // A chat window opens over the main window, not in a corner of the screen.
    void chatWindowOpensOverTheMainWindow()
    {
        pagina(1, 0);
        clicFila(3);
        main->registro_acciones().ejecutar("IniciarConversacionClick");
        TFrmMen *chat = main->frm_cola()->ventana(3);
        QVERIFY(chat);
        const QString defecto = defectos(chat, main);
        QVERIFY2(defecto.isEmpty(), qPrintable(defecto));
        QVERIFY(fotografiar(chat, "mv-dialogo-conversacion"));
        chat->close();
    }

    // An open chat window stays above the console, but a modal box comes above it: the box that
    // takes the keys is never hidden behind the chat.
    void aModalBoxComesAboveTheChat()
    {
        pagina(1, 0);
        clicFila(3);
        main->registro_acciones().ejecutar("IniciarConversacionClick");
        TFrmMen *chat = main->frm_cola()->ventana(3);
        QVERIFY(chat);
        QVERIFY(QTest::qWaitForWindowExposed(chat));
        (void)QTest::qWaitFor([chat] { return ventana_real(chat).enmarcada; }, 10000);
        clicFila(1);
        bool visto = false;
        answerNextModal<QDialog>([&](QDialog *caja) {
            visto = true;
            QVERIFY(QTest::qWaitForWindowExposed(caja));
            (void)QTest::qWaitFor([caja] { return ventana_real(caja).enmarcada; }, 10000);
            const QRect interior = ventana_real(caja).interior;
            const QRect comun = interior.intersected(ventana_real(chat).marco);
            QVERIFY2(!comun.isEmpty(), "the box and the chat do not overlap: the check shows nothing");
            // Where both are, the screen shows the box (but for a stray pixel of the display).
            const auto caja_encima = [&] {
                caja->repaint();
                const QImage pantalla = imagen_en_pantalla(caja->screen(), comun).convertToFormat(QImage::Format_RGB888);
                const QImage propia = caja->grab(QRect(comun.topLeft() - interior.topLeft(), comun.size()))
                                          .toImage()
                                          .convertToFormat(QImage::Format_RGB888);
                if (pantalla.size() != propia.size())
                    return false;
                qint64 distintos = 0;
                for (int y = 0; y < pantalla.height(); ++y) {
                    for (int x = 0; x < pantalla.width(); ++x)
                        distintos += pantalla.pixel(x, y) != propia.pixel(x, y) ? 1 : 0;
                }
                return distintos * 100 < qint64(pantalla.width()) * pantalla.height();
            };
            QTRY_VERIFY(caja_encima());
            QVERIFY(fotografiar(caja, "mv-modal-sobre-chat"));
            caja->reject();
        });
        main->registro_acciones().ejecutar("DetenerContadorClick");
        QVERIFY(visto);
        // The box closed, the chat is back on top where it was.
        QTRY_VERIFY(chat->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(chat->isVisible());
        chat->close();
    }

    // The label designer speaks Spanish: its palette, its bands and its properties.
    void theLabelDesignerInSpanish()
    {
        QDir().mkpath(Paths::reportsFolder());
        QFile::copy(QStringLiteral(MV_RESOURCES_DIR "/reports/labels.rtm"), Paths::resolveIn(Paths::reportsFolder(), "labels.rtm"));
        pagina(2, 2);
        QStringList paleta;
        bool visto = false;
        answerNextModal<QDialog>([&](QDialog *etiquetas) {
            answerNextModal<ReportDesigner>([&](ReportDesigner *d) {
                visto = true;
                for (const QAction *a : d->findChild<QToolBar *>("Palette")->actions())
                    paleta << a->text();
                (void)QTest::qWaitFor([d] { return ventana_real(d).enmarcada; }, 10000);
                QVERIFY(fotografiar(d, "disenador-etiquetas"));
                d->reject();
            });
            QTest::mouseClick(buscar_hijo<QPushButton>(etiquetas, "BtnDisenar"), Qt::LeftButton);
            etiquetas->reject();
        });
        main->registro_acciones().ejecutar("imprimir_etiquetas");
        QVERIFY(visto);
        QCOMPARE(paleta, (QStringList{"Seleccionar", "Etiqueta", "Imagen", "Forma", "Línea"}));
    }

    // Qt's own dialogs speak the console's language: the chat's font chooser, in Spanish and,
    // after a change of language, in English.
    void qtsOwnDialogsFollowTheLanguage()
    {
        pagina(1, 0);
        clicFila(3);
        main->registro_acciones().ejecutar("IniciarConversacionClick");
        TFrmMen *chat = main->frm_cola()->ventana(3);
        QVERIFY(chat);
        const struct {
            int idioma;
            const char *cancelar;
        } casos[] = {{1, "Cancelar"}, {2, "Cancel"}, {1, "Cancelar"}};
        for (const auto &c : casos) {
            ActiveLanguage::instance().set(c.idioma);
            QString visto;
            answerNextModal<QFontDialog>([&visto](QFontDialog *d) {
                const auto *botones = d->findChild<QDialogButtonBox *>();
                visto = botones ? botones->button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')) : QString();
                d->reject();
            });
            QTest::mouseClick(chat->BtnFont, Qt::LeftButton);
            QCOMPARE(visto, c.cancelar);
        }
        chat->close();
    }

    // With a customer at a station the console asks before it closes, naming how many stations
    // are in use, whether the operator clicks Archivo -> Salir or closes the window through the
    // window manager (its close button, Alt+F4); "No", the default, keeps it open.
    void closingWithAStationInUseAsks()
    {
        MessageBox::setAnswerer({});
        QStringList textos;
        const auto contestar_no = [&](const QString &foto) {
            answerNextModal<QMessageBox>([&, foto](QMessageBox *caja) {
                textos << caja->text();
                const QString defecto = defectos(caja, main);
                QVERIFY2(defecto.isEmpty(), qPrintable(defecto));
                QCOMPARE(caja->windowTitle(), "Atención");
                QCOMPARE(caja->button(QMessageBox::No)->text(), "&No");
                QCOMPARE(caja->button(QMessageBox::Yes)->text(), "&Sí");
                QCOMPARE(caja->defaultButton(), caja->button(QMessageBox::No));
                QVERIFY(fotografiar(caja, foto));
                QTest::keyClick(caja, Qt::Key_Return);
            });
        };
        // The menu opened and its item clicked with the mouse.
        QApplication::setActiveWindow(main);
        auto *archivo = main->menuBar()->findChild<QMenu *>("Archivo");
        QTest::mouseClick(main->menuBar(), Qt::LeftButton, {},
                          main->menuBar()->actionGeometry(archivo->menuAction()).center());
        QTRY_VERIFY(archivo->isVisible());
        QAction *salir = archivo->findChild<QAction *>("Salir");
        contestar_no("mv-cerrar-con-puestos");
        QTest::mouseClick(archivo, Qt::LeftButton, {}, archivo->actionGeometry(salir).center());
        QTRY_COMPARE(textos.size(), 1);
        QCOMPARE(textos.last(), "Hay 1 puesto en uso. ¿Cerrar Menhirvista de todos modos?");
        QVERIFY(main && main->isVisible());
        // Two stations in use, and the window manager's close.
        {
            auto bloqueo = main->consola()->sala().lista_puestos.bloquear();
            main->consola()->sala().lista_puestos.buscar(2)->estado_puesto = OCUPADO;
        }
        contestar_no("mv-cerrar-con-puestos-gestor");
        pedir_cierre(main);
        QTRY_COMPARE(textos.size(), 2);
        QCOMPARE(textos.last(), "Hay 2 puestos en uso. ¿Cerrar Menhirvista de todos modos?");
        QVERIFY(main && main->isVisible());
        {
            auto bloqueo = main->consola()->sala().lista_puestos.bloquear();
            main->consola()->sala().lista_puestos.buscar(2)->estado_puesto = LIBRE;
        }
    }

    // A second console in the same folder: the box says where the first one runs.
    void aSecondConsoleSaysWhereTheFirstRuns()
    {
        MessageBox::setAnswerer({});
        QString texto;
        answerNextModal<QMessageBox>([&](QMessageBox *caja) {
            texto = caja->text();
            QVERIFY(QTest::qWaitForWindowExposed(caja));
            (void)QTest::qWaitFor([caja] { return ventana_real(caja).enmarcada; }, 10000);
            QVERIFY(caja->screen()->availableGeometry().contains(ventana_real(caja).marco));
            QVERIFY(fotografiar(caja, "mv-consola-ya-abierta"));
            caja->button(QMessageBox::Ok)->click();
        });
        ProgramEntry segunda;
        QVERIFY(!segunda.start());
        QVERIFY2(texto.startsWith("Menhirvista ya está abierto en ") && texto.contains(qgetenv("DISPLAY")),
                 qPrintable(texto));
    }
};

int main(int argc, char **argv)
{
    PantallaXvfb pantalla(QStringLiteral("1024x768x24"));
    PantallaXvfb::actual() = &pantalla;
    GestorVentanas gestor(pantalla.motivo().isEmpty() ? qEnvironmentVariable("DISPLAY") : QString());
    GestorVentanas::actual() = &gestor;
    // The console's own application, which fits every dialog it shows.
    ConsoleApplication app(argc, argv);
    TestDialogosXvfb t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_dialogos_xvfb.moc"
