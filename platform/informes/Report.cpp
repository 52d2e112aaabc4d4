/*
 * Turns a report template and an optional data pipeline into pages, and paints them. layout walks
 * the records once and places the bands in millimetres. The bands are the title, the page header
 * and footer, the group headers and footers, the details and the summary. Each placed band goes
 * into m_placed, and m_pages records where each page starts in it. Totals are added up on the way,
 * and the values of a band's totals are copied into m_snapshots when it is placed. paintPage and
 * render replay the placed bands on any device, scaling millimetres by its dots per inch, and
 * textOf makes each component's text and runs the bound handlers. layout must run before painting;
 * load drops the pages it made.
 */
#include "Report.h"

#include "Clock.h"
#include "DayNumber.h"
#include "FittedText.h"
#include "SecretFile.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QFont fontOf(const ReportComponent &c)
{
    QFont f(c.fontFamily);
    // A size of zero or less falls back to 10 points.
    f.setPointSizeF(c.fontSize > 0 ? c.fontSize : 10);
    f.setBold(c.bold);
    f.setItalic(c.italic);
    return f;
}

// Only an auto-sized memo or data memo makes its band taller than its template height.
bool stretches(const ReportComponent &c)
{
    return c.autoSize && (c.kind == QLatin1String("memo") || c.kind == QLatin1String("dbmemo"));
}

// count takes every record, null or not, while sum, min and max take only values: for 4, null and
// 8 the sum is 12, the count 3 and the average 4.
struct Accumulator {
    double sum = 0;
    qint64 count = 0;
    double min = std::numeric_limits<double>::max();
    double max = std::numeric_limits<double>::lowest();
    void add(const QVariant &v)
    {
        ++count;
        if (v.isNull())
            return;
        const double d = v.toDouble();
        sum += d;
        min = std::min(min, d);
        max = std::max(max, d);
    }
    double value(const QString &calc) const
    {
        if (calc == QLatin1String("count"))
            return double(count);
        if (calc == QLatin1String("min"))
            return count ? min : 0;
        if (calc == QLatin1String("max"))
            return count ? max : 0;
        if (calc == QLatin1String("average"))
            return count ? sum / double(count) : 0;
        // Any calc name not listed above gives the sum.
        return sum;
    }
};

} // namespace

// The moment is read once, so the date and time system variables show the same value on every
// page.
Report::Report()
    : m_printMoment(Clock::current().now())
{
}

Report::~Report() = default;

bool Report::load(const QString &path, QString *error)
{
    // Read into a temporary, so a failed load leaves the current template and pages as they were.
    ReportTemplate t;
    if (!t.load(path, error))
        return false;
    m_template = t;
    m_fileName = path;
    // Cached images and the previous layout belong to the old template; layout must run again
    // before painting.
    m_images.clear();
    m_placed.clear();
    m_pages.clear();
    return true;
}

void Report::setPipeline(std::shared_ptr<ReportPipeline> pipeline)
{
    m_pipeline = std::move(pipeline);
}

bool Report::setText(const QString &name, const QString &text)
{
    ReportComponent *c = component(name);
    if (!c)
        return false;
    c->text = text;
    return true;
}

bool Report::setImageFile(const QString &name, const QString &file)
{
    ReportComponent *c = component(name);
    if (!c)
        return false;
    c->imageFile = file;
    c->imagePng.clear();
    // The cached image under this file name is dropped, so a file that changed on disk is read
    // again.
    m_images.remove(file);
    return true;
}

// Field names match in any case; the pointers point into the template and stay valid only until
// load replaces it.
QList<ReportComponent *> Report::calcsByField(const QString &field)
{
    QList<ReportComponent *> list;
    for (ReportBand *b : m_template.allBands())
        for (ReportComponent &c : b->components)
            if (c.kind == QLatin1String("dbcalc") && c.field.toUpper() == field.toUpper())
                list << &c;
    return list;
}

bool Report::resetAtGroup(const QString &name, int group)
{
    ReportComponent *c = component(name);
    if (!c || group < 0 || group >= m_template.groups.size())
        return false;
    // The total then takes the group's break field as its reset name, so resetCalcs zeroes it each
    // time that group starts again.
    c->reset = m_template.groups.at(group).breakField;
    return true;
}

void Report::bindHandler(const QString &name, TextHandler handler)
{
    // Stored in lower case; textOf looks up a component's onGetText and onFormat names the same
    // way.
    m_handlers.insert(name.toLower(), std::move(handler));
}

bool Report::setTextHandler(const QString &name, TextHandler handler)
{
    if (!component(name))
        return false;
    m_componentHandlers.insert(name.toLower(), std::move(handler));
    return true;
}

QSizeF Report::pageSizeMm() const
{
    return {m_template.page.pageWidth(), m_template.page.pageHeight()};
}

QPageLayout Report::pageLayout() const
{
    const QSizeF mm = pageSizeMm();
    const bool across = mm.width() > mm.height();
    // QPageSize takes the sheet upright, so a 297 × 210 mm page becomes paper of 210 × 297 marked
    // Landscape; FuzzyMatch lets a size close to a standard one take that standard size.
    const QPageSize paper(across ? mm.transposed() : mm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(paper, across ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Band codes: below 100 an index into bands, 100 + g the header of group g, 200 + g its footer.
const ReportBand *Report::band(int code) const
{
    if (code >= 200)
        return &m_template.groups.at(code - 200).footer;
    if (code >= 100)
        return &m_template.groups.at(code - 100).header;
    return &m_template.bands[code];
}

double Report::bandHeight(const ReportBand &b, int record) const
{
    double height = b.height;
    // A band with no stretching component keeps its template height without any measuring.
    if (std::none_of(b.components.cbegin(), b.components.cend(), [](const ReportComponent &c) { return stretches(c); }))
        return height;
    for (const ReportComponent &c : b.components) {
        if (!c.visible || !stretches(c))
            continue;
        // Page 1 of 1 stands in for the page numbers, which are not known while laying out.
        ReportContext ctx{&c, m_pipeline.get(), record, 1, 1};
        const QString text = textOf(c, ctx, nullptr);
        // Measured in points: one point is 25.4 / 72 mm. A whole line spacing for each line
        // leaves room for a device that breaks the lines a little later.
        QImage probe(1, 1, QImage::Format_Mono);
        // 2835 dots per metre is about 72 per inch, so one pixel of the probe is one point.
        probe.setDotsPerMeterX(2835);
        probe.setDotsPerMeterY(2835);
        const QFont font = fontOf(c);
        const QFontMetricsF fm(font, &probe);
        const double widthPt = c.rect.width() * 72.0 / 25.4;
        // A height of 1e7 points never cuts, so n is every line the text wraps to.
        const qsizetype n = FittedText::lines(text, font, &probe, widthPt, 1e7, true).size();
        // Component top plus lines times spacing, back in millimetres: three lines of 12 pt at y =
        // 5 mm give 5 + 36 × 25.4 / 72 = 17.7 mm.
        height = std::max(height, c.rect.y() + double(n) * fm.lineSpacing() * 25.4 / 72.0);
    }
    // A band never grows past a page: what does not fit ends in "...".
    const PageSetup &ps = m_template.page;
    const double room = ps.pageHeight() - ps.marginTop - ps.marginBottom -
                        m_template.bands[ReportTemplate::PageHeader].height -
                        m_template.bands[ReportTemplate::PageFooter].height;
    // The height is capped at the room between the margins, page header and page footer, but never
    // below the template height: with room 250, template 40 and text 300, the band is 250.
    return std::min(height, std::max(b.height, room));
}

int Report::layout()
{
    return layout({});
}

int Report::layout(const Step &step)
{
    // Each layout starts from nothing; the vectors below are rebuilt from the template.
    m_placed.clear();
    m_pages.clear();
    m_calcs.clear();
    m_snapshots.clear();

    const PageSetup &ps = m_template.page;
    const ReportBand &pageHeader = m_template.bands[ReportTemplate::PageHeader];
    const ReportBand &pageFooter = m_template.bands[ReportTemplate::PageFooter];
    const ReportBand &detail = m_template.bands[ReportTemplate::Detail];
    const double top = ps.marginTop;
    const double bottom = ps.pageHeight() - ps.marginBottom - pageFooter.height;
    const double usableWidth = ps.pageWidth() - ps.marginLeft - ps.marginRight;
    const int columns = std::max(1, ps.columns);
    const double columnWidth = usableWidth / columns;

    m_calcSlot.clear();
    m_bandCalcs.clear();
    // m_calcs lists every total in band order. m_calcSlot gives each one its place within its
    // band, and m_bandCalcs gives each band its indexes into m_calcs. snapshot uses these to copy
    // a band's totals side by side, so paintBand reads a total at calcs[slot].
    for (const ReportBand *b : m_template.allBands()) {
        std::vector<int> here;
        for (const ReportComponent &c : b->components) {
            if (c.kind != QLatin1String("dbcalc"))
                continue;
            m_calcSlot.insert(&c, int(here.size()));
            here.push_back(int(m_calcs.size()));
            m_calcs.push_back(&c);
        }
        if (!here.empty())
            m_bandCalcs.insert(b, std::move(here));
    }
    std::vector<Accumulator> acc(m_calcs.size());
    std::vector<int> calcField(m_calcs.size(), -1);
    for (size_t i = 0; i < m_calcs.size(); ++i)
        calcField[i] = m_pipeline ? m_pipeline->fieldIndex(m_calcs[i]->field) : -1;

    // The values of a band's own totals as they stand when it is placed.
    auto snapshot = [&](const ReportBand &b) -> qint64 {
        const auto it = m_bandCalcs.constFind(&b);
        if (it == m_bandCalcs.constEnd())
            return -1;
        // The start of this band's block in m_snapshots; -1 above means the band has no totals to
        // keep.
        const qint64 index = qint64(m_snapshots.size());
        for (int i : it.value())
            m_snapshots.push_back(acc[size_t(i)].value(m_calcs[size_t(i)]->calc));
        return index;
    };
    // Reset names compare in any case: "page" is reset at each new page and a group's break field
    // at each start of that group.
    auto resetCalcs = [&](const QString &reset) {
        for (size_t i = 0; i < m_calcs.size(); ++i)
            if (m_calcs[i]->reset.compare(reset, Qt::CaseInsensitive) == 0)
                acc[i] = Accumulator();
    };

    const int groupCount = int(m_template.groups.size());
    std::vector<int> groupField(size_t(groupCount), -1);
    for (int g = 0; g < groupCount; ++g)
        groupField[size_t(g)] = m_pipeline ? m_pipeline->fieldIndex(m_template.groups[g].breakField) : -1;

    double y = top;
    int column = 0;
    int currentRecord = -1;
    bool pageHasBody = false;
    std::vector<int> openGroups;   // groups whose header has printed and footer has not

    // Details of a fixed height without totals go into runs: a year's listing holds one entry
    // per run, not one per record.
    const bool detailRuns = std::none_of(detail.components.cbegin(), detail.components.cend(),
                                         [](const ReportComponent &c) { return stretches(c); });
    auto place = [&](int code, int record, double x, double height) {
        const qint64 calcs = snapshot(*band(code));
        // A detail joins the previous entry when the band, x and height match, the record follows
        // on, and the entry ends exactly at y. It also needs no totals and an entry already on
        // this page. Records 10, 11 and 12 at y 40, 45 and 50 with height 5 become one entry of
        // record 10, count 3, step 5.
        if (code == ReportTemplate::Detail && detailRuns && calcs < 0 && m_placed.size() > m_pages.back()) {
            Placed &last = m_placed.back();
            if (last.band == code && last.calcs < 0 && last.x == float(x) && last.record + last.count == record &&
                last.step == float(height) && std::abs(last.y + float(last.count) * last.step - float(y)) < 1e-3f) {
                ++last.count;
                y += height;
                return;
            }
        }
        // Fields in order: band code, record, x, y, start of the snapshot, count, step.
        m_placed.push_back({code, record, float(x), float(y), calcs, 1, float(height)});
        y += height;
    };
    std::function<void()> newPage;
    auto endPage = [&] {
        if (pageFooter.present()) {
            // The footer goes to the fixed bottom; y is put back so the body is not moved.
            const double keep = y;
            y = bottom;
            place(ReportTemplate::PageFooter, currentRecord, ps.marginLeft, pageFooter.height);
            y = keep;
        }
    };
    newPage = [&] {
        // A page starts at the index its first placed band will take.
        m_pages.push_back(m_placed.size());
        y = top;
        column = 0;
        pageHasBody = false;
        resetCalcs(QStringLiteral("page"));
        // The title opens the first page, above its page header.
        if (m_pages.size() == 1 && m_template.bands[ReportTemplate::Title].present())
            place(ReportTemplate::Title, currentRecord, ps.marginLeft,
                  m_template.bands[ReportTemplate::Title].height);
        if (pageHeader.present())
            place(ReportTemplate::PageHeader, currentRecord, ps.marginLeft, pageHeader.height);
        // Only pages after the first repeat the headers of groups still open, and only groups set
        // to repeat them.
        if (m_pages.size() > 1)
            for (int g : openGroups)
                if (m_template.groups[g].repeatHeader)
                    place(100 + g, currentRecord, ps.marginLeft, bandHeight(m_template.groups[g].header, currentRecord));
    };
    // A band that does not fit goes to the next page; a band is never split.
    auto put = [&](int code, int record, double x, double height) {
        // The pageHasBody check lets a band taller than the page go on an empty page instead of
        // opening new pages for ever.
        if (pageHasBody && y + height > bottom + 1e-6) {
            endPage();
            newPage();
        }
        place(code, record, x, height);
        pageHasBody = true;
    };
    auto closeColumns = [&] {
        if (column > 0) {
            y += 0;   // the row's height was added when its first column was placed
            column = 0;
        }
    };

    const bool hasPipeline = m_pipeline != nullptr;
    // Without a pipeline the loop runs once with record -1, so the bands print once.
    const int records = hasPipeline ? m_pipeline->recordCount() : 1;
    newPage();
    std::vector<QVariant> last;
    last.resize(size_t(groupCount));
    for (int r = 0; r < records; ++r) {
        // step is asked every 4096 records; a false answer throws the partial layout away and
        // leaves 0 pages.
        if (step && r % 4096 == 0 && !step(r, records)) {
            m_placed.clear();
            m_pages.clear();
            m_snapshots.clear();
            return 0;
        }
        currentRecord = hasPipeline ? r : -1;
        int breakAt = -1;
        for (int g = 0; g < groupCount; ++g) {
            const QVariant v = hasPipeline ? m_pipeline->value(r, groupField[size_t(g)]) : QVariant();
            // The first group whose value changed breaks, and every group inside it breaks with
            // it; the first record opens them all.
            if (r == 0 || v != last[size_t(g)]) {
                breakAt = g;
                break;
            }
        }
        if (breakAt >= 0) {
            closeColumns();
            if (r > 0) {
                // Footers close innermost first, down to the breaking group, with the previous
                // record, since their values belong to the group that ended.
                for (int g = groupCount - 1; g >= breakAt; --g) {
                    const ReportBand &f = m_template.groups[g].footer;
                    if (f.present())
                        put(200 + g, r - 1, ps.marginLeft, bandHeight(f, r - 1));
                    openGroups.pop_back();
                }
            }
            for (int g = breakAt; g < groupCount; ++g) {
                // A group set to start a new page does so unless the page holds nothing yet.
                if (m_template.groups[g].newPage && pageHasBody) {
                    endPage();
                    newPage();
                }
                resetCalcs(m_template.groups[g].breakField);
                const ReportBand &h = m_template.groups[g].header;
                if (h.present())
                    put(100 + g, currentRecord, ps.marginLeft, bandHeight(h, currentRecord));
                openGroups.push_back(g);
            }
        }
        for (int g = 0; g < groupCount; ++g)
            last[size_t(g)] = hasPipeline ? m_pipeline->value(r, groupField[size_t(g)]) : QVariant();
        // Each record is added to all totals before its detail is placed, so a detail's own totals
        // include it.
        for (size_t i = 0; i < m_calcs.size(); ++i)
            acc[i].add(hasPipeline ? m_pipeline->value(r, calcField[i]) : QVariant());
        if (!detail.present())
            continue;
        const double h = bandHeight(detail, currentRecord);
        if (columns == 1) {
            put(ReportTemplate::Detail, currentRecord, ps.marginLeft, h);
        } else {
            if (column == 0) {
                put(ReportTemplate::Detail, currentRecord, ps.marginLeft, h);
            } else {
                // Beside the first of the row, at its height.
                y -= h;
                place(ReportTemplate::Detail, currentRecord, ps.marginLeft + column * columnWidth, h);
            }
            column = (column + 1) % columns;
        }
    }
    closeColumns();
    // At the end every group still open closes, innermost first, with the last record.
    if (records > 0) {
        for (int g = groupCount - 1; g >= 0; --g) {
            const ReportBand &f = m_template.groups[g].footer;
            if (f.present())
                put(200 + g, records - 1, ps.marginLeft, bandHeight(f, records - 1));
        }
    }
    const ReportBand &summary = m_template.bands[ReportTemplate::Summary];
    // The summary uses the last record, or -1 when there are no records or no pipeline.
    if (summary.present())
        put(ReportTemplate::Summary, records > 0 && hasPipeline ? records - 1 : -1, ps.marginLeft,
            bandHeight(summary, currentRecord));
    // The footer of the last page.
    endPage();
    return pageCount();
}

QString Report::formatValue(const QVariant &value, const QString &format)
{
    // Null or invalid values show as empty text.
    if (value.isNull() || !value.isValid())
        return {};
    if (format.isEmpty()) {
        if (value.typeId() == QMetaType::Double) {
            const double d = value.toDouble();
            // A whole double prints without decimals: 3.0 gives "3"; the bound keeps the
            // conversion to qint64 within range.
            if (d == std::floor(d) && std::abs(d) < 1e15)
                return QString::number(qint64(d));
        }
        return value.toString();
    }
    if (format == QLatin1String("date"))
        return QLocale().toString(DayNumber::toDate(value.toInt()), QLocale::ShortFormat);
    if (format == QLatin1String("time")) {
        // Seconds as hours, minutes and seconds: 3725 gives "01:02:05".
        const qint64 s = value.toLongLong();
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600, 2, 10, QLatin1Char('0'))
            .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    }
    // Number patterns: "0", "0.00", "#,##0.00".
    const int decimals = std::min(ReportTemplate::decimalsOf(format), ReportTemplate::kMaxDecimals);
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    // A comma asks for the locale's group separators: 1234.5 with "#,##0.00" gives "1,234.50" in
    // an English locale.
    if (format.contains(QLatin1Char(','))) {
        QLocale locale;
        locale.setNumberOptions(QLocale::DefaultNumberOptions);
        return locale.toString(d, 'f', decimals);
    }
    return QString::number(d, 'f', decimals);
}

QString Report::textOf(const ReportComponent &c, const ReportContext &ctx, const double *calcs) const
{
    QString text;
    if (c.kind == QLatin1String("label") || c.kind == QLatin1String("memo")) {
        text = c.text;
    } else if (c.kind == QLatin1String("dbtext") || c.kind == QLatin1String("dbmemo")) {
        text = formatValue(ctx.value(c.field), c.format);
    } else if (c.kind == QLatin1String("dbrichtext")) {
        // A value is text, never markup: a name such as <img src=...> is shown as it is written.
        text = formatValue(ctx.value(c.field), c.format).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    } else if (c.kind == QLatin1String("dbcalc")) {
        const auto slot = m_calcSlot.constFind(&c);
        // A total is empty when no snapshot is passed, as while bandHeight measures.
        if (calcs && slot != m_calcSlot.constEnd())
            text = formatValue(QVariant(calcs[slot.value()]), c.format);
    } else if (c.kind == QLatin1String("sysvar")) {
        const QString var = c.sysvar;
        if (var == QLatin1String("page"))
            text = QString::number(ctx.page);
        else if (var == QLatin1String("pagecount"))
            text = QString::number(ctx.pageCount);
        else if (var == QLatin1String("pageofpages"))
            text = (c.text.isEmpty() ? QStringLiteral("Page %1 of %2") : c.text)
                       .arg(ctx.page)
                       .arg(ctx.pageCount);
        else if (var == QLatin1String("date"))
            text = QLocale().toString(m_printMoment.date(), QLocale::ShortFormat);
        else if (var == QLatin1String("time"))
            text = m_printMoment.time().toString(QStringLiteral("HH:mm:ss"));
    } else if (c.kind == QLatin1String("variable")) {
        text = c.text;
    }
    // The handlers named by onGetText, then onFormat, run in that order, each changing text in
    // place; the handler set for the component itself runs last.
    for (const QString &name : {c.onGetText, c.onFormat}) {
        if (name.isEmpty())
            continue;
        const auto it = m_handlers.constFind(name.toLower());
        if (it != m_handlers.constEnd())
            it.value()(text, ctx);
    }
    const auto own = m_componentHandlers.constFind(c.name.toLower());
    if (own != m_componentHandlers.constEnd())
        own.value()(text, ctx);
    return text;
}

void Report::paintBand(QPainter &p, const Placed &placed, int page) const
{
    const ReportBand *b = band(placed.band);
    // Pixels per millimetre on each axis, from the device's logical dots per inch.
    const double scale = p.device()->logicalDpiX() / 25.4;
    const double scaleY = p.device()->logicalDpiY() / 25.4;
    // The start of the band's snapshot, read at each total's slot.
    const double *calcs = placed.calcs >= 0 ? &m_snapshots[size_t(placed.calcs)] : nullptr;
    for (const ReportComponent &c : b->components) {
        if (!c.visible)
            continue;
        QRectF r((placed.x + c.rect.x()) * scale, (placed.y + c.rect.y()) * scaleY, c.rect.width() * scale,
                 c.rect.height() * scaleY);
        if (stretches(c))
            r.setHeight((bandHeight(*b, placed.record) - c.rect.y()) * scaleY);
        if (!c.background.isEmpty())
            p.fillRect(r, QColor(c.background));
        if (c.isText()) {
            // Page numbers shown from 1.
            ReportContext ctx{&c, m_pipeline.get(), placed.record, page + 1, pageCount()};
            const QString text = textOf(c, ctx, calcs);
            p.setFont(fontOf(c));
            p.setPen(Qt::black);
            if (c.kind == QLatin1String("dbrichtext")) {
                QTextDocument doc;
                doc.setDefaultFont(fontOf(c));
                // The document measures text on the target device, so its line breaks match what
                // is drawn.
                doc.documentLayout()->setPaintDevice(p.device());
                doc.setHtml(text);
                FittedText::drawRich(p, r, doc);
            } else if (c.autoSize && !stretches(c)) {
                // Grows with its text along the line, as far as the page's right margin.
                QRectF grown = r;
                // An auto-sized single-line component widens to its text plus one pixel, never
                // narrower than designed and never past the right margin: 40 mm designed, 60 mm of
                // text and 50 mm to the margin give 50 mm.
                const double right = (m_template.page.pageWidth() - m_template.page.marginRight) * scale;
                grown.setWidth(std::max(r.width(), right - r.left()));
                const double wide = QFontMetricsF(p.font(), p.device()).horizontalAdvance(text.left(4096)) + 1;
                grown.setWidth(std::min(grown.width(), std::max(r.width(), wide)));
                FittedText::draw(p, grown, text, int(c.alignment), false);
            } else {
                FittedText::draw(p, r, text, int(c.alignment), c.wordWrap || stretches(c));
            }
        } else if (c.kind == QLatin1String("image")) {
            QImage image;
            if (!c.imagePng.isEmpty())
                image.loadFromData(c.imagePng, "PNG");
            else if (!c.imageFile.isEmpty())
                image = imageFile(c.imageFile);
            if (!image.isNull()) {
                // The image keeps its aspect ratio, scaled to fit the rectangle, and sits at its
                // top-left corner.
                const QSizeF s = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                p.drawImage(QRectF(r.topLeft(), s), image);
            }
        } else if (c.kind == QLatin1String("shape")) {
            // Pen widths are in millimetres times scale, 0.3 mm on any device.
            p.setPen(QPen(Qt::black, 0.3 * scale));
            p.setBrush(Qt::NoBrush);
            if (c.shape == QLatin1String("ellipse"))
                p.drawEllipse(r);
            else if (c.shape == QLatin1String("roundrect"))
                p.drawRoundedRect(r, 2 * scale, 2 * scale);
            else
                p.drawRect(r);
        } else if (c.kind == QLatin1String("line")) {
            p.setPen(QPen(Qt::black, 0.3 * scale));
            // A line wider than tall runs along the top; otherwise it runs down the left side.
            if (c.rect.width() >= c.rect.height())
                p.drawLine(r.topLeft(), r.topRight());
            else
                p.drawLine(r.topLeft(), r.bottomLeft());
        }
        if (c.frame) {
            p.setPen(QPen(Qt::black, 0.2 * scale));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
    }
}

QImage Report::readImage(const QString &path)
{
    // A pipe or a device would be read for ever.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    return reader.read();
}

QImage Report::imageFile(const QString &path) const
{
    // m_images is looked up and filled under the lock. A file that cannot be read is kept as a
    // null image, so it is not tried again until setImageFile drops it.
    const QMutexLocker lock(&m_imagesLock);
    const auto it = m_images.constFind(path);
    if (it != m_images.constEnd())
        return it.value();
    const QImage image = readImage(path);
    m_images.insert(path, image);
    return image;
}

bool Report::checkFields(QString *error) const
{
    if (!m_pipeline)
        return true;
    QSet<QString> fields;
    // Field names compare in lower case.
    for (const QString &f : m_pipeline->fields())
        fields.insert(f.toLower());
    // A component or group with no field set does not count as missing.
    const auto lacks = [&](const QString &field) { return !field.isEmpty() && !fields.contains(field.toLower()); };
    const auto fail = [&](const QString &place, const QString &field) {
        if (error)
            *error = m_fileName + QStringLiteral(": ") + place + QStringLiteral(": ") +
                     ReportTemplate::text("CampoAusente").arg(field);
        return false;
    };
    const QList<const ReportBand *> bands = m_template.allBands();
    const QStringList places = m_template.bandPlaces();
    for (qsizetype b = 0; b < bands.size(); ++b) {
        const QList<ReportComponent> &components = bands[b]->components;
        for (qsizetype i = 0; i < components.size(); ++i) {
            const ReportComponent &c = components[i];
            const bool data = c.kind == QLatin1String("dbtext") || c.kind == QLatin1String("dbmemo") ||
                              c.kind == QLatin1String("dbrichtext") || c.kind == QLatin1String("dbcalc");
            // The first missing field stops the check, with its band, the component's index and
            // name.
            if (data && lacks(c.field))
                return fail(places[b] + QStringLiteral(".components[%1] (%2)").arg(i).arg(c.name), c.field);
        }
    }
    for (qsizetype g = 0; g < m_template.groups.size(); ++g)
        if (lacks(m_template.groups[g].breakField))
            return fail(QStringLiteral("groups[%1].breakField").arg(g), m_template.groups[g].breakField);
    return true;
}

void Report::paintPage(QPainter &painter, int page) const
{
    if (page < 0 || page >= pageCount())
        return;
    const size_t from = m_pages[size_t(page)];
    // A page ends where the next one starts, or at the end of m_placed for the last page.
    const size_t to = size_t(page) + 1 < m_pages.size() ? m_pages[size_t(page) + 1] : m_placed.size();
    for (size_t i = from; i < to; ++i) {
        Placed one = m_placed[i];
        // A run is painted as count bands, each with its own record, at y + k × step.
        for (int k = 0; k < m_placed[i].count; ++k) {
            one.record = m_placed[i].record + k;
            one.y = m_placed[i].y + float(k) * m_placed[i].step;
            paintBand(painter, one, page);
        }
    }
}

bool Report::render(QPagedPaintDevice &device, int from, int to, const Step &step) const
{
    // A negative or too large last page means the report's last page; the first page is raised to
    // 0.
    if (to < 0 || to >= pageCount())
        to = pageCount() - 1;
    from = std::max(0, from);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (int page = from; page <= to; ++page) {
        // step is told pages done and pages in all; a false answer ends painting.
        if (step && !step(page - from, to - from + 1)) {
            painter.end();
            return false;
        }
        // A new sheet opens between pages, never before the first.
        if (page > from && !device.newPage())
            return false;
        paintPage(painter, page);
    }
    // A last call reports all pages done.
    if (step)
        step(to - from + 1, to - from + 1);
    return painter.end();
}

bool Report::exportPdf(const QString &path, QString *error) const
{
    // A report may hold names and passwords: the file is the owner's alone from its first byte.
    QString reason;
    // The file is prepared before the writer opens it.
    if (!SecretFile::prepare(path, &reason)) {
        if (error)
            *error = path + QStringLiteral(": ") + reason;
        return false;
    }
    QPdfWriter writer(path);
    // At 300 dots per inch paintBand works at about 11.8 dots per millimetre.
    writer.setResolution(300);
    writer.setPageLayout(pageLayout());
    // The PDF's title is the template file's name without its directory and last extension.
    writer.setTitle(QFileInfo(m_fileName).completeBaseName());
    if (!render(writer)) {
        if (error)
            *error = path + QStringLiteral(": cannot be written");
        return false;
    }
    return true;
}
