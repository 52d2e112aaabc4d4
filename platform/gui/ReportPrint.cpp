#include "ReportPrint.h"

#include "Impresoras.h"
#include "LanguageFile.h"
#include "Report.h"
#include "OffThread.h"
#include "SecretFile.h"
#include "UFrmprogress.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryFile>

#include <memory>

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

enum class Outcome { Printed, Failed, Stopped };

// What a print run on a worker tells the window thread and asks it.
struct Run {
    Report::Step step;                 // between pages
    std::function<bool()> stopped;     // between pages and while the job is sent
    std::function<void(const QString &)> sending;
};

// A queue: the pages are laid out as printer says on a PDF of our own (readable by the owner
// only), which goes to the print server as one job; the server's answer and the job's state are
// read back. Nothing reaches the server once the run is stopped.
Outcome submit(const Report &report, const QPrinter &printer, const QString &queue, int from, int to, QString *error,
               const Run &run)
{
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("menhirvista-XXXXXX.pdf")));
    if (!file.open()) {
        if (error)
            *error = text("NoImprime").arg(queue) + QLatin1Char('\n') + file.errorString();
        return Outcome::Failed;
    }
    file.close();
    {
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(file.fileName());
        pdf.setPageLayout(printer.pageLayout());
        pdf.setFullPage(printer.fullPage());
        pdf.setDocName(printer.docName());
        const bool drawn = report.render(pdf, from, to, run.step);
        if (run.stopped && run.stopped())
            return Outcome::Stopped;
        if (!drawn || pdf.printerState() == QPrinter::Error) {
            if (error)
                *error = text("NoImprime").arg(queue);
            return Outcome::Failed;
        }
    }
    if (run.sending)
        run.sending(queue);
    const Impresoras::Envio sent =
        Impresoras::imprimir_pdf(queue, printer.docName(), file.fileName(), options(printer), run.stopped);
    if (sent.fallo == Impresoras::Envio::Fallo::Detenido)
        return Outcome::Stopped;
    if (sent.fallo != Impresoras::Envio::Fallo::Ninguno) {
        if (error)
            *error = refusal(sent, queue);
        return Outcome::Failed;
    }
    return Outcome::Printed;
}

// The pages are drawn and sent on a worker under the progress window, which tells the page
// and can stop the run: the window thread goes on serving the room meanwhile.
bool print(const Report &report, QPrinter &printer, QWidget *parent, QString *error)
{
    const Printing state;
    const int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int to = printer.toPage() > 0 ? printer.toPage() - 1 : -1;
    const QString queue = printer.outputFileName().isEmpty() ? printer.printerName() : QString();
    const QString file = printer.outputFileName();
    // A file the operator prints to may hold names and passwords: the owner's alone.
    QString reason;
    if (queue.isEmpty() && !file.isEmpty() && !SecretFile::prepare(file, &reason)) {
        if (error)
            *error = notPrinted(printer) + QLatin1Char('\n') + reason;
        return false;
    }
    std::unique_ptr<TFrmprogress> own;
    TFrmprogress *window = TFrmprogress::de(parent);
    if (!window) {
        own = std::make_unique<TFrmprogress>(parent ? parent->window() : nullptr);
        window = own.get();
    }
    const QString page = text("Pagina");
    const QString sending = text("Enviando");
    Run run;
    run.stopped = [window] { return window->cancelado(); };
    run.step = [window, page](qint64 done, qint64 total) {
        window->avance(int(done * 100 / std::max<qint64>(1, total)));
        if (done < total)
            window->detalle(page.arg(done + 1).arg(total));
        return !window->cancelado();
    };
    run.sending = [window, sending](const QString &q) { window->detalle(sending.arg(q)); };
    Outcome outcome = Outcome::Failed;
    QString failure;
    window->ejecutar(
        [&] {
            if (!queue.isEmpty()) {
                outcome = submit(report, printer, queue, from, to, &failure, run);
                return;
            }
            const bool drawn = report.render(printer, from, to, run.step);
            outcome = run.stopped() ? Outcome::Stopped
                      : drawn && printer.printerState() != QPrinter::Error ? Outcome::Printed
                                                                            : Outcome::Failed;
        },
        true);
    switch (outcome) {
    case Outcome::Printed:
        return true;
    case Outcome::Stopped:
        // Nothing of a stopped run is left: the file it began is removed.
        if (queue.isEmpty() && !file.isEmpty())
            QFile::remove(file);
        return false;
    case Outcome::Failed:
        break;
    }
    if (queue.isEmpty())
        printer.abort();
    if (error)
        *error = queue.isEmpty() ? notPrinted(printer) : failure;
    return false;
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
    return print(report, printer, parent, error);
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
    // One page or a few, without a window: drawn and sent off the window thread all the same.
    Outcome outcome = Outcome::Failed;
    runOffThread([&] { outcome = submit(report, printer, queue, 0, -1, error, {}); });
    return outcome == Outcome::Printed;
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
