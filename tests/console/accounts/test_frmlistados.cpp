/*
 * Drives the report-listing dialog end to end against a real database in a per-test folder, with a
 * fixed clock and every message box captured instead of shown. Each test builds the dialog through
 * dialogo(), clicks its buttons as an operator would, and then checks four things: the captured
 * boxes, the dialog's report and viewer, the temporary data files in the reports folder and, for
 * printing, a private print server with a printer receiver. init() installs the clock, the
 * database, the templates, the box answerer and an activity log holding one unreadable line.
 * cleanup() undoes them in reverse order. Several tests run timers on the window thread to prove
 * it keeps turning while the work happens elsewhere.
 */
#include "ConnectedDatabase.h"
#include "CupsPrivado.h"
#include "TestPaths.h"

#include "../../platform/informes/PdfText.h"

#include "UFrmlistados.h"
#include "UFrmprogress.h"
#include "UReorderListBox.h"

#include "DayNumber.h"
#include "Listados.h"
#include "TextCipher.h"
#include "LanguageFile.h"
#include "MessageBox.h"
#include "Paths.h"
#include "Report.h"
#include "ReportPrint.h"
#include "ReportViewer.h"
#include "URegistroActividad.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QComboBox>
#include <QDateEdit>
#include <QTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include <sys/stat.h>

namespace {

// One captured message box, recorded by the answerer set in init(), so tests can count boxes and
// compare their caption and text.
struct Box {
    QString caption;
    QString text;
};

} // namespace

// Qt Test object: each private slot except init and cleanup is a test function, and init and
// cleanup run around each one.
class TestFrmlistados : public QObject
{
    Q_OBJECT
private:
    // Held by pointer so that init() can build a fresh database and folder for every test and
    // cleanup() can destroy it before the clock is unset.
    std::unique_ptr<ConnectedDatabase> bd;
    // Fixed at 9:00 on the same day whose log init() writes, so "today" in the dialog and in the
    // tests' dates agree.
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
    // Filled by the answerer; tests clear it before the step whose boxes they count.
    QList<Box> boxes;

    // Lives inside the test database's folder, so it goes away with that folder.
    QString reports() const { return bd->folder.path() + QStringLiteral("/reports"); }

    // Copies the shipped templates into a fresh reports folder; missingReportsFolderOneBox removes
    // the folder again to test that case.
    void copiarPlantillas()
    {
        QDir().mkpath(reports());
        const QDir source(QStringLiteral(MV_RESOURCES_DIR "/reports"));
        for (const QString &f : source.entryList(QDir::Files))
            QFile::copy(source.filePath(f), reports() + QLatin1Char('/') + f);
    }

    // Data files the dialog writes for a report match temp*.txt, so an empty list means none was
    // left behind.
    QStringList datos() const
    {
        return QDir(reports()).entryList({QStringLiteral("temp*.txt")}, QDir::Files);
    }

    // The list given to preparar feeds the station combo: defaultsAndPages expects "3" as its
    // first entry. The position selects the entry of the kind combo to start on.
    std::unique_ptr<TFrmlistados> dialogo(const QString &operador, int posicion)
    {
        auto d = std::make_unique<TFrmlistados>(bd->datos);
        d->operador = operador;
        d->preparar({QStringLiteral("3"), QStringLiteral("13")}, posicion);
        return d;
    }

    // A real click on the progress window's Cancel as soon as it shows with listo(); then
    // despues(). Tells whether it was clicked.
    std::shared_ptr<bool> cancelarCuando(TFrmlistados &d, const std::function<bool(TFrmprogress *)> &listo,
                                         const std::function<void()> &despues = {})
    {
        // Shared between the caller and the timer's lambda, so the caller can still read it after
        // the poll has stopped.
        auto pulsado = std::make_shared<bool>(false);
        // Parented to the dialog so it dies with it; at 1 ms it only fires while a blocking click
        // keeps the window thread's event loop turning.
        auto *sondeo = new QTimer(&d);
        sondeo->setInterval(1);
        connect(sondeo, &QTimer::timeout, &d, [&d, listo, despues, pulsado, sondeo] {
            auto *ventana = d.findChild<TFrmprogress *>();
            // Until the progress window exists, is visible and passes the caller's test, the tick
            // returns and the poll tries again on the next one.
            if (!ventana || !ventana->isVisible() || !listo(ventana))
                return;
            QTest::mouseClick(ventana->Cancelar, Qt::LeftButton);
            *pulsado = true;
            // Stopped before despues runs, so there is only one click and despues runs once.
            sondeo->stop();
            if (despues)
                despues();
        });
        sondeo->start();
        return pulsado;
    }

    // The raw bytes of the database file, compared before and after to show nothing was written;
    // an empty array if it cannot be opened.
    QByteArray fichero_bd() const
    {
        QFile f(bd->datos.ruta());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Inserts n movements spread over the last dias days: with n=300 and dias=20, i=0 falls on
    // hoy-20, i=150 on hoy-10 and i=299 on hoy, because 1*20/300 truncates to 0. Every i divisible
    // by 3 goes to "ana" and the rest to "zoe", and every fifth one has TIPOMOV 1.
    void movimientos(int n, int dias)
    {
        QVERIFY(bd->cuenta_en_bd(QStringLiteral("zoe"), QStringLiteral("p"), "2", 0));
        QVERIFY(bd->cuenta_en_bd(QStringLiteral("ana"), QStringLiteral("p"), "1", 0));
        // One transaction for all rows keeps hundreds of inserts quick.
        QVERIFY(bd->sql("BEGIN"));
        const int hoy = DayNumber::fromDate(clock.today());
        for (int i = 0; i < n; ++i)
            QVERIFY(bd->sql("INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, HORA, CONCEPTO, SALDOTI_ANT_BONO, "
                            "SALDOTI_MOV_BONO, SALDOTI_FIN_BONO) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                            {i % 3 ? QStringLiteral("zoe") : QStringLiteral("ana"), i % 5 == 0 ? 1 : 0,
                             hoy - (n - i) * dias / n, 3600 + i, QStringLiteral("mov %1").arg(i), 600 + i, -60, 540 + i}));
        QVERIFY(bd->sql("COMMIT"));
    }

    // click() emits the button's signal directly, without a mouse event, so the dialog need not be
    // shown.
    static void pulsar(TFrmlistados &d, const char *boton)
    {
        auto *b = d.findChild<QPushButton *>(QLatin1String(boton));
        QVERIFY(b);
        b->click();
    }

private slots:
    void init()
    {
        // Set before the database is made, so everything built from here on reads the fixed time.
        Clock::set(&clock);
        bd = std::make_unique<ConnectedDatabase>();
        copiarPlantillas();
        boxes.clear();
        // Every box is answered Ok at once and recorded, so no box blocks a test.
        MessageBox::setAnswerer([this](const MessageBox::Shown &s) {
            boxes.append({s.caption, s.text});
            return QMessageBox::Ok;
        });
        // An operator with some report rights; "ana" has no row of its own.
        QVERIFY(bd->sql("INSERT INTO operadores (NOMBRE, PASS, LISTACT, LISTCUE, LISTMOV, INFESTCLI, INFESTPUE, "
                        "DISINFORMES) VALUES ('Ana', 'x', 1, 0, 1, 0, 1, 0)"));
        // Today's log holds a line that is no number: reading it shows a box of its own.
        QFile log(RegistroActividad::fichero_del_dia(QDate(2026, 3, 2)));
        // Written for the clock's day, so any listing that reads today's log meets the bad line.
        QVERIFY(log.open(QIODevice::WriteOnly));
        // Lines in the log end in CR LF.
        log.write(RegistroActividad::cifrar_linea("mañana\t3\t1\tana\tPREPAGO\t60\t\t\tADMIN\t") + "\r\n");
    }

    void cleanup()
    {
        // Reverse of init(): the answerer goes first, then the database, then the clock.
        MessageBox::setAnswerer({});
        bd.reset();
        Clock::set(nullptr);
    }

    void defaultsAndPages()
    {
        // Position 9 is past the six kinds, and the combo falls back to index 0.
        auto d = dialogo(QStringLiteral("ADMIN"), 9);
        auto *combo = d->findChild<QComboBox *>(QStringLiteral("PTImageCombo"));
        QCOMPARE(combo->count(), 6);
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(combo->itemText(3), QStringLiteral("Movimientos de crédito de impresión"));
        auto *pages = d->findChild<QStackedWidget *>();
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("Tab2"));
        auto *puestos = d->findChild<QComboBox *>(QStringLiteral("Tab2CmbPuestos"));
        // The station combo stays disabled and empty until option 1 is picked; picking option 0
        // empties it again.
        QVERIFY(!puestos->isEnabled());
        QCOMPARE(puestos->currentIndex(), -1);
        d->findChild<QRadioButton *>(QStringLiteral("Tab2Opciones1"))->click();
        QVERIFY(puestos->isEnabled());
        QCOMPARE(puestos->currentText(), QStringLiteral("3"));
        d->findChild<QRadioButton *>(QStringLiteral("Tab2Opciones0"))->click();
        QCOMPARE(puestos->currentIndex(), -1);

        // Positions 2 and 3 share page Tab5 but give kinds 5 and 13, so the page alone does not
        // tell the kind.
        const struct {
            int posicion;
            const char *pagina;
            int tipo;
        } casos[] = {{0, "Tab2", 2}, {1, "Tab3", 3}, {2, "Tab5", 5}, {3, "Tab5", 13}, {4, "Tab12", 12}, {5, "Tab11", 11}};
        for (const auto &c : casos) {
            combo->setCurrentIndex(c.posicion);
            QCOMPARE(pages->currentWidget()->objectName(), QLatin1String(c.pagina));
            QCOMPARE(d->tipo_activo(), c.tipo);
        }
        // Label45 carries the active kind in its "tag" property and its title in its text;
        // position 3 gives 13.
        auto *label45 = d->findChild<QLabel *>(QStringLiteral("Label45"));
        combo->setCurrentIndex(3);
        QCOMPARE(label45->property("tag").toInt(), 13);
        QCOMPARE(label45->text(), QStringLiteral("Movimientos de crédito de impresión"));
        auto *lista = d->findChild<TPBReorderListBox *>(QStringLiteral("PBReorderListBox"));
        QCOMPARE(lista->count(), 5);
        QCOMPARE(lista->item(4)->text(), QStringLiteral("05: Ultima visita"));

        // Of the two accounts made here, only "zoe" is listed by Tab5CmbCuentas, so the one made
        // with "9" is left out.
        QVERIFY(bd->cuenta_en_bd(QStringLiteral("zoe"), QStringLiteral("p"), "2", 0));
        QVERIFY(bd->cuenta_en_bd(QStringLiteral("oculta"), QStringLiteral("p"), "9", 0));
        auto *cuentas = d->findChild<QComboBox *>(QStringLiteral("Tab5CmbCuentas"));
        QVERIFY(!cuentas->isEnabled());
        d->findChild<QRadioButton *>(QStringLiteral("Tab5Opciones1"))->click();
        QVERIFY(cuentas->isEnabled());
        QCOMPARE(cuentas->count(), 1);
        QCOMPARE(cuentas->itemText(0), QStringLiteral("zoe"));
    }

    // Operator rows x kinds, preview and design, letter case of the name.
    void rightsTable()
    {
        // The exact refusal text, with the operator's name, two CRs and the message.
        const QString refusal = QStringLiteral("Ana:\r\rNo tiene permiso para realizar esta operación.");
        // Concedido yields a report or a log read, Rechazado yields exactly one refusal box, and
        // Callado yields no box, no report and no data file.
        struct Caso {
            const char *operador;
            int posicion;
            const char *boton;
            enum { Concedido, Rechazado, Callado } resultado;
        };
        const QList<Caso> casos = {
            {"Ana", 0, "BtnPreview", Caso::Concedido},   // LISTACT
            {"Ana", 1, "BtnPreview", Caso::Rechazado},   // LISTCUE
            {"Ana", 2, "BtnPreview", Caso::Concedido},   // LISTMOV
            {"Ana", 3, "BtnPreview", Caso::Concedido},   // LISTMOV
            {"Ana", 4, "BtnPreview", Caso::Concedido},   // INFESTPUE
            {"Ana", 5, "BtnPreview", Caso::Rechazado},   // INFESTCLI
            {"Ana", 0, "BtnTemplate", Caso::Rechazado},  // DISINFORMES, with the kind's right
            {"Ana", 1, "BtnTemplate", Caso::Rechazado},
            {"Ana", 5, "BtnTemplate", Caso::Rechazado},
            {"ana", 0, "BtnPreview", Caso::Callado},     // no row with that letter case
            {"ana", 2, "BtnPreview", Caso::Callado},
            {"ANA", 4, "BtnTemplate", Caso::Callado},
            {"Nadie", 5, "BtnPreview", Caso::Callado},
        };
        // Each case gets a new dialog and an empty box list, so counts hold per case.
        for (const Caso &c : casos) {
            const QString what = QStringLiteral("%1 %2 %3").arg(QLatin1String(c.operador)).arg(c.posicion).arg(QLatin1String(c.boton));
            boxes.clear();
            auto d = dialogo(QLatin1String(c.operador), c.posicion);
            pulsar(*d, c.boton);
            const int tipo = d->tipo_activo();
            // Kinds 2, 11 and 12 read the activity log. For them the only box is init's bad line,
            // and their data file is gone once the box has shown.
            const bool delRegistro = tipo == 2 || tipo == 11 || tipo == 12;
            switch (c.resultado) {
            case Caso::Rechazado:
                QVERIFY2(boxes.size() == 1, qPrintable(what));
                QCOMPARE(boxes[0].text, refusal);
                QCOMPARE(boxes[0].caption, QStringLiteral("Atención"));
                QVERIFY2(!d->informe(), qPrintable(what));
                QVERIFY2(datos().isEmpty(), qPrintable(what));
                break;
            case Caso::Callado:
                QVERIFY2(boxes.isEmpty(), qPrintable(what));
                QVERIFY2(!d->informe(), qPrintable(what));
                QVERIFY2(datos().isEmpty(), qPrintable(what));
                break;
            case Caso::Concedido:
                if (delRegistro) {
                    // The log was read: its bad line is the one box, and no data file is left.
                    QVERIFY2(boxes.size() == 1, qPrintable(what));
                    QVERIFY2(boxes[0].text.contains(RegistroActividad::fichero_del_dia(QDate(2026, 3, 2))), qPrintable(what));
                    QVERIFY2(datos().isEmpty(), qPrintable(what));
                } else {
                    QVERIFY2(boxes.isEmpty(), qPrintable(what));
                    QVERIFY2(d->viewer()->report(), qPrintable(what));
                }
                break;
            }
        }
    }

    void dataFileOwnerOnlyAndRemovedOnClose()
    {
        // Removing the log with the bad line and logging one good event leaves a listing with no
        // box.
        QFile::remove(RegistroActividad::fichero_del_dia(QDate(2026, 3, 2)));
        QString error;
        QVERIFY(RegistroActividad::registrar_evento(3, QStringLiteral("ana"), 1, QStringLiteral("ADMIN"), 2, 3725, &error));
        auto d = dialogo(QStringLiteral("ADMIN"), 0);
        pulsar(*d, "BtnPreview");
        QVERIFY(boxes.isEmpty());
        QVERIFY(d->viewer()->report());
        QCOMPARE(d->ficheros_datos().size(), 1);
        const QString fichero = d->ficheros_datos().first();
        // The data file must have mode 0600, so only its owner can read or write it.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(fichero).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);

        // Enter in an empty page box: the viewer stays, no box.
        auto *pagina = d->findChild<QLineEdit *>(QStringLiteral("mskPreviewPage"));
        QCOMPARE(pagina->text(), QStringLiteral("1"));
        // Enter on an empty page box leaves the viewer on page 0, the first page counted from
        // zero, and shows no box.
        pagina->clear();
        QTest::keyClick(pagina, Qt::Key_Return);
        QVERIFY(boxes.isEmpty());
        QCOMPARE(d->viewer()->currentPage(), 0);

        // Closing the dialog deletes the data file.
        d->findChild<QPushButton *>(QStringLiteral("BtnSalir"))->click();
        QVERIFY(!QFile::exists(fichero));
    }

    // Closing the dialog frees its report on a worker while the window thread goes on: a
    // handler the report holds goes with it, and waits there for a tick of the window thread.
    // The data file goes too, and the dialog closes once.
    void closingFreesTheReportOffTheWindowThread()
    {
        // Before the dialog: a report left to its destructor still finds them.
        enum Liberado { No, EnLaVentana, FueraConTic, FueraSinTic };
        // liberado records where and how Testigo was destroyed; tic turns true on any tick of the
        // window thread's timer.
        std::atomic<int> liberado{No};
        std::atomic<bool> tic{false};
        QFile::remove(RegistroActividad::fichero_del_dia(QDate(2026, 3, 2)));
        QString error;
        QVERIFY(RegistroActividad::registrar_evento(3, QStringLiteral("ana"), 1, QStringLiteral("ADMIN"), 2, 3725, &error));
        auto d = dialogo(QStringLiteral("ADMIN"), 0);
        d->show();
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnPreview")), Qt::LeftButton);
        QVERIFY(d->informe());
        // value(0) gives an empty name if no file is listed, and the QVERIFY on the next line then
        // fails.
        const QString fichero = d->ficheros_datos().value(0);
        QVERIFY(QFile::exists(fichero));
        QString detalle;
        // The first text component of the detail band, so that a handler can be hung on it.
        for (const ReportComponent &c : d->informe()->reportTemplate().bands[ReportTemplate::Detail].components)
            if (detalle.isEmpty() && c.isText())
                detalle = c.name;

        // On the window thread its destructor records EnLaVentana at once. Elsewhere it waits up
        // to 20 s for tic, so FueraConTic proves the window thread ran while the worker was
        // freeing it.
        struct Testigo {
            Testigo(std::atomic<int> &l, std::atomic<bool> &t) : liberado(l), tic(t) {}
            std::atomic<int> &liberado;
            std::atomic<bool> &tic;
            ~Testigo()
            {
                if (QThread::currentThread() == qApp->thread()) {
                    liberado = EnLaVentana;
                    return;
                }
                QElapsedTimer espera;
                espera.start();
                while (!tic && espera.elapsed() < 20000)
                    QThread::msleep(1);
                liberado = tic ? FueraConTic : FueraSinTic;
            }
        };
        // The handler's lambda holds the second reference. After reset the report holds the only
        // one, so Testigo dies wherever the report is freed.
        auto testigo = std::make_shared<Testigo>(liberado, tic);
        QVERIFY(d->informe()->setTextHandler(detalle, [testigo](QString &, const ReportContext &) {}));
        testigo.reset();

        QSignalSpy cierres(d.get(), &QDialog::finished);
        QTimer reloj;
        reloj.setInterval(0);
        // A zero-interval timer fires on every turn of the window thread's loop, so tic only turns
        // true if that loop runs while the report is being freed.
        connect(&reloj, &QTimer::timeout, this, [&] {
            tic = true;
            // Escape while the report goes changes nothing.
            QTest::keyClick(d.get(), Qt::Key_Escape);
        });
        reloj.start();
        // The click returns only after closing ends, and the timer is stopped then.
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnSalir")), Qt::LeftButton);
        reloj.stop();
        QCOMPARE(liberado.load(), int(FueraConTic));
        QVERIFY(!d->informe());
        QVERIFY(!d->viewer()->report());
        QVERIFY(!QFile::exists(fichero));
        QVERIFY(!d->isVisible());
        // finished fires exactly once, despite the Escapes pressed during the close.
        QCOMPARE(cierres.count(), 1);
    }

    // The logs are read off the window thread: its timers keep firing and the buttons are
    // disabled meanwhile.
    void windowThreadRunsWhileTheLogsAreRead()
    {
        // 60 days of 3000 lines each make 180000 lines, enough for the reading to span many timer
        // ticks.
        const QDate desde(2026, 1, 1);
        const TextCipher cifra = RegistroActividad::cifra_registro();
        for (int d = 0; d < 60; ++d) {
            const QDate dia = desde.addDays(d);
            QByteArray out;
            for (int i = 0; i < 3000; ++i)
                out += cifra.encrypt(RegistroActividad::linea_plana(
                           DayNumber::serial(QDateTime(dia, QTime(8, 0).addSecs(i))), 1 + i % 40, 1,
                           QStringLiteral("c%1").arg(i % 300), 2, 60 + i, QStringLiteral("ADMIN"))) +
                       "\r\n";
            QFile f(RegistroActividad::fichero_del_dia(dia));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(out);
        }
        // Position 5 is kind 11, a listing read from the logs; the date edits below span all 60
        // days.
        auto d = dialogo(QStringLiteral("ADMIN"), 5);
        d->findChild<QDateEdit *>(QStringLiteral("Tab11DateTime1"))->setDate(desde);
        d->findChild<QDateEdit *>(QStringLiteral("Tab11DateTime2"))->setDate(desde.addDays(59));
        auto *preview = d->findChild<QPushButton *>(QStringLiteral("BtnPreview"));
        int ticks = 0;
        int disabledTicks = 0;
        QTimer tick;
        tick.setInterval(0);
        // Counts every tick and the ticks on which preview is disabled; a nonzero second count
        // proves the loop ran during the read.
        connect(&tick, &QTimer::timeout, this, [&] {
            ++ticks;
            disabledTicks += preview->isEnabled() ? 0 : 1;
        });
        tick.start();
        preview->click();
        tick.stop();
        QVERIFY(boxes.isEmpty());
        QVERIFY(d->viewer()->report());
        QVERIFY2(disabledTicks > 0, qPrintable(QString::number(ticks)));
        // The button is enabled again once the read ends.
        QVERIFY(preview->isEnabled());
    }

    // A day whose log has damaged lines: the listing shows the rest of the day, and one box
    // tells how many lines of which day's log could not be read.
    void damagedLinesAreToldByDay()
    {
        const QString log = RegistroActividad::fichero_del_dia(QDate(2026, 3, 2));
        QFile::remove(log);
        QString error;
        // Twenty good events, each to be one line of the data file.
        for (int i = 0; i < 20; ++i)
            QVERIFY(RegistroActividad::registrar_evento(3, QStringLiteral("ana"), 1, QStringLiteral("ADMIN"), 2, 60 + i, &error));
        {
            QFile f(log);
            QVERIFY(f.open(QIODevice::Append));
            // Two damaged lines follow: raw bytes that were never encrypted, and an encrypted line
            // cut to its first 10 bytes.
            f.write("@@ da\xF1\x61\x64\x61 @@\r\n");
            f.write(RegistroActividad::cifrar_linea("46000.5\t3\t1\tana\tPREPAGO\t60\t\t\tADMIN\t").left(10) + "\r\n");
        }
        auto d = dialogo(QStringLiteral("ADMIN"), 0);
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnPreview")), Qt::LeftButton);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].text.contains(log), qPrintable(boxes[0].text));
        QVERIFY2(boxes[0].text.contains(QLocale().toString(QDate(2026, 3, 2), QLocale::ShortFormat)), qPrintable(boxes[0].text));
        // The box names the log file, the day in the locale's short format and the count of 2
        // unreadable lines.
        QVERIFY2(boxes[0].text.contains(QStringLiteral(" 2 ")), qPrintable(boxes[0].text));
        QVERIFY(d->viewer()->report());
        QFile datos(d->ficheros_datos().value(0));
        QVERIFY(datos.open(QIODevice::ReadOnly));
        // One line per good event; the damaged lines add none.
        QCOMPARE(datos.readAll().count('\n'), 20);
    }

    // A template that names a column the accounts lack, or holds a font no page can print, is
    // refused with one box saying which file, where and why, in the console's language.
    void hostileTemplatesAreTold()
    {
        const QString plantilla = reports() + QStringLiteral("/cuentas_01.rtm");
        QFile f(plantilla);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray original = f.readAll();
        f.close();
        struct Caso {
            QByteArray de, a;
            QString dice;
        } casos[] = {
            {"\"field\": \"Nombre\"", "\"field\": \"Nombrex\"",
             QStringLiteral(": el campo \"Nombrex\" no está en los datos del informe")},
            {"\"size\": 9", "\"size\": 1e30", QStringLiteral(".font: size vale 1e+30 y debe estar entre 1 y 200")},
        };
        for (const Caso &c : casos) {
            // The text to replace must be in the shipped template, or the case would test nothing.
            QVERIFY(original.contains(c.de));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Replacing on a copy keeps original intact for the next case.
            f.write(QByteArray(original).replace(c.de, c.a));
            f.close();
            boxes.clear();
            auto d = dialogo(QStringLiteral("ADMIN"), 1);
            pulsar(*d, "BtnPreview");
            QCOMPARE(boxes.size(), 1);
            // The box starts with the template's path and ": bands." and ends with the reason, so
            // it says which file, where and why.
            QVERIFY2(boxes[0].text.startsWith(plantilla + QStringLiteral(": bands.")) && boxes[0].text.endsWith(c.dice),
                     qPrintable(boxes[0].text));
            QVERIFY(!d->viewer()->report());
        }
    }

    void missingReportsFolderOneBox()
    {
        // Removes the templates together with their folder; positions 0, 4 and 5 are kinds 2, 12
        // and 11, and each gives exactly one box naming the folder.
        QVERIFY(QDir(reports()).removeRecursively());
        for (int posicion : {0, 4, 5}) {
            boxes.clear();
            auto d = dialogo(QStringLiteral("ADMIN"), posicion);
            pulsar(*d, "BtnPreview");
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes[0].text.contains(reports()), qPrintable(boxes[0].text));
            QVERIFY(!d->viewer()->report());
        }
    }

    // The preview runs on a worker with a connection of its own, under the progress window: its
    // rows are those the whole statement gives on the dialog's connection, and its report reads
    // the same.
    void previewRowsAreThoseOfTheWholeStatement()
    {
        // The PDF text comparison needs pdftotext.
        if (!PdfText::available())
            QSKIP("pdftotext is missing (poppler-utils)");
        // 300 movements over 20 days. From hoy-12, the dates fall in the span from i=106 on, which
        // leaves 194 movements, well above 100.
        movimientos(300, 20);
        auto d = dialogo(QStringLiteral("ADMIN"), 2);
        d->findChild<QDateEdit *>(QStringLiteral("Tab5DateTime1"))->setDate(clock.today().addDays(-12));
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnPreview")), Qt::LeftButton);
        QVERIFY(boxes.isEmpty());
        QVERIFY(d->informe());
        QVERIFY(!d->findChild<TFrmprogress *>()->isVisible());
        const int hoy = DayNumber::fromDate(clock.today());
        // The same query is run here for the same span on the test's own connection, and all of
        // its rows are read in one go.
        const Listados::Consulta c =
            Listados::consulta_movimientos(5, true, {}, Listados::Movimientos::Todos, hoy - 12, hoy);
        Statement st = bd->db().query(c.sql(), c.parametros());
        auto entera = std::make_shared<QueryPipeline>();
        QString error;
        QVERIFY(entera->read(st, &error));
        QCOMPARE(d->informe()->pipeline()->recordCount(), entera->recordCount());
        QVERIFY(entera->recordCount() > 100);
        // A report prepared directly from those rows must print the same lines of PDF text as the
        // dialog's report.
        Report antes;
        QVERIFY2(Listados::preparar(antes, 5, false, entera, clock.today().addDays(-12), clock.today(), &error),
                 qPrintable(error));
        const QStringList texto = PdfText::lines(PdfText::of(antes));
        QCOMPARE(PdfText::lines(PdfText::of(*d->informe())), texto);
    }

    // Cancel while the preview reads: no report, no box, no file, the database as it was. The
    // file is held by another writer for a moment, so that the reading is sure to be on when
    // Cancel is clicked; the window thread answers meanwhile.
    void cancelDuringAPreviewLeavesNothing()
    {
        // 200 movements over 10 days, from hoy-10.
        movimientos(200, 10);
        auto d = dialogo(QStringLiteral("ADMIN"), 2);
        d->findChild<QDateEdit *>(QStringLiteral("Tab5DateTime1"))->setDate(clock.today().addDays(-10));
        d->show();
        const QByteArray antes = fichero_bd();
        // The exclusive transaction on the test's connection holds back the worker's own
        // connection, so the reading is blocked when Cancel is clicked; despues commits and
        // releases it.
        QVERIFY(bd->db().exec(QStringLiteral("BEGIN EXCLUSIVE")));
        // The listo test always accepts, so Cancel is clicked as soon as the progress window
        // shows.
        const auto pulsado = cancelarCuando(*d, [](TFrmprogress *) { return true; },
                                            [this] { bd->db().exec(QStringLiteral("COMMIT")); });
        int latidos = 0;
        QTimer latido;
        latido.setInterval(10);
        connect(&latido, &QTimer::timeout, this, [&] { ++latidos; });
        latido.start();
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnPreview")), Qt::LeftButton);
        latido.stop();
        QVERIFY(*pulsado);
        // Not in a transaction any more, so despues's COMMIT ran.
        QVERIFY(!bd->db().inTransaction());
        QVERIFY(!d->informe());
        QVERIFY(!d->viewer()->report());
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.value(0).text));
        QVERIFY(datos().isEmpty());
        // The database file is byte for byte as before the preview.
        QVERIFY(fichero_bd() == antes);
        QVERIFY(!d->findChild<TFrmprogress *>()->isVisible());
        QVERIFY(d->findChild<QPushButton *>(QStringLiteral("BtnPreview"))->isEnabled());
        // Nothing of the stopped one stays in the way of the next.
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnPreview")), Qt::LeftButton);
        QVERIFY(d->viewer()->report());
        QVERIFY(d->informe()->pipeline()->recordCount() > 100);
    }

    // "&Imprimir" draws the pages on a worker under the progress window, which tells the page
    // ("Página 1 de N"); Cancel there leaves nothing printed: no job reaches the print server, no
    // file is left, no box. The first page's drawing waits for the click, so that it lands
    // while the pages are drawn.
    void cancelDuringAPrintLeavesNothingPrinted()
    {
        // Gives the reason the private print server cannot run, or empty if it can. On CI that is
        // a failure; elsewhere the test is skipped.
        const QString falta = CupsPrivado::no_disponible();
        if (!falta.isEmpty()) {
            if (qgetenv("CI") == "true")
                QFAIL(qPrintable(falta));
            QSKIP(qPrintable(falta));
        }
        CupsPrivado cups;
        ReceptorImpresora receptor;
        QString error;
        QVERIFY2(cups.arrancar(&error), qPrintable(error));
        QVERIFY2(cups.crear_cola(QStringLiteral("Oficina"), receptor.puerto(), &error), qPrintable(error));
        QTemporaryDir temporal;
        // TMPDIR points into the temporary folder while printing, so any spool file shows up
        // there; the guard restores the old value.
        const QByteArray tmpAntes = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporal.path()));
        const auto restaurar = qScopeGuard([tmpAntes] { qputenv("TMPDIR", tmpAntes); });
        QVERIFY(bd->sql("BEGIN"));
        // 200 accounts, c000 to c199 through the zero-padded arg, give a report of more than two
        // pages.
        for (int i = 0; i < 200; ++i)
            QVERIFY(bd->cuenta_en_bd(QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("p"), "2",
                                     60 * i));
        QVERIFY(bd->sql("COMMIT"));
        auto d = dialogo(QStringLiteral("ADMIN"), 1);
        d->show();
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnPreview")), Qt::LeftButton);
        QVERIFY(d->viewer()->report());
        const int paginas = d->informe()->pageCount();
        QVERIFY(paginas > 2);
        auto *ventana = d->findChild<TFrmprogress *>();
        QString detalle;
        for (const ReportComponent &c : d->informe()->reportTemplate().bands[ReportTemplate::Detail].components)
            if (detalle.isEmpty() && c.isText())
                detalle = c.name;
        // On a worker the handler waits up to 20 s for Cancel, so the first page is still being
        // drawn when the click lands. On the window thread it returns at once.
        QVERIFY(d->informe()->setTextHandler(detalle, [ventana](QString &, const ReportContext &) {
            if (QThread::currentThread() == qApp->thread())
                return;
            QElapsedTimer espera;
            espera.start();
            while (!ventana->cancelado() && espera.elapsed() < 20000)
                QThread::msleep(1);
        }));
        // The progress label's text for page 1, taken from the ReportPrint language file.
        const QString primera =
            LanguageFile(QStringLiteral("ReportPrint")).text(QStringLiteral("Pagina")).arg(1).arg(paginas);
        QCOMPARE(primera, QStringLiteral("Página 1 de %1").arg(paginas));
        const QString pdf = temporal.filePath(QStringLiteral("informe.pdf"));
        // One run to the print queue and one to a PDF file, each cancelled on its first page.
        for (const bool aCola : {true, false}) {
            boxes.clear();
            ReportPrint::setDialogAnswer([&](QPrinter &printer) {
                if (aCola) {
                    printer.setPrinterName(QStringLiteral("Oficina"));
                } else {
                    printer.setOutputFormat(QPrinter::PdfFormat);
                    printer.setOutputFileName(pdf);
                }
                return true;
            });
            // Cancel is clicked once the label shows page 1.
            const auto pulsado = cancelarCuando(*d, [&](TFrmprogress *v) { return v->Label2->text() == primera; });
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnPrint")), Qt::LeftButton);
            ReportPrint::setDialogAnswer({});
            QVERIFY(*pulsado);
            QVERIFY2(boxes.isEmpty(), qPrintable(boxes.value(0).text));
            QVERIFY(!ventana->isVisible());
            // No PDF and no spool file is left in the temporary folder.
            QCOMPARE(QDir(temporal.path()).entryList(QDir::Files), QStringList());
        }
        // No job reaches the receiver within 1.5 s, and the server holds none.
        QVERIFY(!receptor.esperar(1, 1500));
        QVERIFY(cups.trabajos().isEmpty());
    }

    // "&Imprimir" to a queue that refuses jobs: the operator is told why, in the console's
    // language, rather than the report being taken for printed.
    void printingToARefusingQueueIsTold()
    {
        const QString falta = CupsPrivado::no_disponible();
        if (!falta.isEmpty()) {
            if (qgetenv("CI") == "true")
                QFAIL(qPrintable(falta));
            QSKIP(qPrintable(falta));
        }
        CupsPrivado cups;
        ReceptorImpresora receptor;
        QString error;
        QVERIFY2(cups.arrancar(&error), qPrintable(error));
        QVERIFY2(cups.crear_cola(QStringLiteral("Oficina"), receptor.puerto(), &error), qPrintable(error));
        // One account, so the report has a row to print.
        QVERIFY(bd->cuenta_en_bd(QStringLiteral("zoe"), QStringLiteral("p"), "2", 0));
        auto d = dialogo(QStringLiteral("ADMIN"), 1);
        d->show();
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnPreview")), Qt::LeftButton);
        QVERIFY(d->viewer()->report());
        boxes.clear();
        // The queue begins to refuse jobs while the dialog is open.
        ReportPrint::setDialogAnswer([&](QPrinter &printer) {
            printer.setPrinterName(QStringLiteral("Oficina"));
            // The queue is made to refuse from inside the print dialog's answer, whose result
            // becomes the dialog's acceptance.
            return cups.rechazar(QStringLiteral("Oficina"), QStringLiteral("Sin papel"));
        });
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnPrint")), Qt::LeftButton);
        ReportPrint::setDialogAnswer({});
        QCOMPARE(boxes.size(), 1);
        const LanguageFile textos(QStringLiteral("ReportPrint"));
        // One box: the refusal naming the queue, a newline, and then the server's reason, both
        // from the ReportPrint language file.
        QCOMPARE(boxes[0].text, textos.text(QStringLiteral("NoAcepta")).arg(QStringLiteral("Oficina")) + QLatin1Char('\n')
                                    + textos.text(QStringLiteral("Motivo")).arg(QStringLiteral("Sin papel")));
        QVERIFY(cups.trabajos().isEmpty());
    }
};

// Widgets need a QApplication; qExec runs the private slots with init and cleanup around each one.
int main(int argc, char **argv)
{
    // Built before the test object, so the dialogs the tests create have an application.
    QApplication app(argc, argv);
    TestFrmlistados t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_frmlistados.moc"
