#pragma once

#include <QString>

#include <functional>

class QPrinter;
class QWidget;
class Report;

// Printing a laid-out report: through the print dialog (a CUPS queue or a PDF file), or
// without it to a named queue with a document name. A queue gets the report as one PDF job
// through the print server, whose answer is read back: a job it refuses or cancels at once is
// a failure. Errors come back as text in the console's language; a job that fails is cancelled,
// so nothing half-printed is left in the queue.
namespace ReportPrint {

// False when the operator cancels (error empty) or the job fails (error set).
bool withDialog(const Report &report, QWidget *parent, QString *error);
bool toQueue(const Report &report, const QString &queue, const QString &documentName, QString *error);

// True while a report is being sent to a printer.
bool printing();

// Test seam: while set, the print dialog is not shown; the answerer sets up the printer and
// returns whether the dialog was accepted.
using DialogAnswer = std::function<bool(QPrinter &)>;
void setDialogAnswer(DialogAnswer answer);

} // namespace ReportPrint
