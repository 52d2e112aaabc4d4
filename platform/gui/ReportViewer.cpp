/*
 * Shows a laid-out report's pages stacked vertically, with gaps, in a scroll area, painting them
 * from white images that Report::paintPage draws at the current scale. The zoom mode (percentage,
 * page width or whole page) sets pixels per millimetre, which drives page size, scroll ranges and
 * tiling. Images are cached under a page/column/row key in least-recently-used order, bounded by
 * kCacheBytes. Every change of scale clears the cache. Scrolling works out the current page and
 * emits pageChanged.
 */
#include "ReportViewer.h"

#include "Report.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <cmath>

namespace {
// The gap in pixels above, between and beside the pages; the fit modes leave it on both sides.
constexpr int kGap = 12;
// A page whose image would take more than this is painted in tiles of kTile pixels.
constexpr qint64 kWholePageBytes = 16 * 1024 * 1024;
constexpr int kTile = 1024;

// The page takes the top 32 bits, the row bits 16–31 and the column the low 16. Page 2, column 1,
// row 3 gives 0x0000000200030001.
quint64 tileKey(int page, int column, int row)
{
    return (quint64(quint32(page)) << 32) | (quint64(quint16(row)) << 16) | quint16(column);
}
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
    // A report that is not laid out counts as none: there are zero pages and nothing is painted.
    m_report = report && report->laidOut() ? report : nullptr;
    clearCache();
    m_painted = 0;
    m_page = 0;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    // This is emitted even when the page stays 0, so listeners pick up the new page count.
    emit pageChanged(m_page);
}

int ReportViewer::pageCount() const
{
    return m_report ? m_report->pageCount() : 0;
}

double ReportViewer::pixelsPerMm() const
{
    // Logical DPI / 25.4 is screen pixels per mm; at 96 DPI that is about 3.78, so 100% shows real
    // size.
    const double screen = logicalDpiX() / 25.4;
    if (!m_report || m_mode == ZoomMode::Percentage)
        return screen * m_percent / 100.0;
    const QSizeF mm = m_report->pageSizeMm();
    // The fit width keeps at least 20 px: an 800 px viewport and a 210 mm page give (800 − 24) /
    // 210 ≈ 3.70 px/mm.
    const double width = std::max(20, viewport()->width() - 2 * kGap) / mm.width();
    if (m_mode == ZoomMode::PageWidth)
        return width;
    const double height = std::max(20, viewport()->height() - 2 * kGap) / mm.height();
    // Whole page takes the smaller scale, so both dimensions fit.
    return std::min(width, height);
}

int ReportViewer::zoomPercentage() const
{
    // This inverts the scale back to a percentage, e.g. 3.70 / 3.78 gives 98.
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
    // The page is saved before the scale changes so the same page is scrolled into view
    // afterwards.
    const int page = m_page;
    m_mode = mode;
    clearCache();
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
    // The height is one leading gap plus a stride per page. Three 1000 px pages give 3 × 1012 + 12
    // = 3048, and a 900 px viewport then scrolls 0–2148.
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
    // A value of page × stride puts that page's top gap at the viewport top.
    verticalScrollBar()->setValue(int(std::min<qint64>(qint64(page) * pageStride(), INT_MAX)));
    // pageChanged is emitted on both branches, so the field refreshes even when the page is
    // unchanged.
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
    // A page becomes current once its top is within a third of a stride. With stride 1012, a value
    // of 700 gives (700 + 337) / 1012 = 1.
    const int page = std::clamp((verticalScrollBar()->value() + stride / 3) / stride, 0, pageCount() - 1);
    if (page != m_page) {
        m_page = page;
        emit pageChanged(m_page);
    }
}

// Nothing is scrolled by pixels; every tile is repainted from the scroll values.
void ReportViewer::scrollContentsBy(int, int)
{
    updateCurrentPage();
    viewport()->update();
}

void ReportViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Only the fit modes depend on viewport size, so a fixed percentage keeps its cached images.
    if (m_mode != ZoomMode::Percentage)
        clearCache();
    const int page = m_page;
    updateScrollBars();
    if (pageCount() > 0)
        verticalScrollBar()->setValue(page * pageStride());
}

void ReportViewer::clearCache()
{
    m_cache.clear();
    m_cacheOrder.clear();
    m_cacheBytes = 0;
}

QSize ReportViewer::tileSize() const
{
    const QSize page = pageSizePx();
    // RGB32 takes 4 bytes per pixel, so a page of up to 4 Mi pixels stays one image.
    if (qint64(page.width()) * page.height() * 4 <= kWholePageBytes)
        return page;
    return {std::min(kTile, page.width()), std::min(kTile, page.height())};
}

QImage ReportViewer::tile(int page, int column, int row)
{
    const quint64 key = tileKey(page, column, row);
    const auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd()) {
        // A hit moves to the end of the order, which marks it as most recently used.
        m_cacheOrder.removeOne(key);
        m_cacheOrder.append(key);
        return it.value();
    }
    const QSize pageSize = pageSizePx();
    const QSize side = tileSize();
    const QPoint origin(column * side.width(), row * side.height());
    // Edge tiles are trimmed: on a 2500 px wide page, column 2 starts at 2048 and is 452 px wide.
    const QSize size(std::min(side.width(), pageSize.width() - origin.x()),
                     std::min(side.height(), pageSize.height() - origin.y()));
    QImage image(size, QImage::Format_RGB32);
    // Dots per metre are pixels per mm × 1000, so 3.78 px/mm gives 3780.
    const double dpm = pixelsPerMm() * 1000.0;
    image.setDotsPerMeterX(int(std::lround(dpm)));
    image.setDotsPerMeterY(int(std::lround(dpm)));
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Shifting by the origin makes page coordinates land inside this tile.
        p.translate(-origin);
        m_report->paintPage(p, page);
    }
    ++m_painted;
    m_cache.insert(key, image);
    m_cacheOrder.append(key);
    m_cacheBytes += image.sizeInBytes();
    // The oldest go first; the one just painted stays.
    while (m_cacheBytes > kCacheBytes && m_cacheOrder.size() > 1) {
        const quint64 oldest = m_cacheOrder.takeFirst();
        m_cacheBytes -= m_cache.take(oldest).sizeInBytes();
    }
    return image;
}

void ReportViewer::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    if (!m_report)
        return;
    const QSize size = pageSizePx();
    const QSize side = tileSize();
    // A zero page size would make the row and column divisions below divide by zero.
    if (side.isEmpty())
        return;
    const int stride = pageStride();
    const int top = verticalScrollBar()->value();
    // Pages are centred but kept at least kGap from the left edge, then moved by the horizontal
    // scroll.
    const int x = std::max(kGap, (viewport()->width() - size.width()) / 2) - horizontalScrollBar()->value();
    // With top 2100 and stride 1012, (2100 − 12) / 1012 gives page 2 as the first that can be in
    // sight.
    const int first = std::max(0, (top - kGap) / std::max(1, stride));
    const QRect sight = viewport()->rect();
    for (int page = first; page < pageCount(); ++page) {
        const int y = kGap + page * stride - top;
        if (y > sight.height())
            break;
        // The shadow is offset 3 px and drawn before the tiles, which cover all of it but the
        // offset edge.
        p.fillRect(QRect(x + 3, y + 3, size.width(), size.height()), QColor(0, 0, 0, 90));
        // The tiles of the page in sight, in page pixels.
        const QRect seen = sight.translated(-x, -y).intersected(QRect(QPoint(0, 0), size));
        if (seen.isEmpty())
            continue;
        // Only tiles overlapping the visible part are fetched, so an off-screen tile is never
        // painted.
        for (int row = seen.top() / side.height(); row <= seen.bottom() / side.height(); ++row)
            for (int column = seen.left() / side.width(); column <= seen.right() / side.width(); ++column)
                p.drawImage(QPoint(x + column * side.width(), y + row * side.height()), tile(page, column, row));
    }
}
