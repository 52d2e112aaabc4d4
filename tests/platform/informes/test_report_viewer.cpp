/*
 * Drives ReportViewer and ReportPrint through Qt Test against reports built from inline JSON
 * templates. Two helpers lay out the reports: pages(n) gives n one-record pages with a
 * page-of-pages footer, and paper() gives one page of a chosen size and orientation with a label
 * at each side. The viewer tests show a real window, set the report, then move, zoom and scroll
 * while checking the current page, the count of pages painted and the cache size. The print tests
 * send output through an answer set with ReportPrint::setDialogAnswer, a real QPrintDialog, PDF
 * export or a queue on a CupsPrivado server, and read the PDFs back with PdfText. The tests reset
 * the dialog answer with setDialogAnswer({}) after use.
 */
#include "CupsPrivado.h"
#include "LanguageFile.h"
#include "PdfText.h"
#include "TestPaths.h"
#include "Report.h"
#include "ReportPrint.h"
#include "ReportViewer.h"

#include "CupsPrivado.h"
#include "ModalAnswer.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>

#include <cups/cups.h>

namespace {

// A report of n pages: one record per page.
std::unique_ptr<Report> pages(int n)
{
    auto report = std::make_unique<Report>();
    // A page of 297 mm less its 10 mm margins leaves 277 mm. A 270 mm detail plus the 6 mm footer
    // takes 276 mm, so a second detail never fits and each record gets a page of its own.
    const QByteArray json =
        "{\"format\":\"menhirvista-report\",\"version\":1,\"name\":\"paginas\",\"page\":{\"width\":210,\"height\":297,"
        "\"margins\":[10,10,10,10]},\"bands\":{\"detail\":{\"height\":270,\"components\":[{\"kind\":\"dbtext\","
        "\"name\":\"Linea\",\"rect\":[0,0,100,6],\"field\":\"Linea\"}]},\"pageFooter\":{\"height\":6,\"components\":"
        "[{\"kind\":\"sysvar\",\"name\":\"Pie\",\"rect\":[0,0,80,5],\"sysvar\":\"pageofpages\"}]}}}";
    QString error;
    // A template that fails to parse ends the whole run with its error, since the helper has no
    // test of its own to fail.
    if (!report->reportTemplate().fromJson(json, QStringLiteral("paginas"), &error))
        qFatal("%s", qPrintable(error));
    auto p = std::make_shared<QueryPipeline>();
    QList<QVariantList> rows;
    for (int i = 1; i <= n; ++i)
        rows.append({QStringLiteral("linea %1").arg(i)});
    p->setData({QStringLiteral("Linea")}, rows);
    report->setPipeline(p);
    // The report is laid out here so that pageCount() is ready before any viewer or printer sees
    // it.
    report->layout();
    return report;
}

// One page of the given paper (mm, as the template states it) with a text at each side.
std::unique_ptr<Report> paper(double width, double height, bool landscape)
{
    auto report = std::make_unique<Report>();
    // The right label's left edge is the paper's width across (its height when lying), less the
    // two 2 mm margins and the label's own 20 mm. That gives 210 − 4 − 20 = 186 mm for standing
    // A4, 297 − 24 = 273 mm for lying A4 and 85.6 − 24 = 61.6 mm for the card, so the label's
    // right edge meets the right margin.
    const QByteArray json =
        "{\"format\":\"menhirvista-report\",\"version\":1,\"name\":\"hoja\",\"page\":{\"width\":" +
        QByteArray::number(width) + ",\"height\":" + QByteArray::number(height) + ",\"orientation\":\"" +
        (landscape ? "landscape" : "portrait") + "\",\"margins\":[2,2,2,2]},\"bands\":{\"title\":{\"height\":8,"
        "\"components\":[{\"kind\":\"label\",\"name\":\"Izquierda\",\"rect\":[0,0,20,5],\"text\":\"izq\"},"
        "{\"kind\":\"label\",\"name\":\"Derecha\",\"rect\":[" +
        QByteArray::number((landscape ? height : width) - 4 - 20) +
        ",0,20,5],\"text\":\"der\",\"align\":\"right\"}]}}}";
    QString error;
    if (!report->reportTemplate().fromJson(json, QStringLiteral("hoja"), &error))
        qFatal("%s", qPrintable(error));
    report->layout();
    return report;
}

} // namespace

// Qt Test runs each private slot in turn as a test, with initTestCase first.
class TestReportViewer : public QObject
{
    Q_OBJECT
private slots:
    // The texts for the operator come from the program's language files.
    void initTestCase() { qputenv("MENHIRVISTA_DIR", MV_RESOURCES_DIR); }

    void paintsOnlyThePagesInSight()
    {
        // With 5000 pages, the counts below show that only the one or two pages in sight are
        // drawn, not the whole report.
        auto report = pages(5000);
        QCOMPARE(report->pageCount(), 5000);
        ReportViewer viewer;
        viewer.resize(600, 500);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.setReport(report.get());
        // QTRY_VERIFY waits for the first paint after setReport. The opening view may have painted
        // no more than two pages.
        QTRY_VERIFY(viewer.pagesPainted() >= 1);
        QVERIFY(viewer.pagesPainted() <= 2);
        QCOMPARE(viewer.currentPage(), 0);

        QList<int> changes;
        // Records every index that pageChanged announces, so the jump can be checked to emit the
        // new zero-based page.
        connect(&viewer, &ReportViewer::pageChanged, this, [&](int p) { changes << p; });
        viewer.gotoPage(3999);
        QCOMPARE(viewer.currentPage(), 3999);
        QCOMPARE(changes.last(), 3999);
        // repaint() paints at once, so the count around page 3999 is taken now, and it must stay
        // at six or fewer.
        viewer.repaint();
        QVERIFY2(viewer.pagesPainted() <= 6, qPrintable(QString::number(viewer.pagesPainted())));
        // nextPage followed by lastPage ends on the last index, 4999. A further nextPage leaves
        // the page there, and firstPage returns to 0.
        viewer.nextPage();
        viewer.lastPage();
        QCOMPARE(viewer.currentPage(), 4999);
        viewer.nextPage();
        QCOMPARE(viewer.currentPage(), 4999);
        viewer.firstPage();
        QCOMPARE(viewer.currentPage(), 0);
    }

    // At 800 % a page would take a quarter of a gigabyte as one image: eight pages walked from
    // top to bottom keep no more than the cache's bound.
    void highZoomKeepsItsMemoryBounded()
    {
        auto report = pages(8);
        ReportViewer viewer;
        viewer.resize(800, 600);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.setReport(report.get());
        viewer.setZoomPercentage(800);
        QCOMPARE(viewer.zoomPercentage(), 800);
        auto *bar = viewer.verticalScrollBar();
        // Each page is entered with gotoPage and then scrolled down in four steps of four page
        // steps each. The viewport repaints at every step, so new tiles are rendered and older
        // ones must be dropped to stay within kCacheBytes.
        for (int page = 0; page < 8; ++page) {
            viewer.gotoPage(page);
            const int top = bar->value();
            for (int step = 0; step < 4; ++step) {
                bar->setValue(top + step * (bar->pageStep() * 4));
                viewer.viewport()->repaint();
                QVERIFY2(viewer.cachedBytes() <= ReportViewer::kCacheBytes,
                         qPrintable(QStringLiteral("page %1: %2 bytes").arg(page + 1).arg(viewer.cachedBytes())));
            }
        }
        // Something must still be cached, so the bound is not met just by caching nothing.
        QVERIFY(viewer.cachedBytes() > 0);
    }

    // What tiles show is what the whole page shows: a text and a frame across the tiles'
    // edges, seen at 250 %, against the page painted as one image at the same scale.
    void tilesShowTheWholePage()
    {
        auto report = std::make_unique<Report>();
        // The framed label at 90,100 mm and the ellipse at 95,95 mm put ink around the middle of
        // an A4 page with no margins.
        const QByteArray json =
            "{\"format\":\"menhirvista-report\",\"version\":1,\"name\":\"tiles\",\"page\":{\"width\":210,"
            "\"height\":297,\"margins\":[0,0,0,0]},\"bands\":{\"title\":{\"height\":200,\"components\":["
            "{\"kind\":\"label\",\"name\":\"Texto\",\"rect\":[90,100,60,20],\"text\":\"Centro de la hoja\","
            "\"font\":{\"size\":28},\"frame\":true},"
            "{\"kind\":\"shape\",\"name\":\"Marco\",\"rect\":[95,95,30,30],\"shape\":\"ellipse\"}]}}}";
        QString error;
        QVERIFY2(report->reportTemplate().fromJson(json, QStringLiteral("tiles"), &error), qPrintable(error));
        report->layout();
        ReportViewer viewer;
        viewer.resize(700, 500);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.setReport(report.get());
        viewer.setZoomPercentage(250);
        // Pixels per millimetre at 250 %: at 96 dpi this is 96 / 25.4 × 2.5 ≈ 9.45, so the 95 mm
        // scroll below is about 897 pixels.
        const double pxPerMm = viewer.logicalDpiX() / 25.4 * 2.5;
        // The text's corner in sight, the tiles' edges across it.
        viewer.horizontalScrollBar()->setValue(int(95 * pxPerMm));
        viewer.verticalScrollBar()->setValue(int(95 * pxPerMm));
        viewer.viewport()->repaint();
        QVERIFY(viewer.pagesPainted() >= 2);
        const QImage seen = viewer.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

        const QSizeF mm = report->pageSizeMm();
        // The reference is the whole page in one image at the same scale. Its dots per metre
        // (about 9449 at 96 dpi) are set so that the painter sizes fonts as the viewer does.
        QImage whole(int(std::lround(mm.width() * pxPerMm)), int(std::lround(mm.height() * pxPerMm)),
                     QImage::Format_RGB32);
        whole.setDotsPerMeterX(int(std::lround(pxPerMm * 1000)));
        whole.setDotsPerMeterY(int(std::lround(pxPerMm * 1000)));
        whole.fill(Qt::white);
        {
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            report->paintPage(p, 0);
        }
        // The page's corner in the viewport: a gap of 12 pixels, then the scrolled offset.
        const QPoint corner(12 - viewer.horizontalScrollBar()->value(), 12 - viewer.verticalScrollBar()->value());
        // ink counts the reference's non-white pixels inside the view. differ counts every
        // overlapping pixel where the view and the reference disagree.
        int differ = 0;
        int ink = 0;
        for (int y = 0; y < seen.height(); ++y)
            for (int x = 0; x < seen.width(); ++x) {
                const QPoint at = QPoint(x, y) - corner;
                // View pixels that fall outside the page, such as the gap around it, are skipped.
                if (!whole.rect().contains(at))
                    continue;
                const QRgb page = whole.pixel(at);
                ink += page != qRgb(255, 255, 255);
                differ += page != seen.pixel(x, y);
            }
        // More than 1000 ink pixels shows that the compared area really holds the text and the
        // shapes. Differing pixels may be at most one per hundred ink pixels.
        QVERIFY2(ink > 1000, qPrintable(QString::number(ink)));
        QVERIFY2(differ <= ink / 100, qPrintable(QStringLiteral("%1 of %2").arg(differ).arg(ink)));
    }

    void zoomModes()
    {
        auto report = pages(3);
        ReportViewer viewer;
        viewer.resize(600, 500);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.setReport(report.get());
        // The zoom left by setReport is the baseline. In this window, PageWidth must give a larger
        // percentage than that baseline.
        const int whole = viewer.zoomPercentage();
        viewer.setZoomMode(ReportViewer::ZoomMode::PageWidth);
        const int width = viewer.zoomPercentage();
        QVERIFY2(width > whole, qPrintable(QStringLiteral("%1 %2").arg(width).arg(whole)));
        // Explicit percentages are kept exactly, and page navigation still works at 250 %.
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
        // Under the usual mask a new file would be readable by all.
        const mode_t mask = ::umask(022);
        // The guard restores the caller's mask however the test ends, including an early return
        // from a failed QVERIFY.
        const auto restore = qScopeGuard([mask] { ::umask(mask); });
        // The answer fills the QPrinter for withDialog, and returning true accepts the print.
        // setFromTo(2, 3) asks for pages 2 and 3 only.
        ReportPrint::setDialogAnswer([&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setFromTo(2, 3);
            return true;
        });
        QString error;
        QVERIFY2(ReportPrint::withDialog(*report, nullptr, &error), qPrintable(error));
        ReportPrint::setDialogAnswer({});
        // No print may still be in progress once withDialog has returned.
        QVERIFY(!ReportPrint::printing());
        const QStringList lines = PdfText::lines(PdfText::ofFile(pdf));
        // Two pages of two lines each: the record and its page-of-pages footer, which still counts
        // three pages in all.
        QCOMPARE(lines, (QStringList{QStringLiteral("linea 2"), QStringLiteral("Page 2 of 3"), QStringLiteral("linea 3"),
                                     QStringLiteral("Page 3 of 3")}));
        // The report's file is its owner's alone, also when it replaces one that was not.
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // The current user's bits are masked out, so the owner, group and other bits are compared:
        // the file must be 0600 even under a 022 mask.
        QCOMPARE(QFileInfo(pdf).permissions() & ~QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 ownerOnly);
        // Making the file readable by group and others sets up the case where a print replaces a
        // more open file.
        QVERIFY(QFile::setPermissions(pdf, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        ReportPrint::setDialogAnswer([&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        QVERIFY2(ReportPrint::withDialog(*report, nullptr, &error), qPrintable(error));
        QCOMPARE(QFileInfo(pdf).permissions() & ~QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 ownerOnly);
        // With no page range set, all three pages print, which gives six lines.
        QCOMPARE(PdfText::lines(PdfText::ofFile(pdf)).size(), 6);
        const QString exported = dir.filePath(QStringLiteral("exportado.pdf"));
        // exportPdf must keep the same owner-only rule as the printer path.
        QVERIFY2(report->exportPdf(exported, &error), qPrintable(error));
        QCOMPARE(QFileInfo(exported).permissions() & ~QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 ownerOnly);

        // A declined answer makes withDialog return false with an empty error, because nothing
        // failed.
        ReportPrint::setDialogAnswer([](QPrinter &) { return false; });
        QVERIFY(!ReportPrint::withDialog(*report, nullptr, &error));
        QVERIFY(error.isEmpty());
        ReportPrint::setDialogAnswer({});
    }

    // Each page on its own paper and orientation, whatever the path: the print dialog as it
    // opens (its file entry), a dialog that put another paper in place, a PDF export and a
    // printer queue.
    void everyPageOnItsOwnPaper_data()
    {
        // Each row gives the template's paper in millimetres, whether it lies, and the expected
        // PDF page size in points at 72 points per 25.4 mm. 210 × 297 mm rounds to 595 × 842,
        // lying swaps the two, and 85.6 × 54 mm rounds to 243 × 153.
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSize>("points");
        QTest::newRow("A4 standing") << 210.0 << 297.0 << false << QSize(595, 842);
        QTest::newRow("A4 lying") << 210.0 << 297.0 << true << QSize(842, 595);
        QTest::newRow("card") << 85.6 << 54.0 << false << QSize(243, 153);
    }

    void everyPageOnItsOwnPaper()
    {
        if (!PdfText::available())
            QSKIP("pdftotext is missing (poppler-utils)");
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, landscape);
        QFETCH(QSize, points);
        auto report = paper(width, height, landscape);
        QTemporaryDir dir;
        // Each path's PDF must have the row's page size and show both labels on a single line,
        // "izq der", so neither label was pushed off the paper.
        const auto check = [&](const QString &pdf, const char *path) {
            QCOMPARE(PdfText::pageSize(pdf), points);
            QVERIFY2(PdfText::lines(PdfText::ofFile(pdf)) == (QStringList{QStringLiteral("izq der")}), path);
        };

        const QString dialog = dir.filePath(QStringLiteral("dialogo.pdf"));
        bool shown = false;
        // answerNextModal handles the real QPrintDialog once it opens. Choosing the combo's last
        // printer entry must enable the file name field, and QTRY_VERIFY waits for that before the
        // path is typed and the dialog accepted.
        answerNextModal<QPrintDialog>([&](QPrintDialog *d) {
            auto *printers = d->findChild<QComboBox *>(QStringLiteral("printers"));
            QVERIFY(printers);
            printers->setCurrentIndex(printers->count() - 1);
            auto *file = d->findChild<QLineEdit *>(QStringLiteral("filename"));
            QTRY_VERIFY(file->isEnabled());
            file->setText(dialog);
            shown = true;
            d->accept();
        });
        QString error;
        QVERIFY2(ReportPrint::withDialog(*report, nullptr, &error), qPrintable(error));
        // shown proves that the dialog really opened and the handler ran.
        QVERIFY(shown);
        check(dialog, "dialog");

        const QString swapped = dir.filePath(QStringLiteral("otro-papel.pdf"));
        ReportPrint::setDialogAnswer([&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(swapped);
            // The answer puts US Letter, portrait, with no margins in place. The output must still
            // take the template's own paper.
            printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
            return true;
        });
        QVERIFY2(ReportPrint::withDialog(*report, nullptr, &error), qPrintable(error));
        ReportPrint::setDialogAnswer({});
        check(swapped, "another paper in the dialog");

        const QString exported = dir.filePath(QStringLiteral("exportado.pdf"));
        QVERIFY2(report->exportPdf(exported, &error), qPrintable(error));
        check(exported, "export");

        // An empty string from no_disponible means the private server can run. Otherwise the queue
        // part is skipped, except when CI is set, where it fails instead.
        const QString missing = CupsPrivado::no_disponible();
        if (!missing.isEmpty()) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL(qPrintable(missing));
            QSKIP(qPrintable(missing));
        }
        // libcups keeps the server it first asked (for the dialog's printers): it is asked
        // again once the private one runs, and once it has gone.
        const auto again = qScopeGuard([] { cupsSetServer(nullptr); });
        // The CupsPrivado server and the ReceptorImpresora receiver live until the test ends. The
        // queue "Hojas" is created with the receiver's port, and the job must arrive there.
        CupsPrivado cups;
        QVERIFY2(cups.arrancar(&error), qPrintable(error));
        cupsSetServer(nullptr);
        ReceptorImpresora receiver;
        QVERIFY2(cups.crear_cola(QStringLiteral("Hojas"), receiver.puerto(), &error), qPrintable(error));
        QVERIFY2(ReportPrint::toQueue(*report, QStringLiteral("Hojas"), QStringLiteral("hoja"), &error), qPrintable(error));
        // If the job does not arrive, the server's log is printed as the failure message.
        QVERIFY2(receiver.esperar(1), qPrintable(cups.registro()));
        // The received job's bytes are written to a file so that the same PDF checks apply to it.
        QFile queued(dir.filePath(QStringLiteral("cola.pdf")));
        QVERIFY(queued.open(QIODevice::WriteOnly));
        queued.write(receiver.trabajos().at(0));
        queued.close();
        check(queued.fileName(), "queue");
    }

    void aMissingQueueComesBackClearly()
    {
        // A queue unknown to the print server must fail with an error that names it and must leave
        // no print in progress.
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
            // In this test, only CI set to exactly "true" turns the skip into a failure.
            if (qgetenv("CI") == "true")
                QFAIL(qPrintable(falta));
            QSKIP(qPrintable(falta));
        }
        CupsPrivado cups;
        ReceptorImpresora receptor;
        QString error;
        QVERIFY2(cups.arrancar(&error), qPrintable(error));
        QVERIFY2(cups.crear_cola(QStringLiteral("Informes"), receptor.puerto(), &error), qPrintable(error));
        // The queue is made to refuse jobs, with a reason, before anything is printed.
        QVERIFY2(cups.rechazar(QStringLiteral("Informes"), QStringLiteral("Cola en mantenimiento"), &error),
                 qPrintable(error));
        auto report = pages(2);
        // The expected message joins the ReportPrint language file's NoAcepta and Motivo texts
        // with a newline. The startsWith check pins which language's texts are being read.
        const LanguageFile textos(QStringLiteral("ReportPrint"));
        const QString rechazo = textos.text(QStringLiteral("NoAcepta")).arg(QStringLiteral("Informes"))
            + QLatin1Char('\n') + textos.text(QStringLiteral("Motivo")).arg(QStringLiteral("Cola en mantenimiento"));
        QVERIFY(rechazo.startsWith(QStringLiteral("La impresora \"Informes\" no acepta trabajos")));
        QVERIFY(!ReportPrint::toQueue(*report, QStringLiteral("Informes"), QStringLiteral("doc"), &error));
        QCOMPARE(error, rechazo);
        // Chosen in the print dialog while it took jobs, refusing them by the time it prints: the same.
        QVERIFY(cups.aceptar(QStringLiteral("Informes")));
        // The answer names the queue and then makes it refuse, returning rechazar's result. The
        // print therefore goes ahead only once the refusal is in place.
        ReportPrint::setDialogAnswer([&](QPrinter &printer) {
            printer.setPrinterName(QStringLiteral("Informes"));
            return cups.rechazar(QStringLiteral("Informes"), QStringLiteral("Cola en mantenimiento"));
        });
        QVERIFY(!ReportPrint::withDialog(*report, nullptr, &error));
        QCOMPARE(error, rechazo);
        // The refusal must come before any job reaches the server.
        QVERIFY(cups.trabajos().isEmpty());

        QVERIFY(cups.aceptar(QStringLiteral("Informes")));
        ReportPrint::setDialogAnswer([&](QPrinter &printer) {
            printer.setPrinterName(QStringLiteral("Informes"));
            return true;
        });
        QVERIFY2(ReportPrint::withDialog(*report, nullptr, &error), qPrintable(error));
        ReportPrint::setDialogAnswer({});
        QVERIFY2(receptor.esperar(1), qPrintable(cups.registro()));
        // The job's title is the template's name, "paginas".
        QCOMPARE(cups.titulos_trabajos(), QStringList{QStringLiteral("paginas")});
        QTemporaryDir dir;
        QFile pdf(dir.filePath(QStringLiteral("recibido.pdf")));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write(receptor.trabajos().at(0));
        pdf.close();
        // The PDF text is compared only when pdftotext exists; the job's arrival has been checked
        // either way.
        if (PdfText::available())
            QCOMPARE(PdfText::lines(PdfText::ofFile(pdf.fileName())),
                     (QStringList{QStringLiteral("linea 1"), QStringLiteral("Page 1 of 2"), QStringLiteral("linea 2"),
                                  QStringLiteral("Page 2 of 2")}));
    }
};

QTEST_MAIN(TestReportViewer)
#include "test_report_viewer.moc"
