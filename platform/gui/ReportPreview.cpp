/*
 * Builds a preview dialog with one row of controls above a viewer that takes the remaining space:
 * a print button, two zoom buttons, first/previous buttons, a page field, then next/last buttons.
 * The buttons forward to the viewer's slots. The viewer's pageChanged signal writes the page
 * number into the field, and pressing Return in the field jumps back to a page.
 */
#include "ReportPreview.h"

#include "MessageBox.h"
#include "Report.h"
#include "ReportPrint.h"
#include "ReportViewer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ReportPreview::ReportPreview(const Report &report, const QString &printCaption, QWidget *parent)
    : QDialog(parent)
    , m_report(report)
    , m_viewer(new ReportViewer(this))
    , m_page(new QLineEdit(this))
{
    setObjectName(QStringLiteral("ppPreview"));
    setWindowTitle(report.reportTemplate().name);
    resize(760, 900);
    auto *main = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    main->addLayout(bar);
    auto *print = new QPushButton(printCaption, this);
    print->setObjectName(QStringLiteral("BtnPrint"));
    bar->addWidget(print);
    // Each button is parented to the dialog and appended to the row, so the row follows call
    // order; the page field sits between previous and next only because it is added between those
    // calls.
    auto tool = [this, bar](const char *name, const QString &text) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        bar->addWidget(b);
        return b;
    };
    QToolButton *whole = tool("Whole", QStringLiteral("[ ]"));
    QToolButton *width = tool("Width", QStringLiteral("<->"));
    QToolButton *first = tool("BtnFirst", QStringLiteral("|<"));
    QToolButton *previous = tool("BtnPrevious", QStringLiteral("<"));
    m_page->setObjectName(QStringLiteral("mskPreviewPage"));
    m_page->setMaximumWidth(70);
    bar->addWidget(m_page);
    QToolButton *next = tool("BtnNext", QStringLiteral(">"));
    QToolButton *last = tool("BtnLast", QStringLiteral(">|"));
    bar->addStretch();
    main->addWidget(m_viewer, 1);

    connect(whole, &QToolButton::clicked, this, [this] { m_viewer->setZoomMode(ReportViewer::ZoomMode::WholePage); });
    connect(width, &QToolButton::clicked, this, [this] { m_viewer->setZoomMode(ReportViewer::ZoomMode::PageWidth); });
    connect(first, &QToolButton::clicked, m_viewer, &ReportViewer::firstPage);
    connect(previous, &QToolButton::clicked, m_viewer, &ReportViewer::previousPage);
    connect(next, &QToolButton::clicked, m_viewer, &ReportViewer::nextPage);
    connect(last, &QToolButton::clicked, m_viewer, &ReportViewer::lastPage);
    // The viewer counts pages from zero and the field shows them from one: page 0 of 5 reads "1 /
    // 5".
    connect(m_viewer, &ReportViewer::pageChanged, this,
            [this](int page) { m_page->setText(QString::number(page + 1) + QStringLiteral(" / ") +
                                               QString::number(m_viewer->pageCount())); });
    connect(m_page, &QLineEdit::returnPressed, this, [this] {
        bool ok = false;
        // Only the text before the slash counts: "3 / 10" gives 3 and goes to page index 2. Text
        // that is not a number does nothing, and the viewer clamps numbers out of range.
        const int page = m_page->text().section(QLatin1Char('/'), 0, 0).trimmed().toInt(&ok);
        if (ok)
            m_viewer->gotoPage(page - 1);
    });
    connect(print, &QPushButton::clicked, this, [this] {
        QString error;
        // A cancelled dialog returns false with an empty error, so only a real failure shows a
        // box.
        if (!ReportPrint::withDialog(m_report, this, &error) && !error.isEmpty())
            MessageBox::show(this, windowTitle(), error, MessageBox::Icon::Error);
    });
    // The report is set last, after the connections, so the pageChanged signal it emits fills the
    // page field at once.
    m_viewer->setReport(&m_report);
}
