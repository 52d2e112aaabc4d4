#pragma once

#include "ReportPipeline.h"
#include "ReportTemplate.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPageLayout>
#include <QSizeF>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;

// What a text handler sees: the component, the current record of the pipeline (-1 when there
// is none), and the page being drawn.
struct ReportContext
{
    const ReportComponent *component = nullptr;
    const ReportPipeline *pipeline = nullptr;
    int record = -1;
    int page = 0;        // 1-based
    int pageCount = 0;
    QVariant value(const QString &field) const
    {
        return pipeline && record >= 0 ? pipeline->value(record, field) : QVariant();
    }
};

// A report at run time: a template, a pipeline, handlers bound by name. layout() is the first
// pass (bands placed, calculations summed, pages counted); paintPage() draws one page on any
// painter, so preview, printer and PDF get the same pages. A laid-out report may be painted by
// several threads at once (a viewer and a print run on a worker).
class Report
{
public:
    using TextHandler = std::function<void(QString &text, const ReportContext &context)>;

    Report();
    ~Report();

    ReportTemplate &reportTemplate() { return m_template; }
    const ReportTemplate &reportTemplate() const { return m_template; }
    bool load(const QString &path, QString *error);
    bool save(const QString &path, QString *error) const { return m_template.save(path, error); }
    QString fileName() const { return m_fileName; }

    void setPipeline(std::shared_ptr<ReportPipeline> pipeline);
    ReportPipeline *pipeline() const { return m_pipeline.get(); }
    // False with "file: place: reason" when a component or a group names a field that the
    // pipeline lacks (letter case ignored); true without a pipeline.
    bool checkFields(QString *error) const;

    ReportComponent *component(const QString &name) { return m_template.find(name); }
    // False when the template has no such component.
    bool setText(const QString &name, const QString &text);
    bool setImageFile(const QString &name, const QString &file);
    // The dbcalc components over field (ignoring case).
    QList<ReportComponent *> calcsByField(const QString &field);
    // A dbcalc reset at the report's group number group (0: the first).
    bool resetAtGroup(const QString &name, int group);

    // Handlers the caller offers under the names templates give (onFormat, onGetText); a name
    // with no handler leaves the engine's text.
    void bindHandler(const QString &name, TextHandler handler);
    // A handler attached to one component, by its name.
    bool setTextHandler(const QString &component, TextHandler handler);

    void setPrintMoment(const QDateTime &moment) { m_printMoment = moment; }
    QDateTime printMoment() const { return m_printMoment; }

    // How far a long pass has gone (records or pages done, and of how many); returning false
    // stops it.
    using Step = std::function<bool(qint64 done, qint64 total)>;

    // First pass; returns the page count (at least 1). With step, asked every few thousand
    // records: stopped, the report is left not laid out and 0 is returned.
    int layout();
    int layout(const Step &step);
    bool laidOut() const { return !m_pages.empty(); }
    int pageCount() const { return int(m_pages.size()); }
    QSizeF pageSizeMm() const;
    // The page as printers and PDF files take it: the paper standing, a standard size where it
    // is one (A4 ...), turned to landscape when the page is wider than high; no margins.
    QPageLayout pageLayout() const;
    // Draws page (0-based) at the painter's origin in the device's resolution.
    void paintPage(QPainter &painter, int page) const;
    // Every page, or pages from..to (0-based, inclusive), each after the first on a new page.
    // step, when given, is asked before each page (pages done of the range); stopped, the pages
    // drawn so far are closed and false is returned.
    bool render(QPagedPaintDevice &device, int from = 0, int to = -1, const Step &step = {}) const;
    bool exportPdf(const QString &path, QString *error) const;

    // The engine's formats: "date" (day number), "time" (seconds of the day), number patterns.
    static QString formatValue(const QVariant &value, const QString &format);
    // The picture in a regular file (never a pipe or a device); null when there is none.
    static QImage readImage(const QString &path);

private:
    // One band placed on a page, or a run of count detail bands of one height, one under
    // the other, for consecutive records.
    struct Placed {
        int band;      // ReportTemplate::BandType, or 100 + group (header), 200 + group (footer)
        int record;
        float x;
        float y;
        qint64 calcs;  // the band's totals from this index of m_snapshots on, or -1
        int count = 1;
        float step = 0;
    };
    const ReportBand *band(int code) const;
    double bandHeight(const ReportBand &band, int record) const;
    QString textOf(const ReportComponent &c, const ReportContext &ctx, const double *calcs) const;
    void paintBand(QPainter &p, const Placed &placed, int page) const;
    QImage imageFile(const QString &path) const;

    ReportTemplate m_template;
    QString m_fileName;
    std::shared_ptr<ReportPipeline> m_pipeline;
    QHash<QString, TextHandler> m_handlers;         // lower-case names
    QHash<QString, TextHandler> m_componentHandlers;   // lower-case component names
    QDateTime m_printMoment;

    std::vector<Placed> m_placed;
    std::vector<size_t> m_pages;          // first placed band of each page
    std::vector<const ReportComponent *> m_calcs;
    QHash<const ReportBand *, std::vector<int>> m_bandCalcs;   // a band's totals, indices into m_calcs
    QHash<const ReportComponent *, int> m_calcSlot;            // a total's place among its band's
    std::vector<double> m_snapshots;      // per placed band with totals, its totals' values
    mutable QMutex m_imagesLock;
    mutable QHash<QString, QImage> m_images;
};
