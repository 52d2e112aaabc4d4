// The print monitor's window over fake agents: the tree, the operator's questions and
// messages, what each handler sends, the bars shown for each selection, and the summary
// sheet sent as a PDF through a private print server.
#include "EnterEnCaja.h"
#include "SalaEnRed.h"

#include "CupsPrivado.h"
#include "MessageBox.h"
#include "MonitorImpresion.h"
#include "PanelAcciones.h"
#include "RegistroAcciones.h"
#include "Report.h"
#include "ResumenMonitor.h"
#include "TestPaths.h"
#include "TextosFecha.h"
#include "UMonitor.h"
#include "URegistroActividad.h"

#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using ReglasAcciones::NodoMonitor;

namespace {

QByteArray de3(const QByteArray &carga)
{
    // Frames from station 3 start with its address twice, as the station's own frames do.
    return "127.0.0.3\t127.0.0.3\t" + carga;
}

} // namespace

class TestFrmMonitor : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalaEnRed> s;
    std::unique_ptr<TRegistroAcciones> registro;
    // The window holds a reference to registro, so cleanup destroys the window before the
    // registry.
    std::unique_ptr<TFrmMonitor> ventana;
    FakeAgent *a3 = nullptr;
    // Boxes shown, as "caption|text|icon"; each answered with respuesta.
    QStringList cajas;
    // The button given to question boxes; any other box is answered Ok.
    QMessageBox::StandardButton respuesta = QMessageBox::Yes;

    // Reads a key from the FrmMonitor language file in the active language, so expected texts
    // follow any language switch.
    QString texto(const char *clave) { return LanguageFile(QStringLiteral("FrmMonitor")).text(QLatin1String(clave)); }
    QString caja(const char *clave, MessageBox::Icon icono)
    {
        // Every box from this window is expected to carry the "Atencion" caption.
        return texto("Atencion") + QLatin1Char('|') + texto(clave) + QLatin1Char('|') + QString::number(int(icono));
    }
    // Flattens two levels of the tree into "image text" lines, with children indented by two
    // spaces, so a whole tree is compared in one check.
    QStringList arbol()
    {
        QStringList l;
        QTreeWidget *t = ventana->arbol();
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QTreeWidgetItem *n = t->topLevelItem(i);
            l << QString::number(n->data(0, TFrmMonitor::kRolImagen).toInt()) + QLatin1Char(' ') + n->text(0);
            for (int j = 0; j < n->childCount(); ++j)
                l << QStringLiteral("  ") + QString::number(n->child(j)->data(0, TFrmMonitor::kRolImagen).toInt())
                        + QLatin1Char(' ') + n->child(j)->text(0);
        }
        return l;
    }
    QTreeWidgetItem *nodo(int arriba, int hijo = -1)
    {
        QTreeWidgetItem *n = ventana->arbol()->topLevelItem(arriba);
        // hijo -1 selects the top-level node; when the top-level node is missing it returns null
        // instead of looking for a child.
        return n && hijo >= 0 ? n->child(hijo) : n;
    }
    void elegir(QTreeWidgetItem *n) { ventana->arbol()->setCurrentItem(n); }
    // Clicks the item of the bar shown, as the operator does.
    void pulsar(int barra, const char *item)
    {
        QToolButton *b = ventana->panel()->item(barra, QLatin1String(item));
        // A missing or hidden button fails the test, so pulsar also checks that the bar currently
        // offers the item.
        QVERIFY(b && b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Every node of the tree that bears the mark.
    int marcados()
    {
        int n = 0;
        for (QTreeWidgetItemIterator it(ventana->arbol()); *it; ++it)
            n += (*it)->data(0, Qt::UserRole + 20).toBool() ? 1 : 0;
        return n;
    }
    void marcar()
    {
        for (QTreeWidgetItemIterator it(ventana->arbol()); *it; ++it)
            (*it)->setData(0, Qt::UserRole + 20, true);
    }
    // The summary sheet's printer, through a print server of the test's own.
    bool servidor_impresion(CupsPrivado &cups, ReceptorImpresora &receptor)
    {
        // An empty string means a private print server can run here; otherwise the text says what
        // is missing.
        const QString falta = CupsPrivado::no_disponible();
        if (!falta.isEmpty()) {
            // Under CI a missing server is fatal, so the test cannot pass by being skipped there.
            if (qgetenv("CI") == "true")
                qFatal("%s", qPrintable(falta));
            return false;
        }
        QString error;
        // The HP queue sends its jobs to the receiver's port, so whatever the console prints to HP
        // can be read back.
        if (!cups.arrancar(&error) || !cups.crear_cola(QStringLiteral("HP"), receptor.puerto(), &error))
            qFatal("%s", qPrintable(error));
        return true;
    }
    // Waits for station 3's agent to receive an IMPCON text and returns it.
    QByteArray impcon() { return SalaEnRed::esperar(*a3, "IMPCON\t"); }
    QStringList eventos6()
    {
        QStringList lineas, l;
        // Only today's activity file is read; if it does not exist yet, the result is empty.
        const QString f = RegistroActividad::fichero_del_dia(s->reloj.today());
        if (QFile::exists(f))
            RegistroActividad::leer_registro(f, &lineas);
        for (const QString &linea : lineas) {
            const QStringList c = RegistroActividad::campos(linea);
            // Keeps rows whose third field is "6" and writes fields 1 and 5: the 3-page, 2-copy
            // job gives "3 6", the 1-page, 1-copy job "3 1".
            if (c.value(2) == QLatin1String("6"))
                l << c.value(1) + QLatin1Char(' ') + c.value(5);
        }
        return l;
    }
    // The account's use at station 3 as a login leaves it: the record's print credit is the
    // stored one.
    void sesion(const char *cuenta, int credito, bool pausado)
    {
        // A negative credit leaves the stored account alone and sets -1 on the station, as the
        // anonymous session in the first test does.
        if (credito >= 0)
            QVERIFY(s->sql("UPDATE cuentas SET BonoCopias = ? WHERE Login = ?", {credito, QLatin1String(cuenta)}));
        // The station list is locked while station 3's session fields are written, and the lock is
        // released when sesion returns.
        auto bloqueo = s->sala->lista_puestos.bloquear();
        TTareaCliente *p = s->puesto(3);
        p->cuenta_sesion = QLatin1String(cuenta);
        p->credito_copias = credito;
        p->pausar_trabajos = pausado;
        p->grupo_nombre = QStringLiteral("Sala Norte");
    }

private slots:
    void init()
    {
        s = std::make_unique<SalaEnRed>();
        // The summary is built from reports/Monitor.rtm under the sala's folder, so the template
        // is copied there before the window needs it.
        QDir().mkpath(s->folder.path() + QStringLiteral("/reports"));
        QFile::copy(QStringLiteral(MV_RESOURCES_DIR "/reports/Monitor.rtm"),
                    s->folder.path() + QStringLiteral("/reports/Monitor.rtm"));
        QVERIFY(s->puesto_en_bd(3, QStringLiteral("127.0.0.3")));
        // HP and Laser become top-level nodes 0 and 1, and the printed-jobs node comes last, at
        // index 2.
        QVERIFY(s->sql("INSERT INTO impresoras (Nom) VALUES ('HP'), ('Laser')"));
        // With the monitor enabled, cargar_impresoras lists the printers; with it disabled, the
        // tree shows the "not started" node instead.
        QVERIFY(s->sql("UPDATE opciones SET Activar_Monitor = 1"));
        QVERIFY(s->sql("INSERT INTO cuentas (Login, BonoCopias, BonoCopias_act) VALUES ('ANA', 0, 1)"));
        QVERIFY2(s->arrancar(), qPrintable(s->errores.join(QLatin1Char('\n'))));
        registro = std::make_unique<TRegistroAcciones>();
        ventana = std::make_unique<TFrmMonitor>(*registro);
        // The monitor works over the sala, the console's accounts and the data, and listens to the
        // console's handler before the window takes ownership of it.
        auto monitor = std::make_unique<TMonitorImpresion>(*s->sala, s->consola->cuentas(), s->datos);
        monitor->escuchar(s->consola->manejador());
        ventana->setMonitor(std::move(monitor));
        ventana->registrar(*registro);
        ventana->cargar_impresoras(true);
        ventana->show();
        a3 = s->agente(3);
        QVERIFY(a3);
        cajas.clear();
        respuesta = QMessageBox::Yes;
        // Replaces every message box for the rest of the test: questions get respuesta, other
        // boxes Ok, and each box is recorded in cajas.
        MessageBox::setAnswerer([this](const MessageBox::Shown &c) {
            cajas << c.caption + QLatin1Char('|') + c.text + QLatin1Char('|') + QString::number(int(c.icon));
            return c.icon == MessageBox::Icon::Question ? respuesta : QMessageBox::Ok;
        });
    }
    void cleanup()
    {
        // The answerer captures this, so it is cleared before the objects it reads are destroyed.
        MessageBox::setAnswerer({});
        ventana.reset();
        registro.reset();
        s.reset();
    }

    void theTreeShowsPrintersJobsAndThePrintedNode()
    {
        // Printer nodes use image 0 and the printed node image 2, before any job arrives.
        QCOMPARE(arbol(), QStringList({QStringLiteral("0 HP - 0 documentos en cola"),
                                       QStringLiteral("0 Laser - 0 documentos en cola"),
                                       QStringLiteral("2 Trabajos impresos - 0")}));
        QCOMPARE(ventana->arbol()->currentItem(), nodo(0));
        // No account and paused jobs: the job is held, and its user shows as "Anónimo".
        sesion("", -1, true);
        // The IMPPAU fields are printer, job number, document name, pages and copies; the markup
        // in the name must stay literal in the tree.
        QVERIFY(s->enviar(*a3, de3("IMPPAU\tHP\t17\t<b>carta</b>.doc\t3\t2")));
        // A held job is a child of its printer with image 1, and the printer's count goes to 1.
        QCOMPARE(arbol().mid(0, 2),
                 QStringList({QStringLiteral("0 HP - 1 documentos en cola"),
                              QStringLiteral("  1 Puesto 3 - <b>carta</b>.doc, Páginas: 3, Copias: 2 - Usuario: "
                                             "Anónimo - 10:00:00")}));
        // The job just added is selected.
        QCOMPARE(ventana->arbol()->currentItem(), nodo(0, 0));
        QVERIFY(s->sql("UPDATE opciones SET Activar_Monitor = 0"));
        // With the monitor disabled, reloading leaves only the "not started" node and the printed
        // node.
        ventana->cargar_impresoras(false);
        QCOMPARE(arbol(), QStringList({QStringLiteral("0 Monitor de impresión no iniciado"),
                                       QStringLiteral("2 Trabajos impresos - 0")}));
        // Closing hides the window and tells the main window.
        QSignalSpy cerrado(ventana.get(), &TFrmMonitor::cerrado);
        ventana->close();
        QCOMPARE(cerrado.size(), 1);
        QVERIFY(!ventana->isVisible());
        // Another language: every node retitled.
        ActiveLanguage::instance().set(2);
        ventana->cambiar_idioma(2);
        ActiveLanguage::instance().set(1);
        QCOMPARE(arbol(), QStringList({QStringLiteral("0 Print monitor not started"), QStringLiteral("2 Printed jobs - 0")}));
    }

    void theOperatorsHandlers()
    {
        // ANA has 5 of credit, while the job costs 3 pages × 2 copies = 6.
        sesion("ANA", 5, true);
        QVERIFY(s->enviar(*a3, de3("IMPPAU\tHP\t17\tcarta.doc\t3\t2")));
        elegir(nodo(0, 0));
        // Another account on the station now.
        sesion("BEA", 5, true);
        // The station's account is no longer the job's, so printing stops with a single error and
        // asks no question.
        ventana->ImprimirTrabajoClick();
        QCOMPARE(cajas, QStringList{caja("NoUsuario", MessageBox::Icon::Error)});
        // Back to ANA, not enough credit.
        cajas.clear();
        sesion("ANA", 5, true);
        // With ANA back, the question comes first; the credit check then fails because 6 is more
        // than 5.
        ventana->ImprimirConResumenClick();
        QCOMPARE(cajas, QStringList({caja("ImprimirTrabajo", MessageBox::Icon::Question),
                                     caja("NoCreditoImpresion", MessageBox::Icon::Error)}));
        // Answered No: nothing is sent.
        cajas.clear();
        respuesta = QMessageBox::No;
        ventana->CancelarTrabajoClick();
        QCOMPARE(cajas, QStringList{caja("CancelarTrabajo", MessageBox::Icon::Question)});
        // Answered No: the job is still in HP's list.
        QCOMPARE(ventana->monitor()->trabajos_de(QStringLiteral("HP")).size(), 1);
        respuesta = QMessageBox::Yes;
        ventana->CancelarTrabajoClick();
        // Cancelling one job sends code 0 with the printer and the job number.
        QCOMPARE(impcon(), QByteArray("IMPCON\t0\tHP\t17"));
        QCOMPARE(nodo(0)->text(0), QStringLiteral("HP - 0 documentos en cola"));

        // Released by the operator, confirmed, then tried again and deleted.
        sesion("ANA", 100, true);
        QVERIFY(s->enviar(*a3, de3("IMPPAU\tHP\t18\tb.doc\t1\t1")));
        elegir(nodo(0, 0));
        ventana->ImprimirTrabajoClick();
        // Releasing sends code 2; the job stays held until the station confirms.
        QCOMPARE(impcon(), QByteArray("IMPCON\t2\tHP\t18"));
        // The station's confirmation with a trailing 1 moves the job to the printed node, where it
        // has image 3.
        QVERIFY(s->enviar(*a3, de3("IMPCON\t2\tHP\t18\t1")));
        QCOMPARE(nodo(2)->text(0), QStringLiteral("Trabajos impresos - 1"));
        QCOMPARE(nodo(2, 0)->data(0, TFrmMonitor::kRolImagen).toInt(), 3);
        elegir(nodo(2, 0));
        cajas.clear();
        ventana->IntentarReimprimirClick();
        QCOMPARE(cajas, QStringList{caja("IntentarReimprimir", MessageBox::Icon::Question)});
        // Trying again sends code 3 and keeps the job in the printed list.
        QCOMPARE(impcon(), QByteArray("IMPCON\t3\tHP\t18"));
        QCOMPARE(nodo(2)->childCount(), 1);
        ventana->EliminarTrabajoClick();
        QCOMPARE(nodo(2)->text(0), QStringLiteral("Trabajos impresos - 0"));

        // Cancel all on a printer node, delete all on the printed node.
        QVERIFY(s->enviar(*a3, de3("IMPPAU\tHP\t19\tc.doc\t1\t1")));
        QVERIFY(s->enviar(*a3, de3("IMPPAU\tHP\t20\tc.doc\t1\t1")));
        // Laser's job is released and confirmed below so the printed node has a job for
        // delete-all, while HP keeps two held jobs to cancel.
        QVERIFY(s->enviar(*a3, de3("IMPPAU\tLaser\t21\tc.doc\t1\t1")));
        elegir(nodo(1, 0));
        ventana->ImprimirTrabajoClick();
        QCOMPARE(impcon(), QByteArray("IMPCON\t2\tLaser\t21"));
        QVERIFY(s->enviar(*a3, de3("IMPCON\t2\tLaser\t21\t1")));
        elegir(nodo(0));
        cajas.clear();
        ventana->CancelarTodosLosTrabajosClick();
        QCOMPARE(cajas, QStringList{caja("CancelarTrabajos", MessageBox::Icon::Question)});
        // Cancelling all on a printer node sends job number 0 rather than one message per job.
        QCOMPARE(impcon(), QByteArray("IMPCON\t0\tHP\t0"));
        QCOMPARE(nodo(0)->text(0), QStringLiteral("HP - 0 documentos en cola"));
        elegir(nodo(2));
        cajas.clear();
        ventana->EliminarTodosLosTrabajosClick();
        QCOMPARE(cajas, QStringList{caja("EliminarTrabajos", MessageBox::Icon::Question)});
        // Cancelled and deleted jobs are both gone from the monitor's list.
        QVERIFY(ventana->monitor()->lista_trabajos().isEmpty());
        QCOMPARE(nodo(2)->text(0), QStringLiteral("Trabajos impresos - 0"));
    }

    // The questions that cancel or delete jobs, really shown: Enter pressed at once answers No,
    // nothing goes to the station and every job stays.
    void enterOnAQuestionThatCancelsOrDeletesAnswersNo()
    {
        sesion("ANA", 100, true);
        QVERIFY(s->enviar(*a3, de3("IMPPAU\tHP\t17\tcarta.doc\t1\t1")));
        QVERIFY(s->enviar(*a3, de3("IMPPAU\tHP\t18\tb.doc\t1\t1")));
        // Selects the node, runs the handler while an EnterEnCaja exists, then checks that a box
        // was shown with the key's text and that the button pressed was No.
        const auto enter = [this](QTreeWidgetItem *n, void (TFrmMonitor::*accion)(), const char *clave) {
            elegir(n);
            EnterEnCaja e;
            (ventana.get()->*accion)();
            QVERIFY(e.vista);
            QCOMPARE(e.texto, texto(clave));
            QCOMPARE(e.pulsado, QMessageBox::No);
        };
        enter(nodo(0, 0), &TFrmMonitor::CancelarTrabajoClick, "CancelarTrabajo");
        enter(nodo(0), &TFrmMonitor::CancelarTodosLosTrabajosClick, "CancelarTrabajos");
        QCOMPARE(ventana->monitor()->trabajos_de(QStringLiteral("HP")).size(), 2);
        // Printed, then asked to be taken off the list.
        MessageBox::setAnswerer([](const MessageBox::Shown &) { return QMessageBox::Yes; });
        elegir(nodo(0, 0));
        ventana->ImprimirTrabajoClick();
        QCOMPARE(impcon(), QByteArray("IMPCON\t2\tHP\t17"));
        QVERIFY(s->enviar(*a3, de3("IMPCON\t2\tHP\t17\t1")));
        QCOMPARE(nodo(2)->childCount(), 1);
        enter(nodo(2, 0), &TFrmMonitor::EliminarTrabajoClick, "EliminarTrabajo");
        enter(nodo(2), &TFrmMonitor::EliminarTodosLosTrabajosClick, "EliminarTrabajos");
        // Both delete questions were answered No: the printed job and the other held job remain.
        QCOMPARE(ventana->monitor()->impresos().size(), 1);
        QCOMPARE(ventana->monitor()->trabajos_de(QStringLiteral("HP")).size(), 1);
        // Clears what the agent received, then lets three seconds pass: no IMPCON may be sent late
        // by anything that was refused.
        a3->clearTexts();
        s->segundos(3);
        for (const QByteArray &t : a3->texts())
            QVERIFY2(!t.startsWith("IMPCON"), t.constData());
    }

    // A box may let the station's messages in: a job gone meanwhile is left alone.
    void aJobCancelledWhileAskedIsLeftAlone()
    {
        sesion("ANA", 100, true);
        QVERIFY(s->enviar(*a3, de3("IMPPAU\tHP\t17\tcarta.doc\t1\t1")));
        elegir(nodo(0, 0));
        MessageBox::setAnswerer([this](const MessageBox::Shown &) {
            // While the question is open, every HP job is cancelled, which sends its own IMPCON
            // with job number 0.
            ventana->monitor()->cancelar_todos(QStringLiteral("HP"));
            return QMessageBox::Yes;
        });
        ventana->CancelarTrabajoClick();
        QCOMPARE(impcon(), QByteArray("IMPCON\t0\tHP\t0"));
        // Once the box is answered Yes, the handler finds job 17 gone and sends nothing more
        // within 300 ms.
        QVERIFY(SalaEnRed::esperar(*a3, "IMPCON\t", 300).isEmpty());
    }

    // Each job changes its own node and its parent's count; every other node stays the same
    // object, as the operator left it.
    void theTreeChangesByTheNodeThatChanged()
    {
        sesion("ANA", 100, true);
        for (const char *m : {"IMPPAU\tHP\t1\ta\t1\t1", "IMPPAU\tHP\t2\tb\t1\t1", "IMPPAU\tHP\t3\tc\t1\t1",
                              "IMPPAU\tLaser\t4\td\t1\t1"})
            QVERIFY(s->enviar(*a3, de3(m)));
        // HP, its three jobs, Laser, its job, the printed node.
        marcar();
        // Every node, HP's three jobs and Laser's job included, now bears the mark.
        QCOMPARE(marcados(), 7);
        // Laser is collapsed to show later that changes elsewhere keep its state.
        nodo(1)->setExpanded(false);
        QVERIFY(s->enviar(*a3, de3("IMPPAU\tHP\t5\te\t1\t1")));
        // Adding job 5 removes or rebuilds no node: the seven marked nodes remain, and only the
        // new unmarked node is added.
        QCOMPARE(marcados(), 7);
        QCOMPARE(nodo(0)->childCount(), 4);
        QCOMPARE(ventana->arbol()->currentItem(), nodo(0, 3));
        QCOMPARE(nodo(0)->text(0), QStringLiteral("HP - 4 documentos en cola"));
        // Job 2 released from the bar and confirmed: its node moves to the printed jobs.
        elegir(nodo(0, 1));
        pulsar(0, "ImprimirTrabajoItem");
        QCOMPARE(impcon(), QByteArray("IMPCON\t2\tHP\t2"));
        QVERIFY(s->enviar(*a3, de3("IMPCON\t2\tHP\t2\t1")));
        // Job 2's marked node left HP and an unmarked node joined the printed node, so the count
        // falls from 7 to 6.
        QCOMPARE(marcados(), 6);
        QCOMPARE(nodo(0)->text(0), QStringLiteral("HP - 3 documentos en cola"));
        QCOMPARE(nodo(2)->text(0), QStringLiteral("Trabajos impresos - 1"));
        // The printed node itself is the same object, only its count text changed.
        QVERIFY(nodo(2)->data(0, Qt::UserRole + 20).toBool());
        QCOMPARE(ventana->arbol()->currentItem(), nodo(2, 0));
        // Job 1 cancelled.
        elegir(nodo(0, 0));
        pulsar(0, "CancelarTrabajoItem");
        QCOMPARE(impcon(), QByteArray("IMPCON\t0\tHP\t1"));
        // Cancelling job 1 removes its marked node: 5 remain.
        QCOMPARE(marcados(), 5);
        QVERIFY(!nodo(1)->isExpanded());
        QCOMPARE(nodo(1, 0)->text(0).section(QLatin1Char(','), 0, 0), QStringLiteral("Puesto 3 - d"));
    }

    // A job the station confirms while the operator's question is open is printed: it is
    // neither cancelled nor released again.
    void aJobConfirmedWhileAskedStaysPrinted_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("cancel") << QStringLiteral("CancelarTrabajoItem");
        QTest::newRow("print") << QStringLiteral("ImprimirTrabajoItem");
    }
    void aJobConfirmedWhileAskedStaysPrinted()
    {
        QFETCH(QString, item);
        // Jobs are not paused, so the station's job is released on arrival and IMPCON code 2 is
        // sent without the operator.
        sesion("ANA", 100, false);
        QVERIFY(s->enviar(*a3, de3("IMPPAU\tHP\t17\tcarta.doc\t1\t1")));
        QCOMPARE(impcon(), QByteArray("IMPCON\t2\tHP\t17"));
        elegir(nodo(0, 0));
        MessageBox::setAnswerer([this](const MessageBox::Shown &c) {
            cajas << c.text;
            // The station confirms the job while the question is open; if that send fails, No is
            // answered so the test cannot pass by accident.
            if (c.icon == MessageBox::Icon::Question && !s->enviar(*a3, de3("IMPCON\t2\tHP\t17\t1")))
                return QMessageBox::No;
            return c.icon == MessageBox::Icon::Question ? QMessageBox::Yes : QMessageBox::Ok;
        });
        pulsar(0, qPrintable(item));
        // Only the question was shown: no error followed, whichever item was clicked.
        QCOMPARE(cajas.size(), 1);
        QCOMPARE(nodo(2)->text(0), QStringLiteral("Trabajos impresos - 1"));
        QCOMPARE(nodo(2)->childCount(), 1);
        QCOMPARE(nodo(0)->text(0), QStringLiteral("HP - 0 documentos en cola"));
        // After the question no IMPCON is sent within 500 ms: the confirmed job is neither
        // cancelled nor released again.
        QVERIFY(SalaEnRed::esperar(*a3, "IMPCON\t", 500).isEmpty());
        // One accounts movement: the job was charged once.
        QCOMPARE(s->valor("SELECT COUNT(*) FROM movcuentas").toInt(), 1);
    }

    void theBarsFollowTheSelection_data()
    {
        // arriba and hijo pick the node to select, barra the bar expected to show, visibles the
        // items expected both on the bar and enabled in the popup.
        QTest::addColumn<int>("arriba");
        QTest::addColumn<int>("hijo");
        QTest::addColumn<int>("barra");
        QTest::addColumn<QStringList>("visibles");
        const auto l = [](std::initializer_list<const char *> k) {
            QStringList r;
            for (const char *c : k)
                r << QLatin1String(c);
            return r;
        };
        QTest::newRow("printer with jobs") << 0 << -1 << 0 << l({"CancelarTodosLosTrabajos"});
        QTest::newRow("held job") << 0 << 0 << 0
                                  << l({"ImprimirTrabajoItem", "ImprimirConResumen", "CancelarTrabajoItem",
                                        "CancelarTodosLosTrabajos"});
        // Laser has no jobs, so nothing is offered on its node.
        QTest::newRow("printer without jobs") << 1 << -1 << 0 << QStringList{};
        QTest::newRow("printed node with jobs") << 2 << -1 << 1 << l({"EliminarTodosLosTrabajos"});
        QTest::newRow("printed job") << 2 << 0 << 1
                                     << l({"IntentarReimprimirItem", "EliminarTrabajoItem", "EliminarTodosLosTrabajos"});
    }
    void theBarsFollowTheSelection()
    {
        QFETCH(int, arriba);
        QFETCH(int, hijo);
        QFETCH(int, barra);
        QFETCH(QStringList, visibles);
        sesion("ANA", 100, true);
        // Job 1 stays held and job 2 is printed, so every kind of node in the table has something
        // to act on.
        QVERIFY(s->enviar(*a3, de3("IMPPAU\tHP\t1\ta\t1\t1")));
        QVERIFY(s->enviar(*a3, de3("IMPPAU\tHP\t2\tb\t1\t1")));
        elegir(nodo(0, 1));
        ventana->ImprimirTrabajoClick();
        QCOMPARE(impcon(), QByteArray("IMPCON\t2\tHP\t2"));
        QVERIFY(s->enviar(*a3, de3("IMPCON\t2\tHP\t2\t1")));
        // From the other group first, so every row crosses groups or stays within one.
        elegir(nodo(arriba == 2 ? 0 : 2));
        elegir(nodo(arriba, hijo));
        QCOMPARE(ventana->barra_visible(), barra);
        TPanelAcciones *panel = ventana->panel();
        // Visibility is checked relative to the window, so a window that is hidden or covered does
        // not change the result.
        QCOMPARE(panel->barra(0)->isVisibleTo(ventana.get()), barra == 0);
        QCOMPARE(panel->barra(1)->isVisibleTo(ventana.get()), barra == 1);
        QStringList vistos, habilitados;
        for (int b = 0; b < 2; ++b) {
            for (QToolButton *i : panel->barra(b)->items()) {
                if (panel->itemVisible(b, i->objectName()))
                    vistos << i->objectName();
            }
        }
        for (QAction *a : ventana->popup()->actions()) {
            if (!a->isSeparator() && a->isEnabled())
                habilitados << a->objectName();
        }
        // The same names, in the same order, must be shown on the bar and enabled in the popup, so
        // both follow one set of rules.
        QCOMPARE(vistos, visibles);
        QCOMPARE(habilitados, visibles);
    }

    void theSummaryNamesAcceptTheDesignersNames()
    {
        // Names from a template are matched without regard to case or a missing "0", and English
        // aliases such as ppTerminal map to their own field.
        QCOMPARE(ResumenMonitor::componente(QStringLiteral("ppdocument")), QStringLiteral("ppDocumento0"));
        QCOMPARE(ResumenMonitor::componente(QStringLiteral("ppTerminal")), QStringLiteral("ppPuesto0"));
        QCOMPARE(ResumenMonitor::componente(QStringLiteral("PPGRUPO0")), QStringLiteral("ppGrupo0"));
        // A name without the component prefix matches no field.
        QCOMPARE(ResumenMonitor::componente(QStringLiteral("TextoDocumento0")), QString());
        QCOMPARE(ResumenMonitor::campos().size(), 9);
        Report informe;
        QString error;
        QVERIFY2(informe.load(ResumenMonitor::plantilla(), &error), qPrintable(error));
        // A designer's template names its labels its own way.
        informe.component(QStringLiteral("ppDocumento0"))->name = QStringLiteral("ppDocument");
        informe.component(QStringLiteral("ppHora0"))->name = QStringLiteral("ppTime");
        TTrabajo t;
        t.nombre_documento = QStringLiteral("carta.doc");
        const auto textos = ResumenMonitor::textos(t, LanguageFile(QStringLiteral("FrmMonitor")),
                                                   QDateTime(QDate(2026, 12, 16), QTime(10, 5, 7)));
        // rellenar finds all nine fields under the designer's names and returns how many it set.
        QCOMPARE(ResumenMonitor::rellenar(
                     informe.reportTemplate().componentNames(),
                     [&](const QString &n, const QString &t) { return informe.setText(n, t); }, textos),
                 9);
        QCOMPARE(informe.component(QStringLiteral("ppDocument"))->text, QStringLiteral("carta.doc"));
        QCOMPARE(informe.component(QStringLiteral("ppTime"))->text, QStringLiteral("10:05:07"));
        // The job has no user, so the summary shows "Anónimo".
        QCOMPARE(informe.component(QStringLiteral("ppUsuario0"))->text, QStringLiteral("Anónimo"));
    }

    void theSummaryGoesToTheJobsPrinterAsPdf()
    {
        const QString falta = CupsPrivado::no_disponible();
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // Without a print server or pdftotext the test is skipped, except under CI, where it
        // fails.
        if (!falta.isEmpty() || pdftotext.isEmpty()) {
            if (qgetenv("CI") == "true")
                QFAIL(qPrintable(falta + QStringLiteral(" pdftotext")));
            QSKIP(qPrintable(falta.isEmpty() ? QStringLiteral("pdftotext is missing") : falta));
        }
        CupsPrivado cups;
        QString error;
        QVERIFY2(cups.arrancar(&error), qPrintable(error));
        // The sheet as the designer saved it: the user's label under the designer's name.
        {
            Report hoja;
            const QString ruta = s->folder.path() + QStringLiteral("/reports/Monitor.rtm");
            QVERIFY2(hoja.load(ruta, &error), qPrintable(error));
            // The copy the console loads is saved with the user label renamed, so the printed
            // sheet goes through the designer-name matching.
            hoja.component(QStringLiteral("ppUsuario0"))->name = QStringLiteral("ppUser");
            QVERIFY2(hoja.save(ruta, &error), qPrintable(error));
        }
        ReceptorImpresora receptor;
        QVERIFY2(cups.crear_cola(QStringLiteral("HP"), receptor.puerto(), &error), qPrintable(error));

        sesion("ANA", 100, true);
        QVERIFY(s->enviar(*a3, de3("IMPPAU\tHP\t17\tcarta.doc\t3\t2")));
        elegir(nodo(0, 0));
        ventana->ImprimirConResumenClick();
        QCOMPARE(impcon(), QByteArray("IMPCON\t2\tHP\t17"));
        cajas.clear();
        QVERIFY(s->enviar(*a3, de3("IMPCON\t2\tHP\t17\t1")));
        // Waits until the receiver has one job; on failure the server's log is shown.
        QVERIFY2(receptor.esperar(1), qPrintable(cups.registro()));
        // The text of the summary the printer got as job n.
        QTemporaryDir dir;
        // Writes job n to a PDF file and returns pdftotext's non-empty lines; anything that is not
        // a PDF, or a conversion that does not finish in 30 s, returns an empty list, so the
        // checks below fail and show what was read.
        const auto hoja = [&](int n) {
            QFile pdf(dir.filePath(QStringLiteral("resumen%1.pdf").arg(n)));
            if (!receptor.trabajos().value(n).startsWith("%PDF") || !pdf.open(QIODevice::WriteOnly))
                return QStringList();
            pdf.write(receptor.trabajos().at(n));
            pdf.close();
            QProcess p;
            p.start(pdftotext, {pdf.fileName(), QStringLiteral("-")});
            if (!p.waitForFinished(30000))
                return QStringList();
            return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        };
        // Every value expected on the sheet: document, pages, copies, printer, group, account,
        // short date and the job's time.
        const QStringList campos = {QStringLiteral("carta.doc"), QStringLiteral("3"), QStringLiteral("2"),
                                    QStringLiteral("HP"), QStringLiteral("Sala Norte"), QStringLiteral("ANA"),
                                    TextosFecha::fecha_corta(QDate(2026, 12, 16)), QStringLiteral("10:00:00")};
        const QStringList lineas = hoja(0);
        for (const QString &esperado : campos)
            QVERIFY2(lineas.contains(esperado), qPrintable(esperado + QLatin1Char('\n') + lineas.join(QLatin1Char('\n'))));
        // The print server's job title names the summary and the job number.
        QVERIFY(cups.titulos_trabajos().contains(QStringLiteral("Resumen ID 17")));
        // Nothing on the way showed a box.
        QVERIFY(cajas.isEmpty());
        QCOMPARE(s->valor("SELECT COUNT(*) FROM movcuentas").toInt(), 1);

        // Tried again from the printed node and confirmed again by the station: charged and
        // logged once more, the summary printed again, the job still in the printed list.
        elegir(nodo(2, 0));
        ventana->IntentarReimprimirClick();
        // Trying again sends code 3; the station's later confirmation is the same code 2 frame as
        // the first time.
        QCOMPARE(impcon(), QByteArray("IMPCON\t3\tHP\t17"));
        cajas.clear();
        QVERIFY(s->enviar(*a3, de3("IMPCON\t2\tHP\t17\t1")));
        QVERIFY2(receptor.esperar(2), qPrintable(cups.registro()));
        const QStringList otra = hoja(1);
        for (const QString &esperado : campos)
            QVERIFY2(otra.contains(esperado), qPrintable(esperado + QLatin1Char('\n') + otra.join(QLatin1Char('\n'))));
        QCOMPARE(cups.titulos_trabajos().count(QStringLiteral("Resumen ID 17")), 2);
        QCOMPARE(s->valor("SELECT COUNT(*) FROM movcuentas").toInt(), 2);
        {
            auto bloqueo = s->sala->lista_puestos.bloquear();
            // Each confirmation charged 3 pages × 2 copies, so the 100 of credit falls by 6 twice,
            // to 88.
            QCOMPARE(s->puesto(3)->credito_copias, 100 - 6 - 6);
        }
        QCOMPARE(eventos6(), QStringList({QStringLiteral("3 6"), QStringLiteral("3 6")}));
        QCOMPARE(nodo(2)->text(0), QStringLiteral("Trabajos impresos - 1"));
        QVERIFY(cajas.isEmpty());

        // No HP queue: one error, the charge and the event still there.
        QVERIFY(cups.quitar_cola(QStringLiteral("HP")));
        QVERIFY(s->enviar(*a3, de3("IMPPAU\tHP\t18\tb.doc\t1\t1")));
        elegir(nodo(0, 0));
        ventana->ImprimirConResumenClick();
        QCOMPARE(impcon(), QByteArray("IMPCON\t2\tHP\t18"));
        cajas.clear();
        QVERIFY(s->enviar(*a3, de3("IMPCON\t2\tHP\t18\t1")));
        // The error box comes later than the station's frame, hence QTRY_COMPARE.
        QTRY_COMPARE(cajas.size(), 1);
        QVERIFY2(cajas.at(0).contains(QStringLiteral("HP")), qPrintable(cajas.at(0)));
        // Letting events run once more checks that the failure shows one box and is not reported
        // twice.
        QCoreApplication::processEvents();
        QCOMPARE(cajas.size(), 1);
        // The charge and the event for job 18 are kept even though its summary could not be
        // printed.
        QCOMPARE(s->valor("SELECT COUNT(*) FROM movcuentas").toInt(), 3);
        QCOMPARE(eventos6(), QStringList({QStringLiteral("3 6"), QStringLiteral("3 6"), QStringLiteral("3 1")}));
    }

    // A queue that refuses jobs: the operator is told why in the console's language, and the
    // summary is not taken for printed; the station's job itself was printed and is charged once.
    void aRejectingQueueIsTold()
    {
        CupsPrivado cups;
        ReceptorImpresora receptor;
        // With no print server the test is skipped, except under CI, where servidor_impresion
        // stops the run.
        if (!servidor_impresion(cups, receptor))
            QSKIP("no print server here");
        QString error;
        QVERIFY2(cups.rechazar(QStringLiteral("HP"), QStringLiteral("Sin papel en la bandeja 2"), &error),
                 qPrintable(error));
        sesion("ANA", 100, true);
        QVERIFY(s->enviar(*a3, de3("IMPPAU\tHP\t17\tcarta.doc\t3\t2")));
        elegir(nodo(0, 0));
        pulsar(0, "ImprimirConResumen");
        QCOMPARE(impcon(), QByteArray("IMPCON\t2\tHP\t17"));
        cajas.clear();
        // The station confirms twice, and the accounts check below shows that the second
        // confirmation charges nothing more.
        for (int i = 0; i < 2; ++i)
            QVERIFY(s->enviar(*a3, de3("IMPCON\t2\tHP\t17\t1")));
        QTRY_COMPARE(cajas.size(), 1);
        const LanguageFile textos(QStringLiteral("ReportPrint"));
        // The box shows the refusal text with the printer's name and, on a new line, the queue's
        // reason, both in the console's language.
        QCOMPARE(cajas.at(0), texto("Atencion") + QLatin1Char('|')
                                  + textos.text(QStringLiteral("NoAcepta")).arg(QStringLiteral("HP")) + QLatin1Char('\n')
                                  + textos.text(QStringLiteral("Motivo")).arg(QStringLiteral("Sin papel en la bandeja 2"))
                                  + QLatin1Char('|') + QString::number(int(MessageBox::Icon::Error)));
        // The summary was refused, so it is not among the jobs the server took.
        QVERIFY(!cups.titulos_trabajos().contains(QStringLiteral("Resumen ID 17")));
        QCOMPARE(s->valor("SELECT COUNT(*) FROM movcuentas").toInt(), 1);
        QCOMPARE(nodo(2)->text(0), QStringLiteral("Trabajos impresos - 1"));

        // The queue takes jobs again: the reprint's summary reaches the printer, nothing is told.
        QVERIFY(cups.aceptar(QStringLiteral("HP")));
        elegir(nodo(2, 0));
        pulsar(1, "IntentarReimprimirItem");
        QCOMPARE(impcon(), QByteArray("IMPCON\t3\tHP\t17"));
        cajas.clear();
        QVERIFY(s->enviar(*a3, de3("IMPCON\t2\tHP\t17\t1")));
        QVERIFY2(receptor.esperar(1), qPrintable(cups.registro()));
        QVERIFY(receptor.trabajos().at(0).startsWith("%PDF"));
        QCOMPARE(cups.titulos_trabajos(), QStringList{QStringLiteral("Resumen ID 17")});
        QVERIFY(cajas.isEmpty());
        // The reprint's confirmation adds one charge to the first one.
        QCOMPARE(s->valor("SELECT COUNT(*) FROM movcuentas").toInt(), 2);
    }
};

QTEST_MAIN(TestFrmMonitor)
#include "test_frm_monitor.moc"
