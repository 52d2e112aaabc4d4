#include "ReportPrint.h"

#include "Report.h"
#include "SecretFile.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace ReportPrint {

namespace {

bool g_printing = false;
DialogAnswer g_answer;

struct Printing {
    Printing() { g_printing = true; }
    ~Printing() { g_printing = false; }
};

// The template's paper and orientation, the whole page drawable. The report is laid out for
// that page: another one would cut it.
void setPage(const Report &report, QPrinter &printer)
{
    printer.setFullPage(true);
    printer.setPageLayout(report.pageLayout());
}

void setUp(const Report &report, QPrinter &printer)
{
    setPage(report, printer);
    printer.setCopyCount(std::max(1, report.reportTemplate().page.copies));
}

bool run(const Report &report, QPrinter &printer, QString *error)
{
    const Printing state;
    const int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int to = printer.toPage() > 0 ? printer.toPage() - 1 : -1;
    // A file the operator prints to may hold names and passwords: the owner's alone.
    QString reason;
    if (!printer.outputFileName().isEmpty() && !SecretFile::prepare(printer.outputFileName(), &reason)) {
        if (error)
            *error = QObject::tr("The report could not be printed on %1.").arg(printer.outputFileName()) +
                     QLatin1Char('\n') + reason;
        return false;
    }
    if (!report.render(printer, from, to) || printer.printerState() == QPrinter::Error) {
        printer.abort();
        if (error)
            *error = QObject::tr("The report could not be printed on %1.")
                         .arg(printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName());
        return false;
    }
    return true;
}

} // namespace

bool withDialog(const Report &report, QWidget *parent, QString *error)
{
    if (error)
        error->clear();
    QPrinter printer(QPrinter::HighResolution);
    setUp(report, printer);
    printer.setDocName(report.reportTemplate().name);
    bool accepted;
    if (g_answer) {
        accepted = g_answer(printer);
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, report.pageCount());
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return false;
    // The dialog puts the paper of the printer or file chosen in place of a size it does not
    // list; the printer, the copies and the range are the operator's, the page is the template's.
    setPage(report, printer);
    return run(report, printer, error);
}

bool toQueue(const Report &report, const QString &queue, const QString &documentName, QString *error)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(queue);
    if (info.isNull()) {
        if (error)
            *error = QObject::tr("There is no printer queue named \"%1\".").arg(queue);
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    setUp(report, printer);
    printer.setDocName(documentName);
    return run(report, printer, error);
}

bool printing()
{
    return g_printing;
}

void setDialogAnswer(DialogAnswer answer)
{
    g_answer = std::move(answer);
}

} // namespace ReportPrint
