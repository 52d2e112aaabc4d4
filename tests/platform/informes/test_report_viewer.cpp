#include "CupsPrivado.h"
#include "LanguageFile.h"
#include "PdfText.h"
#include "TestPaths.h"
#include "Report.h"
#include "ReportPrint.h"
#include "ReportViewer.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A report of n pages: one record per page.
std::unique_ptr<Report> pages(int n)
{
    auto report = std::make_unique<Report>();
    const QByteArray json =
        "{\"format\":\"menhirvista-report\",\"version\":1,\"name\":\"paginas\",\"page\":{\"width\":210,\"height\":297,"
        "\"margins\":[10,10,10,10]},\"bands\":{\"detail\":{\"height\":270,\"components\":[{\"kind\":\"dbtext\","
        "\"name\":\"Linea\",\"rect\":[0,0,100,6],\"field\":\"Linea\"}]},\"pageFooter\":{\"height\":6,\"components\":"
        "[{\"kind\":\"sysvar\",\"name\":\"Pie\",\"rect\":[0,0,80,5],\"sysvar\":\"pageofpages\"}]}}}";
    QString error;
    if (!report->reportTemplate().fromJson(json, QStringLiteral("paginas"), &error))
        qFatal("%s", qPrintable(error));
    auto p = std::make_shared<QueryPipeline>();
    QList<QVariantList> rows;
    for (int i = 1; i <= n; ++i)
        rows.append({QStringLiteral("linea %1").arg(i)});
    p->setData({QStringLiteral("Linea")}, rows);
    report->setPipeline(p);
    report->layout();
    return report;
}

} // namespace

class TestReportViewer : public QObject
{
    Q_OBJECT
private slots:
    // The texts for the operator come from the program's language files.
    void initTestCase() { qputenv("MENHIRVISTA_DIR", MV_RESOURCES_DIR); }

    void paintsOnlyThePagesInSight()
    {
        auto report = pages(5000);
        QCOMPARE(report->pageCount(), 5000);
        ReportViewer viewer;
        viewer.resize(600, 500);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.setReport(report.get());
        QTRY_VERIFY(viewer.pagesPainted() >= 1);
        QVERIFY(viewer.pagesPainted() <= 2);
        QCOMPARE(viewer.currentPage(), 0);

        QList<int> changes;
        connect(&viewer, &ReportViewer::pageChanged, this, [&](int p) { changes << p; });
        viewer.gotoPage(3999);
        QCOMPARE(viewer.currentPage(), 3999);
        QCOMPARE(changes.last(), 3999);
        viewer.repaint();
        QVERIFY2(viewer.pagesPainted() <= 6, qPrintable(QString::number(viewer.pagesPainted())));
        viewer.nextPage();
        viewer.lastPage();
        QCOMPARE(viewer.currentPage(), 4999);
        viewer.nextPage();
        QCOMPARE(viewer.currentPage(), 4999);
        viewer.firstPage();
        QCOMPARE(viewer.currentPage(), 0);
    }

    void zoomModes()
    {
        auto report = pages(3);
        ReportViewer viewer;
        viewer.resize(600, 500);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.setReport(report.get());
        const int whole = viewer.zoomPercentage();
        viewer.setZoomMode(ReportViewer::ZoomMode::PageWidth);
        const int width = viewer.zoomPercentage();
        QVERIFY2(width > whole, qPrintable(QStringLiteral("%1 %2").arg(width).arg(whole)));
        viewer.setZoomPercentage(100);
        QCOMPARE(viewer.zoomPercentage(), 100);
        viewer.setZoomPercentage(250);
        QCOMPARE(viewer.zoomPercentage(), 250);
        viewer.gotoPage(2);
        QCOMPARE(viewer.currentPage(), 2);
    }

    void printsToAPdfFileThroughThePrintDialog()
    {
        if (!PdfText::available())
            QSKIP("pdftotext is missing (poppler-utils)");
        auto report = pages(3);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("impreso.pdf"));
        ReportPrint::setDialogAnswer([&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setFromTo(2, 3);
            return true;
        });
        QString error;
        QVERIFY2(ReportPrint::withDialog(*report, nullptr, &error), qPrintable(error));
        ReportPrint::setDialogAnswer({});
        QVERIFY(!ReportPrint::printing());
        const QStringList lines = PdfText::lines(PdfText::ofFile(pdf));
        QCOMPARE(lines, (QStringList{QStringLiteral("linea 2"), QStringLiteral("Page 2 of 3"), QStringLiteral("linea 3"),
                                     QStringLiteral("Page 3 of 3")}));

        ReportPrint::setDialogAnswer([](QPrinter &) { return false; });
        QVERIFY(!ReportPrint::withDialog(*report, nullptr, &error));
        QVERIFY(error.isEmpty());
        ReportPrint::setDialogAnswer({});
    }

    void aMissingQueueComesBackClearly()
    {
        auto report = pages(1);
        QString error;
        QVERIFY(!ReportPrint::toQueue(*report, QStringLiteral("no-such-queue-here"), QStringLiteral("doc"), &error));
        QVERIFY2(error.contains(QStringLiteral("no-such-queue-here")), qPrintable(error));
        QVERIFY(!ReportPrint::printing());
    }

    // A queue goes through the print server, whose answer is read back: a queue that refuses
    // jobs is told in the console's language with the reason its administrator gave; one that
    // takes them gets the report as one PDF job.
    void aQueueThatRefusesJobsIsTold()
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
        QVERIFY2(cups.crear_cola(QStringLiteral("Informes"), receptor.puerto(), &error), qPrintable(error));
        QVERIFY2(cups.rechazar(QStringLiteral("Informes"), QStringLiteral("Cola en mantenimiento"), &error),
                 qPrintable(error));
        auto report = pages(2);
        const LanguageFile textos(QStringLiteral("ReportPrint"));
        const QString rechazo = textos.text(QStringLiteral("NoAcepta")).arg(QStringLiteral("Informes"))
            + QLatin1Char('\n') + textos.text(QStringLiteral("Motivo")).arg(QStringLiteral("Cola en mantenimiento"));
        QVERIFY(rechazo.startsWith(QStringLiteral("La impresora \"Informes\" no acepta trabajos")));
        QVERIFY(!ReportPrint::toQueue(*report, QStringLiteral("Informes"), QStringLiteral("doc"), &error));
        QCOMPARE(error, rechazo);
        // Chosen in the print dialog while it took jobs, refusing them by the time it prints: the same.
        QVERIFY(cups.aceptar(QStringLiteral("Informes")));
        ReportPrint::setDialogAnswer([&](QPrinter &printer) {
            printer.setPrinterName(QStringLiteral("Informes"));
            return cups.rechazar(QStringLiteral("Informes"), QStringLiteral("Cola en mantenimiento"));
        });
        QVERIFY(!ReportPrint::withDialog(*report, nullptr, &error));
        QCOMPARE(error, rechazo);
        QVERIFY(cups.trabajos().isEmpty());

        QVERIFY(cups.aceptar(QStringLiteral("Informes")));
        ReportPrint::setDialogAnswer([&](QPrinter &printer) {
            printer.setPrinterName(QStringLiteral("Informes"));
            return true;
        });
        QVERIFY2(ReportPrint::withDialog(*report, nullptr, &error), qPrintable(error));
        ReportPrint::setDialogAnswer({});
        QVERIFY2(receptor.esperar(1), qPrintable(cups.registro()));
        QCOMPARE(cups.titulos_trabajos(), QStringList{QStringLiteral("paginas")});
        QTemporaryDir dir;
        QFile pdf(dir.filePath(QStringLiteral("recibido.pdf")));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write(receptor.trabajos().at(0));
        pdf.close();
        if (PdfText::available())
            QCOMPARE(PdfText::lines(PdfText::ofFile(pdf.fileName())),
                     (QStringList{QStringLiteral("linea 1"), QStringLiteral("Page 1 of 2"), QStringLiteral("linea 2"),
                                  QStringLiteral("Page 2 of 2")}));
    }
};

QTEST_MAIN(TestReportViewer)
#include "test_report_viewer.moc"
