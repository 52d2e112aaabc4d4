// The settings as an operator reaches them in the running console on a real X display: every
// entry of the parameters view opens the page its caption names under that page's right; a new
// ping period reaches the running station links at once; a language change keeps the view's
// action and turns the grid's headings (and the notice's) too; a notice that fails is told in
// the status bar.
#include "BoxRecorder.h"
#include "BuscarHijo.h"
#include "Capturas.h"
#include "ConsolaSala.h"
#include "LoginAdmin.h"
#include "MessageBox.h"
#include "ModeloPuestos.h"
#include "PanelAcciones.h"
#include "PanelEstado.h"
#include "GestorVentanas.h"
#include "PantallaXvfb.h"
#include "ProgramEntry.h"
#include "ProgramFolderFixture.h"
#include "RejillaSupervision.h"
#include "ServidorPuestos.h"
#include "SumideroSmtp.h"
#include "TestPaths.h"
#include "UMain.h"
#include "Uclient.h"
#include "Ufrmopciones.h"
#include "Umdatos.h"
#include "VistaContenido.h"
#include "VistaSupervision.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The entries of the parameters view: the key of the caption, the page it names and its right.
struct Entrada {
    // pagina indexes both the caption key "parametros<pagina>" and kDerechos; objeto is the
    // objectName of the page widget; derecho is the operators column that grants it.
    int pagina;
    const char *objeto;
    const char *derecho;
};
// Nine entries for pages 0 to 8; page 8 lives on the mail stack, which is why entradas_data
// prefixes its name with "correo:".
const Entrada kEntradas[] = {
    {0, "TGenerales", "CONFOP"},      {1, "TCuentas", "CONFCUE"},         {2, "TEsquemas", "CONFESQ"},
    {3, "TControlhorario", "CONFCON"}, {4, "TBonosTiempo", "CONFBON"},     {5, "TBonosCopias", "CONFBONCOPIAS"},
    {6, "TTickets", "CONFTIC"},        {7, "TMonitorImp", "CONFPRINTER"}, {8, "TlogsProgramados", "CONFLOGS"},
};
// The same nine rights indexed by page, used to grant or revoke them all at once and to pick
// another page's right with (pagina + 1) % 9.
const char *const kDerechos[] = {"CONFOP", "CONFCUE", "CONFESQ", "CONFCON", "CONFBON",
                                 "CONFBONCOPIAS", "CONFTIC", "CONFPRINTER", "CONFLOGS"};

// Decoded quoted-printable body of a raw message.
QString cuerpo(const QString &mensaje)
{
    // The headers end at the first blank line, and the +4 skips the four CRLF characters.
    const QByteArray qp = mensaje.mid(mensaje.indexOf(QStringLiteral("\r\n\r\n")) + 4).toUtf8();
    QByteArray res;
    for (qsizetype i = 0; i < qp.size(); ++i) {
        // An "=" followed by CRLF is a soft line break: both characters are skipped and nothing is
        // added.
        if (qp.at(i) == '=' && qp.mid(i + 1, 2) == "\r\n") {
            i += 2;
        } else if (qp.at(i) == '=') {
            // Otherwise "=XY" is one hex byte; e.g. "=C3=AD" adds bytes 0xC3 and 0xAD, which
            // fromUtf8 later turns into "í".
            res += char(qp.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            res += qp.at(i);
        }
    }
    // Bytes are decoded only after all escapes are collected, so a character spread over several
    // escapes comes out whole.
    return QString::fromUtf8(res);
}

} // namespace

// Drives one console window shared by all test functions; cleanup puts Spanish and the ADMIN row
// with all nine rights back after each one.
class TestAjustesConsola : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFolderFixture> folder;
    std::unique_ptr<ProgramEntry> entry;
    // A second connection to the same database, used to change tables behind the running console.
    std::unique_ptr<TDatos> datos;
    // A QPointer, so cleanupTestCase can tell whether the window is already gone.
    QPointer<TFrmMain> main;

    // Looked up by object name under main at every call.
    TVistaContenido *lista() const { return buscar_hijo<TVistaContenido>(main, "JvContenidoListView"); }
    TPanelAcciones *acciones() const { return buscar_hijo<TPanelAcciones>(main, "JvAcciones"); }
    QString texto(const QString &clave) const { return main->traductor().text(clave); }
    // Returns the exec result so callers can QVERIFY it; cleanup ignores it.
    bool sql(const QString &texto, const QVariantList &valores = {}) { return datos->db().exec(texto, valores); }

    // Administración, its node "Parametros", as from the menu and the mouse.
    void ir_a_parametros()
    {
        // Triggers the menu action, then clicks the centre of the first top-level node as the
        // mouse would; QTRY waits until the content view reaches parameters mode.
        main->menuBar()->findChild<QAction *>(QStringLiteral("Administracion"))->trigger();
        auto *arbol = main->findChild<QTreeWidget *>(QStringLiteral("JvNavegacionTreeView2"));
        QTreeWidgetItem *nodo = arbol->topLevelItem(0);
        QTest::mouseClick(arbol->viewport(), Qt::LeftButton, {}, arbol->visualItemRect(nodo).center());
        QTRY_COMPARE(lista()->modo(), ModoContenido::Parametros);
    }

    // Double-clicks the item of the parameters view that reads caption. The settings dialog
    // that opens is handed to en_la_ventana (and closed after it when still open); false when
    // none opened.
    bool abrir_entrada(const QString &caption, const std::function<void(Tfrmopciones *)> &en_la_ventana = {})
    {
        int posicion = -1;
        // If several items read the same caption, the last one wins.
        for (int i = 0; i < lista()->count(); ++i) {
            if (lista()->texto(i) == caption)
                posicion = i;
        }
        if (posicion < 0) {
            qWarning("no entry reads %s", qPrintable(caption));
            return false;
        }
        auto *vista = qobject_cast<QAbstractItemView *>(lista()->vistaActiva());
        const QPoint punto = vista->visualRect(vista->model()->index(posicion, 0)).center();
        bool abierta = false;
        // Polls every 5 ms for an active modal Tfrmopciones. The timer is stopped as soon as one
        // is found, so it is handed over once. The work is queued so it runs from the event loop
        // rather than inside the timer slot.
        QTimer vigia;
        vigia.setInterval(5);
        connect(&vigia, &QTimer::timeout, this, [&] {
            auto *d = qobject_cast<Tfrmopciones *>(QApplication::activeModalWidget());
            if (!d)
                return;
            vigia.stop();
            QMetaObject::invokeMethod(d, [&, d] {
                abierta = true;
                if (en_la_ventana)
                    en_la_ventana(d);
                // The callback may already have closed the dialog, e.g. through Cancel; reject
                // only while it is still visible.
                if (d->isVisible())
                    d->reject();
            }, Qt::QueuedConnection);
        });
        vigia.start();
        // A single click selects the item first, then the double-click opens it.
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, punto);
        QTest::mouseDClick(vista->viewport(), Qt::LeftButton, {}, punto);
        vigia.stop();
        // Stays false when no settings dialog appeared, e.g. when a refusal box was shown instead.
        return abierta;
    }

    static QPushButton *boton(QWidget *d, const char *nombre)
    {
        return d->findChild<QPushButton *>(QLatin1String(nombre));
    }

    static QString pagina_mostrada(Tfrmopciones *d)
    {
        // A visible Pages1 means an ordinary page; otherwise the mail stack Pages2 shows, and the
        // name gets the same "correo:" prefix that entradas_data builds.
        return d->Pages1->isVisible() ? d->Pages1->currentWidget()->objectName()
                                      : QStringLiteral("correo:") + d->Pages2->currentWidget()->objectName();
    }

    void idioma(int i)
    {
        // Switches only when the language differs, so cleanup after a Spanish test changes
        // nothing; 1 is Spanish and 2 English.
        if (ActiveLanguage::instance().value() != i)
            main->cambiar_idioma(i);
    }

private slots:
    void initTestCase()
    {
        MV_REQUIERE_PANTALLA();
        qputenv("MENHIRVISTA_PORT", "0");
        // Registered so Qt can carry this pointer type in queued signals.
        qRegisterMetaType<TTareaCliente *>();
        folder = std::make_unique<ProgramFolderFixture>();
        folder->makeDatabase();
        // The pictures of the views, as in the program folder.
        QVERIFY(QFile::copy(QStringLiteral(MV_PROGRAM_DIR "/libcore.so"), folder->path() + QStringLiteral("/libcore.so")));
        datos = std::make_unique<TDatos>();
        QCOMPARE(datos->conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        // ping 1 gives the 1000 ms period the ping test starts from; the stored value is in
        // seconds, so 15 becomes 15000 ms.
        QVERIFY(sql(QStringLiteral("UPDATE opciones SET ping = 1")));
        QVERIFY(sql(QStringLiteral("INSERT INTO puestos (npuesto, ip) VALUES (3, '127.0.0.3')")));
        entry = std::make_unique<ProgramEntry>();
        // The console is loaded only after the database is prepared, so it starts with ping 1 and
        // the station row.
        main = cargar_consola(*entry);
        QVERIFY(main);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
    }

    void cleanupTestCase()
    {
        // Torn down in reverse order of creation: window, entry, database, folder.
        if (main)
            main->close();
        entry.reset();
        datos.reset();
        folder.reset();
    }

    void cleanup()
    {
        // Undoes the "sin operador" rename and grants ADMIN all nine rights, whatever the previous
        // row left.
        idioma(1);
        sql(QStringLiteral("UPDATE operadores SET NOMBRE = 'ADMIN' WHERE NOMBRE = 'OTRO'"));
        QStringList todos;
        for (const char *d : kDerechos)
            todos << QLatin1String(d) + QStringLiteral(" = 1");
        sql(QStringLiteral("UPDATE operadores SET %1 WHERE NOMBRE = 'ADMIN'").arg(todos.join(QStringLiteral(", "))));
    }

    void entradas_data()
    {
        QTest::addColumn<int>("idioma");
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QString>("objeto");
        QTest::addColumn<QString>("derecho");   // the one right the operator holds; empty: no row
        QTest::addColumn<bool>("abre");
        // 2 languages × 9 entries × 3 rows gives 54 rows.
        for (int idioma : {1, 2}) {
            for (const Entrada &e : kEntradas) {
                const QString propio = QLatin1String(e.derecho);
                // The next page's right, wrapping around: page 8 takes CONFOP.
                const QString otro = QLatin1String(kDerechos[(e.pagina + 1) % 9]);
                const QString objeto = (e.pagina == 8 ? QStringLiteral("correo:") : QString()) + QLatin1String(e.objeto);
                QTest::addRow("%d parametros%d con su derecho", idioma, e.pagina)
                    << idioma << e.pagina << objeto << propio << true;
                QTest::addRow("%d parametros%d con otro derecho", idioma, e.pagina)
                    << idioma << e.pagina << objeto << otro << false;
                QTest::addRow("%d parametros%d sin operador", idioma, e.pagina)
                    << idioma << e.pagina << objeto << QString() << false;
            }
        }
    }

    // The entry an operator reads opens that page under that page's right, in both languages:
    // the page titled with the entry, or one refusal box; no operator row: nothing at all.
    void entradas()
    {
        QFETCH(int, idioma);
        QFETCH(int, pagina);
        QFETCH(QString, objeto);
        QFETCH(QString, derecho);
        QFETCH(bool, abre);
        this->idioma(idioma);
        QStringList ninguno;
        for (const char *d : kDerechos)
            ninguno << QLatin1String(d) + QStringLiteral(" = 0");
        // Every right is revoked first, so only the row's own right holds.
        QVERIFY(sql(QStringLiteral("UPDATE operadores SET %1 WHERE NOMBRE = 'ADMIN'").arg(ninguno.join(QStringLiteral(", ")))));
        // With no right named, ADMIN is renamed OTRO and holds this page's right, so no ADMIN row
        // remains; nothing may open and no box may show.
        if (derecho.isEmpty())
            QVERIFY(sql(QStringLiteral("UPDATE operadores SET NOMBRE = 'OTRO', %1 = 1 WHERE NOMBRE = 'ADMIN'")
                            .arg(QLatin1String(kDerechos[pagina]))));
        else
            QVERIFY(sql(QStringLiteral("UPDATE operadores SET %1 = 1 WHERE NOMBRE = 'ADMIN'").arg(derecho)));
        ir_a_parametros();
        // The caption in the active language as the operator reads it; the opened dialog's title
        // must equal it.
        const QString caption = texto(QStringLiteral("parametros%1").arg(pagina));
        // Collects the message boxes shown while it lives; they are checked after the
        // double-click.
        BoxRecorder cajas;
        QString vista, titulo;
        const bool abierta = abrir_entrada(caption, [&](Tfrmopciones *d) {
            vista = pagina_mostrada(d);
            titulo = d->windowTitle();
            QTest::mouseClick(boton(d, "btnCancelar"), Qt::LeftButton);
        });
        QCOMPARE(abierta, abre);
        if (abre) {
            QVERIFY(cajas.boxes.isEmpty());
            QCOMPARE(vista, objeto);
            QCOMPARE(titulo, caption);
        } else if (derecho.isEmpty()) {
            QVERIFY(cajas.boxes.isEmpty());
        } else {
            const LanguageFile &t = main->opciones()->traductor();
            QCOMPARE(cajas.boxes.size(), 1);
            QCOMPARE(cajas.boxes[0].caption, t.text(QStringLiteral("Atencion")));
            // Operator name, two carriage returns, then the NoPermiso text from the options'
            // translator.
            QCOMPARE(cajas.boxes[0].text, QStringLiteral("ADMIN:\r\r") + t.text(QStringLiteral("NoPermiso")));
            QCOMPARE(cajas.boxes[0].icon, MessageBox::Icon::Warning);
        }
    }

    // Apply on the general page gives the running station links the new period at once.
    void ping_llega_a_los_enlaces()
    {
        // The running link starts at 1000 ms because the database holds ping = 1.
        TEnlacePuestos &enlace = main->consola()->servidor().enlace();
        QCOMPARE(enlace.intervalo(), 1000);
        ir_a_parametros();
        // Types into the focused combo so keyboard search selects the matching item; returns
        // whether it landed on that text.
        auto elegir = [](QComboBox *c, const QString &texto) {
            c->setFocus();
            QTest::keyClicks(c, texto);
            return c->currentText() == texto;
        };
        QVERIFY(abrir_entrada(texto(QStringLiteral("parametros0")), [&](Tfrmopciones *d) {
            QVERIFY(elegir(d->DBComboBox1, QStringLiteral("15")));
            QTest::mouseClick(boton(d, "Btnaplicar"), Qt::LeftButton);
            // Apply already hands the period over while the dialog stays open: 15 × 1000 = 15000
            // ms, to the link and to intervalo_ping.
            QCOMPARE(enlace.intervalo(), 15000);
            QCOMPARE(intervalo_ping, 15000);
            guardar_captura(imagen_en_pantalla(d), QStringLiteral("ajustes-generales"));
            QTest::mouseClick(boton(d, "btnCancelar"), Qt::LeftButton);
        }));
        // The stored value stays 15; the Cancel after Apply does not undo it.
        QCOMPARE(datos->db().scalar(QStringLiteral("SELECT ping FROM opciones")).toInt(), 15);
        // The tick hands the same period over again.
        main->consola()->servidor().publicar_todos();
        QCOMPARE(enlace.intervalo(), 15000);
        QVERIFY(abrir_entrada(texto(QStringLiteral("parametros0")), [&](Tfrmopciones *d) {
            d->DBComboBox1->setFocus();
            // Home selects the first entry, "1"; OK then brings the link back to 1000 ms for the
            // tests that follow.
            QTest::keyClick(d->DBComboBox1, Qt::Key_Home);
            QCOMPARE(d->DBComboBox1->currentText(), QStringLiteral("1"));
            QTest::mouseClick(boton(d, "btnOK"), Qt::LeftButton);
        }));
        QCOMPARE(enlace.intervalo(), 1000);
    }

    // English chosen on the general page: the view's action is there at once, on the entry the
    // dialog came from; the grid's headings, and the periodic notice's, are English.
    void idioma_desde_la_pagina_general()
    {
        // Without an SMTP sink the test is skipped, unless one is required, in which case it
        // fails.
        if (!SumideroSmtp::disponible()) {
            if (SumideroSmtp::exigido())
                QFAIL(SumideroSmtp::falta());
            QSKIP(SumideroSmtp::falta());
        }
        ir_a_parametros();
        QVERIFY(abrir_entrada(texto(QStringLiteral("parametros0")), [&](Tfrmopciones *d) {
            d->siLangCombo->setFocus();
            // Down moves from index 0 to 1; the language value becomes 2, English.
            QTest::keyClick(d->siLangCombo, Qt::Key_Down);
            QCOMPARE(d->siLangCombo->currentIndex(), 1);
            QTest::mouseClick(boton(d, "btnOK"), Qt::LeftButton);
        }));
        QCOMPARE(ActiveLanguage::instance().value(), 2);
        // The view stays in parameters mode with abrir visible, and the selection stays on entry
        // 0, which now reads "General".
        QCOMPARE(lista()->modo(), ModoContenido::Parametros);
        QVERIFY(acciones()->itemVisible(0, QStringLiteral("abrir")));
        QCOMPARE(acciones()->item(0, QStringLiteral("abrir"))->text(), texto(QStringLiteral("abrir")));
        QCOMPARE(lista()->seleccionado(), 0);
        QCOMPARE(lista()->texto(0), QStringLiteral("General"));

        const QAbstractItemModel *rejilla = main->findChild<TVistaSupervision *>()->rejilla().modelo();
        QStringList cabeceras;
        for (int i = 0; i < 5; ++i)
            cabeceras << rejilla->headerData(i, Qt::Horizontal).toString();
        QCOMPARE(cabeceras, (QStringList{QStringLiteral("Station"), QStringLiteral("Online"), QStringLiteral("State"),
                                         QStringLiteral("User"), QStringLiteral("Time")}));
        SumideroSmtp sumidero;
        QVERIFY(sumidero.puerto() > 0);
        // The sink's port is passed as a bound value; cada = 1 and estado = 1 switch the periodic
        // notice on.
        QVERIFY(sql(QStringLiteral("UPDATE webconfig SET smtp = '127.0.0.1', port = ?, de = 'Sala', to1 = 'a@x.org', "
                                   "to2 = ' ', cada = 1, estado = 1"),
                    {QString::number(sumidero.puerto())}));
        // Calling the timer slot directly sends one notice at once instead of waiting for the
        // period.
        main->opciones()->avisos().TimerMailTimer();
        const QList<QJsonObject> m = sumidero.mensajes(1);
        QCOMPARE(m.size(), 1);
        // The data field holds the raw message, whose body is quoted-printable, so it is decoded
        // before the headings are searched.
        const QString html = cuerpo(m[0][QStringLiteral("data")].toString());
        for (const QString &c : cabeceras)
            QVERIFY2(html.contains(QStringLiteral("<B><FONT face=verdana size=-10>\r\n") + c + QStringLiteral("\r\n")),
                     qPrintable(html));
        QVERIFY(!html.contains(QStringLiteral("En línea")));

        // Back to Spanish the same way.
        QVERIFY(abrir_entrada(texto(QStringLiteral("parametros0")), [&](Tfrmopciones *d) {
            d->siLangCombo->setFocus();
            QTest::keyClick(d->siLangCombo, Qt::Key_Up);
            QTest::mouseClick(boton(d, "btnOK"), Qt::LeftButton);
        }));
        QCOMPARE(ActiveLanguage::instance().value(), 1);
        QVERIFY(acciones()->itemVisible(0, QStringLiteral("abrir")));
        QCOMPARE(rejilla->headerData(1, Qt::Horizontal).toString(), QStringLiteral("En línea"));
        // Notices are switched off again so later tests start without them.
        QVERIFY(sql(QStringLiteral("UPDATE webconfig SET cada = 0, estado = 0")));
    }

    // A periodic notice that cannot be sent is told in status panel 3: which notice and why,
    // once until a notice is sent; a sent notice takes the text away.
    void aviso_fallido_en_la_barra()
    {
        if (!SumideroSmtp::disponible()) {
            if (SumideroSmtp::exigido())
                QFAIL(SumideroSmtp::falta());
            QSKIP(SumideroSmtp::falta());
        }
        // Listening and then closing frees a port that nothing listens on, so a connection to it
        // fails.
        QTcpServer libre;
        QVERIFY(libre.listen(QHostAddress::LocalHost));
        const QString cerrado = QString::number(libre.serverPort());
        libre.close();
        SumideroSmtp sumidero;
        QVERIFY(sumidero.puerto() > 0);
        const QString abierto = QString::number(sumidero.puerto());
        TAvisosCorreo &avisos = main->opciones()->avisos();
        QSignalSpy terminados(&avisos, &TAvisosCorreo::aviso_terminado);
        auto aviso = [&](const QString &puerto) {
            // Counts aviso_terminado before sending, waits up to 30 s per wait for one more, and
            // is true only when exactly one arrived.
            const int antes = int(terminados.size());
            sql(QStringLiteral("UPDATE webconfig SET smtp = '127.0.0.1', port = ?, de = 'Sala', to1 = 'a@x.org', "
                               "to2 = ' ', cada = 1, estado = 1"),
                {puerto});
            avisos.TimerMailTimer();
            while (terminados.size() == antes && terminados.wait(30000)) {
            }
            return terminados.size() == antes + 1;
        };
        const LanguageFile &t = main->opciones()->traductor();
        // The failure text names the notice (str_13) and a connection reason that names the host.
        const QString esperado = t.text(QStringLiteral("aviso_fallido"))
                                     .arg(t.text(QStringLiteral("str_13")),
                                          t.text(QStringLiteral("motivo_conexion")).arg(QStringLiteral("127.0.0.1")));
        auto *panel = buscar_hijo<TPanelEstado>(main, "JvStatusBarPanel3");

        QVERIFY(aviso(cerrado));
        QCOMPARE(main->textoPanelEstado(3), esperado);
        QCOMPARE(panel->textoMostrado(), esperado);
        QCOMPARE(panel->tag(), 0);
        capturar(main, QStringLiteral("ajustes-aviso-fallido"));
        // Once: the panel the operator has now is not taken again by the next failure.
        main->poner_textos_estado(QString(), QString(), QString(), QStringLiteral("DetReiniciar"), 0);
        QVERIFY(aviso(cerrado));
        QCOMPARE(main->textoPanelEstado(3), QStringLiteral("DetReiniciar"));
        // A sent notice leaves another text alone; the next failure is told again, and a sent
        // notice takes it away.
        QVERIFY(aviso(abierto));
        QCOMPARE(main->textoPanelEstado(3), QStringLiteral("DetReiniciar"));
        QVERIFY(aviso(cerrado));
        QCOMPARE(main->textoPanelEstado(3), esperado);
        QVERIFY(aviso(abierto));
        // Trimmed, since the cleared panel may hold only whitespace.
        QCOMPARE(main->textoPanelEstado(3).trimmed(), QString());
        // The two sends to the open port delivered two messages.
        QCOMPARE(sumidero.mensajes(2).size(), 2);
        QVERIFY(sql(QStringLiteral("UPDATE webconfig SET cada = 0, estado = 0")));
    }

    // A relay that encrypts with a certificate of its own, which this computer does not trust:
    // no notice goes out in the clear; the status bar and the test window say why, the window
    // whole and with how to trust the certificate.
    void un_servidor_con_su_propio_certificado()
    {
        if (!SumideroSmtp::disponible()) {
            if (SumideroSmtp::exigido())
                QFAIL(SumideroSmtp::falta());
            QSKIP(SumideroSmtp::falta());
        }
        // The sink offers STARTTLS with the fixture's own certificate and key.
        SumideroSmtp sumidero({QStringLiteral("--starttls"), QStringLiteral(MV_FIXTURES_DIR "/smtp/servidor.pem"),
                               QStringLiteral(MV_FIXTURES_DIR "/smtp/servidor.key")});
        QVERIFY(sumidero.puerto() > 0);
        const QString puerto = QString::number(sumidero.puerto());
        const LanguageFile &t = main->opciones()->traductor();
        const QString motivo = t.text(QStringLiteral("motivo_certificado")).arg(QStringLiteral("127.0.0.1"));
        // Guards that the reason has a real translation and not the bare key.
        QVERIFY(!motivo.isEmpty() && motivo != QStringLiteral("motivo_certificado"));

        TAvisosCorreo &avisos = main->opciones()->avisos();
        QSignalSpy terminados(&avisos, &TAvisosCorreo::aviso_terminado);
        QVERIFY(sql(QStringLiteral("UPDATE webconfig SET smtp = '127.0.0.1', port = ?, de = 'Sala', to1 = 'a@x.org', "
                                   "to2 = ' ', cada = 1, estado = 1"),
                    {puerto}));
        avisos.TimerMailTimer();
        QVERIFY(terminados.wait(30000));
        QCOMPARE(main->textoPanelEstado(3), t.text(QStringLiteral("aviso_fallido")).arg(t.text(QStringLiteral("str_13")), motivo));
        // Nothing was delivered, so the notice did not fall back to sending in the clear.
        QVERIFY(sumidero.mensajes(0, 0).isEmpty());
        QVERIFY(sql(QStringLiteral("UPDATE webconfig SET cada = 0, estado = 0")));

        ir_a_parametros();
        QVERIFY(abrir_entrada(texto(QStringLiteral("parametros8")), [&](Tfrmopciones *d) {
            d->pausa_ms = 50;
            for (const auto &[campo, valor] :
                 {std::pair{d->DBEditSmtp, QStringLiteral("127.0.0.1")}, std::pair{d->DBEditPort, puerto},
                  std::pair{d->DBEditDe, QStringLiteral("Sala de estudio")},
                  std::pair{d->DBEditTo1, QStringLiteral("responsable@biblioteca.org")}}) {
                // Each field is cleared first, so it holds only the typed value.
                campo->clear();
                QTest::keyClicks(campo, valor);
            }
            QTest::mouseClick(d->Probar, Qt::LeftButton);
            QPointer<TFrmenvio> envio = d->frmenvio;
            QVERIFY(envio);
            const QString fallo = envio->traductor().text(QStringLiteral("fallo1"));
            QTRY_VERIFY_WITH_TIMEOUT(envio->texto().startsWith(fallo), 30000);
            QString esperado = motivo;
            // The window shows the reason with its first letter in upper case.
            esperado[0] = esperado.at(0).toUpper();
            QCOMPARE(envio->texto(), fallo + QLatin1Char('\n') + esperado + QLatin1Char('\n')
                                         + t.text(QStringLiteral("confiar_certificado")));
            // Every line of it within the window.
            auto *etiqueta = envio->findChild<QLabel *>(QStringLiteral("texto"));
            QVERIFY(etiqueta);
            // The label must be at least as tall as its wrapped text needs at the current width,
            // and it must lie inside the window.
            QTRY_VERIFY2(etiqueta->height() >= etiqueta->heightForWidth(etiqueta->width()),
                         qPrintable(QStringLiteral("%1 < %2").arg(etiqueta->height()).arg(etiqueta->heightForWidth(etiqueta->width()))));
            QVERIFY(envio->rect().contains(etiqueta->geometry()));
            capturar(envio, QStringLiteral("ajustes-prueba-certificado"));
            QTest::mouseClick(envio->cerrar, Qt::LeftButton);
            // Closing destroys the window, and the QPointer becomes null.
            QTRY_VERIFY(!envio);
            QTest::mouseClick(boton(d, "btnCancelar"), Qt::LeftButton);
        }));
        QVERIFY(sumidero.mensajes(0, 0).isEmpty());
    }

    // The mail page and its test window as the operator sees them, in Spanish; the result
    // stays until it is closed.
    void capturas_del_correo()
    {
        QTcpServer libre;
        QVERIFY(libre.listen(QHostAddress::LocalHost));
        const QString cerrado = QString::number(libre.serverPort());
        libre.close();
        ir_a_parametros();
        capturar(main, QStringLiteral("ajustes-vista-parametros"));
        QVERIFY(abrir_entrada(texto(QStringLiteral("parametros8")), [&](Tfrmopciones *d) {
            d->pausa_ms = 50;
            for (const auto &[campo, valor] :
                 {std::pair{d->DBEditSmtp, QStringLiteral("127.0.0.1")}, std::pair{d->DBEditPort, cerrado},
                  std::pair{d->DBEditDe, QStringLiteral("Sala de estudio")},
                  std::pair{d->DBEditTo1, QStringLiteral("responsable@biblioteca.org")}}) {
                campo->clear();
                QTest::keyClicks(campo, valor);
            }
            capturar(d, QStringLiteral("ajustes-correo"));
            QTest::mouseClick(d->Probar, Qt::LeftButton);
            QPointer<TFrmenvio> envio = d->frmenvio;
            QVERIFY(envio);
            const QString fallo = envio->traductor().text(QStringLiteral("fallo2"));
            QTRY_VERIFY_WITH_TIMEOUT(envio->texto().startsWith(fallo), 30000);
            // Waits six pauses (300 ms with pausa_ms 50) and checks that the result window is
            // still open.
            QTest::qWait(6 * d->pausa_ms);
            QVERIFY(envio && envio->isVisible());
            capturar(envio, QStringLiteral("ajustes-prueba-correo"));
            QTest::mouseClick(envio->cerrar, Qt::LeftButton);
            QTRY_VERIFY(!envio);
            QTest::mouseClick(boton(d, "btnCancelar"), Qt::LeftButton);
        }));
    }
};

MV_MAIN_XVFB_OPENBOX(TestAjustesConsola)
#include "test_ajustes_consola.moc"
