#include "ReportViewer.h"

#include "Report.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <cmath>

namespace {
constexpr int kGap = 12;
constexpr int kCachedPages = 8;
} // namespace

ReportViewer::ReportViewer(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("ppViewer"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
}

void ReportViewer::setReport(const Report *report)
{
    m_report = report && report->laidOut() ? report : nullptr;
    m_cache.clear();
    m_cacheOrder.clear();
    m_painted = 0;
    m_page = 0;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    emit pageChanged(m_page);
}

int ReportViewer::pageCount() const
{
    return m_report ? m_report->pageCount() : 0;
}

double ReportViewer::pixelsPerMm() const
{
    const double screen = logicalDpiX() / 25.4;
    if (!m_report || m_mode == ZoomMode::Percentage)
        return screen * m_percent / 100.0;
    const QSizeF mm = m_report->pageSizeMm();
    const double width = std::max(20, viewport()->width() - 2 * kGap) / mm.width();
    if (m_mode == ZoomMode::PageWidth)
        return width;
    const double height = std::max(20, viewport()->height() - 2 * kGap) / mm.height();
    return std::min(width, height);
}

int ReportViewer::zoomPercentage() const
{
    return int(std::lround(pixelsPerMm() / (logicalDpiX() / 25.4) * 100.0));
}

QSize ReportViewer::pageSizePx() const
{
    if (!m_report)
        return {};
    const QSizeF mm = m_report->pageSizeMm();
    const double s = pixelsPerMm();
    return {int(std::lround(mm.width() * s)), int(std::lround(mm.height() * s))};
}

int ReportViewer::pageStride() const
{
    return pageSizePx().height() + kGap;
}

void ReportViewer::setZoomMode(ZoomMode mode)
{
    const int page = m_page;
    m_mode = mode;
    m_cache.clear();
    m_cacheOrder.clear();
    updateScrollBars();
    gotoPage(page);
    viewport()->update();
}

void ReportViewer::setZoomPercentage(int percent)
{
    m_percent = std::clamp(percent, 10, 800);
    setZoomMode(ZoomMode::Percentage);
}

void ReportViewer::updateScrollBars()
{
    const QSize page = pageSizePx();
    const int pages = pageCount();
    const qint64 total = pages > 0 ? qint64(pages) * pageStride() + kGap : 0;
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(total - viewport()->height(), 0, INT_MAX)));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * kGap - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void ReportViewer::gotoPage(int page)
{
    if (pageCount() == 0)
        return;
    page = std::clamp(page, 0, pageCount() - 1);
    verticalScrollBar()->setValue(int(std::min<qint64>(qint64(page) * pageStride(), INT_MAX)));
    if (page != m_page) {
        m_page = page;
        emit pageChanged(m_page);
    } else {
        emit pageChanged(m_page);
    }
    viewport()->update();
}

void ReportViewer::updateCurrentPage()
{
    if (pageCount() == 0)
        return;
    const int stride = std::max(1, pageStride());
    const int page = std::clamp((verticalScrollBar()->value() + stride / 3) / stride, 0, pageCount() - 1);
    if (page != m_page) {
        m_page = page;
        emit pageChanged(m_page);
    }
}

void ReportViewer::scrollContentsBy(int, int)
{
    updateCurrentPage();
    viewport()->update();
}

void ReportViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_mode != ZoomMode::Percentage) {
        m_cache.clear();
        m_cacheOrder.clear();
    }
    const int page = m_page;
    updateScrollBars();
    if (pageCount() > 0)
        verticalScrollBar()->setValue(page * pageStride());
}

QImage ReportViewer::pageImage(int page)
{
    const auto it = m_cache.constFind(page);
    if (it != m_cache.constEnd())
        return it.value();
    const QSize size = pageSizePx();
    QImage image(size, QImage::Format_RGB32);
    const double dpm = pixelsPerMm() * 1000.0;
    image.setDotsPerMeterX(int(std::lround(dpm)));
    image.setDotsPerMeterY(int(std::lround(dpm)));
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        m_report->paintPage(p, page);
    }
    ++m_painted;
    m_cache.insert(page, image);
    m_cacheOrder.append(page);
    while (m_cacheOrder.size() > kCachedPages)
        m_cache.remove(m_cacheOrder.takeFirst());
    return image;
}

void ReportViewer::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    if (!m_report)
        return;
    const QSize size = pageSizePx();
    const int stride = pageStride();
    const int top = verticalScrollBar()->value();
    const int x = std::max(kGap, (viewport()->width() - size.width()) / 2) - horizontalScrollBar()->value();
    const int first = std::max(0, (top - kGap) / std::max(1, stride));
    for (int page = first; page < pageCount(); ++page) {
        const int y = kGap + page * stride - top;
        if (y > viewport()->height())
            break;
        p.fillRect(QRect(x + 3, y + 3, size.width(), size.height()), QColor(0, 0, 0, 90));
        p.drawImage(QPoint(x, y), pageImage(page));
    }
}
