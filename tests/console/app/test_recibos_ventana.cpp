// The two receipts asked for from the main window, through a print server of the test's own:
// the credentials of the accounts view's current account and the journal's selected movement.
#include "CupsPrivado.h"
#include "LoginAdmin.h"
#include "MessageBox.h"
#include "ProgramEntry.h"
#include "ProgramFolderFixture.h"

#include "Clock.h"
#include "Contenido.h"
#include "DayNumber.h"
#include "Impresoras.h"
#include "LanguageFile.h"
#include "Recibos.h"
#include "RejillaCuentas.h"
#include "Report.h"
#include "ReportPrint.h"
#include "UMain.h"
#include "Umdatos.h"
#include "VistaContenido.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBox>
#include <QTreeWidget>

#include <cups/ipp.h>

// The print server and the receiving printer are started once for all tests. Each test gets a
// fresh folder, database and main window through init and cleanup.
class TestRecibosVentana : public QObject
{
    Q_OBJECT

    std::unique_ptr<CupsPrivado> cups;
    // Collects the bytes of each job the Tickets queue sends to its port. esperar waits for a job
    // count, with a timeout in milliseconds.
    std::unique_ptr<ReceptorImpresora> receptor;
    std::unique_ptr<ProgramFolderFixture> folder;
    std::unique_ptr<ProgramEntry> entry;
    // A QPointer lets cleanup tell whether the main window is still alive before closing it.
    QPointer<TFrmMain> main;
    // The test's own connection, used to seed rows and settings before the window starts.
    TDatos datos;
    QList<MessageBox::Shown> cajas;

    // What the receipt printer must get: the text under the settings' header and footer, then
    // the 15 cut codes (no printer.ini: zeros).
    static TRecibos recibos()
    {
        // The header and footer match TXTCUENTA_INI and TXTCUENTA_FIN as init sets them.
        TRecibos r;
        r.cabecera = QStringLiteral("CIBER");
        r.pie = QStringLiteral("Gracias");
        return r;
    }

    // Tests that change opciones do so before calling this, so the window starts with those
    // settings.
    void arrancar()
    {
        entry = std::make_unique<ProgramEntry>();
        main = cargar_consola(*entry);
        QVERIFY(main);
    }

    // The accounts view, as the operator opens it.
    void mostrar_cuentas()
    {
        main->findChild<QToolBox *>(QStringLiteral("JvNavegacion"))->setCurrentIndex(2);
        auto *arbol = main->findChild<QTreeWidget *>(QStringLiteral("JvNavegacionTreeView2"));
        arbol->setCurrentItem(arbol->topLevelItem(2));
        // Makes ANA the current account, so imprimir_login has an account to print.
        main->rejilla_cuentas()->ir_a(QStringLiteral("ANA"));
    }

private slots:
    void initTestCase()
    {
        // An empty reason means the print server can be run. When CI is "true", a missing server
        // fails the run instead of skipping it.
        const QString falta = CupsPrivado::no_disponible();
        if (!falta.isEmpty()) {
            if (qgetenv("CI") == "true")
                QFAIL(qPrintable(falta));
            QSKIP(qPrintable(falta));
        }
        qputenv("MENHIRVISTA_PORT", "0");
        cups = std::make_unique<CupsPrivado>();
        QString error;
        QVERIFY2(cups->arrancar(&error), qPrintable(error));
        receptor = std::make_unique<ReceptorImpresora>();
        // The queue name matches impresoratick as init sets it, and its device is the receiver's
        // port.
        QVERIFY2(cups->crear_cola(QStringLiteral("Tickets"), receptor->puerto(), &error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        receptor.reset();
        cups.reset();
    }

    void init()
    {
        cajas.clear();
        // Every box is recorded and answered Ok, so no test ever blocks on a box.
        MessageBox::setAnswerer([this](const MessageBox::Shown &s) {
            cajas << s;
            return QMessageBox::Ok;
        });
        folder = std::make_unique<ProgramFolderFixture>();
        folder->makeDatabase();
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        // ANA's BONOTIEMPO of 5400 appears as "1:30:00" in the expected receipt, read as seconds:
        // 5400 / 3600 = 1.5 hours.
        QVERIFY(datos.db().execScript(QStringLiteral(
            "UPDATE opciones SET impresoratick = 'Tickets', TXTCUENTA_INI = 'CIBER', TXTCUENTA_FIN = 'Gracias';"
            "INSERT INTO cuentas (Login, PASS, BONOTIEMPO, Tipo) VALUES ('ANA', 's3cr3t', 5400, '0');")));
        // The movement is dated today through DayNumber, and it is the single row the movements
        // view is expected to list.
        QVERIFY(datos.db().exec(QStringLiteral("INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, HORA, CONCEPTO, "
                                               "SALDOTI_ANT_BONO, SALDOTI_MOV, SALDOTI_FIN_BONO, CONTA) "
                                               "VALUES ('ANA', 1, ?, 36000, 'Pack 10', 5, '10', 15, 0)"),
                                {DayNumber::fromDate(Clock::current().today())}));
    }

    void cleanup()
    {
        // The window is closed before its entry and the test's connection go, and the answerer is
        // cleared last.
        if (main)
            main->close();
        entry.reset();
        datos.desconectar();
        folder.reset();
        MessageBox::setAnswerer({});
    }

    void credentialsOfTheCurrentAccount()
    {
        arrancar();
        QVERIFY(main->registro_acciones().registrada(QStringLiteral("imprimir_login")));
        mostrar_cuentas();
        // Counting the jobs first lets esperar wait for exactly one more, for up to 30 seconds.
        const int antes = int(receptor->trabajos().size());
        QVERIFY(main->registro_acciones().ejecutar(QStringLiteral("imprimir_login")));
        QVERIFY(cajas.isEmpty());
        QVERIFY2(receptor->esperar(antes + 1, 30000), qPrintable(receptor->motivo()));
        // The date line is the moment of printing: compare the rest whole.
        const QByteArray recibido = receptor->trabajos().constLast();
        const QByteArray esperado = recibos().texto_cuenta(QStringLiteral("ANA"), QStringLiteral("s3cr3t"),
                                                          QStringLiteral("1:30:00")).toLatin1()
                                    + QByteArray(15, '\0');
        // Cuts from "FECHA: " up to the next newline. For example, "A\nFECHA: x\nB" becomes
        // "A\n\nB"; text without the marker is returned as is.
        const auto sin_fecha = [](QByteArray b) {
            const int i = int(b.indexOf("FECHA: "));
            return i < 0 ? b : b.left(i) + b.mid(b.indexOf('\n', i));
        };
        QCOMPARE(sin_fecha(recibido), sin_fecha(esperado));
        // The job must also carry its receipt title on the print server.
        QVERIFY(cups->titulos_trabajos().contains(QStringLiteral("Tarvenol ticket")));
    }

    void theSelectedMovement()
    {
        arrancar();
        QVERIFY(main->registro_acciones().registrada(QStringLiteral("imprimir_comprobante")));
        auto *contenido = main->findChild<TContenido *>();
        QVERIFY(contenido);
        contenido->mostrar_movimientos();
        TVistaContenido *lista = contenido->lista();
        QCOMPARE(lista->count(), 1);
        // Nothing selected: nothing printed.
        const int antes = int(receptor->trabajos().size());
        lista->seleccionar(-1);
        // The result is not checked; the action runs with no row selected.
        main->registro_acciones().ejecutar(QStringLiteral("imprimir_comprobante"));
        lista->seleccionar(0);
        // The seven texts of row 0 are passed in order to build the expected receipt.
        const QStringList campos = lista->modelo()->fila(0)->textos;
        QCOMPARE(campos.size(), 7);
        main->registro_acciones().ejecutar(QStringLiteral("imprimir_comprobante"));
        QVERIFY2(receptor->esperar(antes + 1, 30000), qPrintable(receptor->motivo()));
        QVERIFY(cajas.isEmpty());
        const QString texto = recibos().texto_movimiento(campos.at(0), campos.at(1), campos.at(2), campos.at(3),
                                                         campos.at(4), campos.at(5), campos.at(6));
        // Fifteen zero bytes follow the receipt text.
        QCOMPARE(receptor->trabajos().constLast(), texto.toLatin1() + QByteArray(15, '\0'));
        QVERIFY(texto.contains(QStringLiteral("Pack 10")));
    }

    // The operator asks for a receipt while a report is being printed (the report's own text
    // handler asks, so the request comes in the middle of the printing): refused with
    // "ImpresoraOcupada" and nothing reaches the print server. Once the report is printed the
    // same request prints.
    void refusedWhileAReportIsPrinting()
    {
        arrancar();
        mostrar_cuentas();
        Report informe;
        QString error;
        QVERIFY2(informe.reportTemplate().fromJson(
                     "{\"format\":\"menhirvista-report\",\"version\":1,\"name\":\"ocupada\",\"page\":{\"width\":210,"
                     "\"height\":297,\"margins\":[10,10,10,10]},\"bands\":{\"detail\":{\"height\":20,\"components\":"
                     "[{\"kind\":\"label\",\"name\":\"Etiqueta\",\"rect\":[0,0,100,6]}]}}}",
                     QStringLiteral("ocupada"), &error),
                 qPrintable(error));
        informe.layout();
        int pintadas = 0;
        qsizetype trabajosDurante = -1;
        const qsizetype trabajosAntes = cups->titulos_trabajos().size();
        // The handler sets the label text on every call. Only on the first call does it request a
        // receipt, while the report is printing, and record the server's job count at that moment.
        QVERIFY(informe.setTextHandler(QStringLiteral("Etiqueta"), [&](QString &texto, const ReportContext &) {
            texto = QStringLiteral("Informe en curso");
            if (pintadas++ > 0)
                return;
            main->registro_acciones().ejecutar(QStringLiteral("imprimir_login"));
            trabajosDurante = cups->titulos_trabajos().size();
        }));
        QTemporaryDir salida;
        // Answers the print dialog with PDF output into a temporary folder. The answer is cleared
        // right after, so later printing is unaffected.
        ReportPrint::setDialogAnswer([&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(salida.filePath(QStringLiteral("informe.pdf")));
            return true;
        });
        const bool impreso = ReportPrint::withDialog(informe, nullptr, &error);
        ReportPrint::setDialogAnswer({});
        QVERIFY2(impreso, qPrintable(error));
        QCOMPARE(pintadas, 1);
        QCOMPARE(cajas.size(), 1);
        QCOMPARE(cajas.at(0).text, LanguageFile(QStringLiteral("frmopciones")).text(QStringLiteral("ImpresoraOcupada")));
        QCOMPARE(cajas.at(0).icon, MessageBox::Icon::Error);
        // No job reached the server while the report was printing.
        QCOMPARE(trabajosDurante, trabajosAntes);

        const int antes = int(receptor->trabajos().size());
        QVERIFY(main->registro_acciones().ejecutar(QStringLiteral("imprimir_login")));
        QCOMPARE(cajas.size(), 1);
        // After the report, the same request adds exactly one job and shows no new box.
        QCOMPARE(cups->titulos_trabajos().size(), trabajosAntes + 1);
        QVERIFY2(receptor->esperar(antes + 1, 30000), qPrintable(receptor->motivo()));
        QVERIFY(receptor->trabajos().constLast().contains("s3cr3t"));
    }

    // The print server cuts the receipt's request off while its bytes are written (a long
    // header, a server taking at most 1024 bytes a request): the operator sees the server's
    // reason and the job is cancelled, not left waiting for its document.
    void aWriteFailureIsShownAndTheJobCancelled()
    {
        // A 2000-character header makes the request larger than the 1024-byte limit set below.
        QVERIFY(datos.db().exec(QStringLiteral("UPDATE opciones SET TXTCUENTA_INI = ?"), {QString(2000, QLatin1Char('C'))}));
        arrancar();
        mostrar_cuentas();
        QString error;
        QVERIFY2(cups->limitar_peticiones(1024, &error), qPrintable(error));
        main->registro_acciones().ejecutar(QStringLiteral("imprimir_login"));
        const QList<CupsPrivado::Trabajo> trabajos = cups->trabajos();
        // The limit is lifted right after the jobs are read, so later tests send requests of any
        // size.
        QVERIFY2(cups->limitar_peticiones(0, &error), qPrintable(error));
        QCOMPARE(cajas.size(), 1);
        QVERIFY2(cajas.at(0).text.contains(QLatin1String("Too Large"), Qt::CaseInsensitive), qPrintable(cajas.at(0).text));
        QCOMPARE(cajas.at(0).icon, MessageBox::Icon::Error);
        QVERIFY(!trabajos.isEmpty());
        QCOMPARE(trabajos.constLast().titulo, QStringLiteral("Tarvenol ticket"));
        // The job the failed write left behind must end up canceled on the server.
        QCOMPARE(trabajos.constLast().estado, int(IPP_JSTATE_CANCELED));
    }

    void noReceiptPrinterChosen()
    {
        // A queue name the server does not have; the expected answer is the conf_imp box.
        QVERIFY(datos.db().exec(QStringLiteral("UPDATE opciones SET impresoratick = 'NoPrinter'")));
        arrancar();
        mostrar_cuentas();
        const int antes = int(receptor->trabajos().size());
        const qsizetype trabajos = cups->titulos_trabajos().size();
        main->registro_acciones().ejecutar(QStringLiteral("imprimir_login"));
        QCOMPARE(cajas.size(), 1);
        QCOMPARE(cajas.at(0).text, LanguageFile(QStringLiteral("frmopciones")).text(QStringLiteral("conf_imp")));
        // A receipt reaches the printer only through a job on the server, made before the
        // action returns: the server has none more, so the printer has nothing coming.
        QCOMPARE(cups->titulos_trabajos().size(), trabajos);
        QCOMPARE(int(receptor->trabajos().size()), antes);
    }
};

QTEST_MAIN(TestRecibosVentana)
#include "test_recibos_ventana.moc"
