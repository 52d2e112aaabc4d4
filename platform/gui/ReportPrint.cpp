#include "ReportPrint.h"

#include "Impresoras.h"
#include "LanguageFile.h"
#include "Report.h"
#include "SecretFile.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryFile>

namespace ReportPrint {

namespace {

bool g_printing = false;
DialogAnswer g_answer;

struct Printing {
    Printing() { g_printing = true; }
    ~Printing() { g_printing = false; }
};

QString text(const char *key)
{
    return LanguageFile(QStringLiteral("ReportPrint")).text(QLatin1String(key));
}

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

QString notPrinted(const QPrinter &printer)
{
    return text("NoImprime").arg(printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName());
}

// The print server's answer for the operator: what happened in the console's language, then the
// server's own reason.
QString refusal(const Impresoras::Envio &sent, const QString &queue)
{
    using F = Impresoras::Envio::Fallo;
    const char *key = sent.fallo == F::SinCola    ? "NoHayCola"
                      : sent.fallo == F::NoAcepta  ? "NoAcepta"
                      : sent.fallo == F::Cancelado ? "Cancelado"
                                                   : "Rechazado";
    QString message = text(key).arg(queue);
    if (!sent.motivo.trimmed().isEmpty())
        message += QLatin1Char('\n') + text("Motivo").arg(sent.motivo.trimmed());
    return message;
}

// The job options a print dialog leaves in the printer that the PDF itself does not carry.
Impresoras::Opciones options(const QPrinter &printer)
{
    Impresoras::Opciones o;
    if (printer.copyCount() > 1) {
        o.emplaceBack("copies", QByteArray::number(printer.copyCount()));
        o.emplaceBack("multiple-document-handling", printer.collateCopies() ? "separate-documents-collated-copies"
                                                                            : "separate-documents-uncollated-copies");
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexLongSide: o.emplaceBack("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: o.emplaceBack("sides", "two-sided-short-edge"); break;
    case QPrinter::DuplexNone: o.emplaceBack("sides", "one-sided"); break;
    case QPrinter::DuplexAuto: break;
    }
    if (printer.colorMode() == QPrinter::GrayScale)
        o.emplaceBack("print-color-mode", "monochrome");
    return o;
}

// A queue: the pages are laid out as printer says on a PDF of our own (readable by the owner
// only), which goes to the print server as one job; the server's answer and the job's state are
// read back.
bool submit(const Report &report, const QPrinter &printer, const QString &queue, int from, int to, QString *error)
{
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("menhirvista-XXXXXX.pdf")));
    if (!file.open()) {
        if (error)
            *error = text("NoImprime").arg(queue) + QLatin1Char('\n') + file.errorString();
        return false;
    }
    file.close();
    {
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(file.fileName());
        pdf.setPageLayout(printer.pageLayout());
        pdf.setFullPage(printer.fullPage());
        pdf.setDocName(printer.docName());
        if (!report.render(pdf, from, to) || pdf.printerState() == QPrinter::Error) {
            if (error)
                *error = text("NoImprime").arg(queue);
            return false;
        }
    }
    const Impresoras::Envio sent =
        Impresoras::imprimir_pdf(queue, printer.docName(), file.fileName(), options(printer));
    if (sent.fallo != Impresoras::Envio::Fallo::Ninguno) {
        if (error)
            *error = refusal(sent, queue);
        return false;
    }
    return true;
}

bool run(const Report &report, QPrinter &printer, QString *error)
{
    const Printing state;
    const int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int to = printer.toPage() > 0 ? printer.toPage() - 1 : -1;
    if (printer.outputFileName().isEmpty() && !printer.printerName().isEmpty())
        return submit(report, printer, printer.printerName(), from, to, error);
    // A file the operator prints to may hold names and passwords: the owner's alone.
    QString reason;
    if (!printer.outputFileName().isEmpty() && !SecretFile::prepare(printer.outputFileName(), &reason)) {
        if (error)
            *error = notPrinted(printer) + QLatin1Char('\n') + reason;
        return false;
    }
    if (!report.render(printer, from, to) || printer.printerState() == QPrinter::Error) {
        printer.abort();
        if (error)
            *error = notPrinted(printer);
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
    if (error)
        error->clear();
    // The printer only holds the layout; the print server says whether the queue exists and
    // takes jobs.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    setUp(report, printer);
    printer.setDocName(documentName);
    const Printing state;
    return submit(report, printer, queue, 0, -1, error);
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
