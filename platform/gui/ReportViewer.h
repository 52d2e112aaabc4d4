#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>

class Report;

// Shows a laid-out report's pages one under the other and paints only those in sight, each
// when it first comes into sight: a report of tens of thousands of pages shows its first page
// at once. Zoom by percentage, whole page or page width. A page too large for one image at the
// zoom (a page at 800 %) is painted in tiles, only those in sight; what was painted is kept up
// to a bound in bytes.
class ReportViewer : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class ZoomMode { WholePage, PageWidth, Percentage };

    explicit ReportViewer(QWidget *parent = nullptr);

    // The report stays the caller's; nullptr clears the viewer.
    void setReport(const Report *report);
    const Report *report() const { return m_report; }
    void reset() { setReport(nullptr); }

    int pageCount() const;
    int currentPage() const { return m_page; }   // 0-based
    void gotoPage(int page);
    void firstPage() { gotoPage(0); }
    void previousPage() { gotoPage(m_page - 1); }
    void nextPage() { gotoPage(m_page + 1); }
    void lastPage() { gotoPage(pageCount() - 1); }

    ZoomMode zoomMode() const { return m_mode; }
    void setZoomMode(ZoomMode mode);
    void setZoomPercentage(int percent);
    // The zoom the viewer works with now, in percent of the page's real size.
    int zoomPercentage() const;
    // Pages (or tiles of a page) painted since the report was set, and the bytes of the pages
    // and tiles kept (for tests and the bench).
    int pagesPainted() const { return m_painted; }
    qint64 cachedBytes() const { return m_cacheBytes; }
    static constexpr qint64 kCacheBytes = 64 * 1024 * 1024;

signals:
    void pageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double pixelsPerMm() const;
    QSize pageSizePx() const;
    int pageStride() const;
    void updateScrollBars();
    void updateCurrentPage();
    // The side of the square tiles of the page at this zoom (a page small enough is one tile).
    QSize tileSize() const;
    QImage tile(int page, int column, int row);
    void clearCache();

    const Report *m_report = nullptr;
    ZoomMode m_mode = ZoomMode::WholePage;
    int m_percent = 100;
    int m_page = 0;
    int m_painted = 0;
    QHash<quint64, QImage> m_cache;   // page, tile row and column
    QList<quint64> m_cacheOrder;      // least recently used first
    qint64 m_cacheBytes = 0;
};
