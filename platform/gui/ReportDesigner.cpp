/*
 * Edits a report's template in a dialog: a canvas draws the bands stacked at kScale pixels per mm,
 * a palette arms a component kind, and clicks place, select, drag or resize components. The
 * property form mirrors the component named by m_selected and writes every field back on any edit,
 * while loadProperties() raises m_loading so that filling the editors does not write back. Each
 * edit ends in changed(), which marks the template modified and resizes and repaints the canvas.
 * Saving writes the template to the path and only then copies it into the report; the Preview tab
 * lays the report out with the template being edited.
 */
#include "ReportDesigner.h"

#include "LanguageFile.h"
#include "MessageBox.h"
#include "Report.h"
#include "ReportViewer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Every mm-to-pixel conversion multiplies by this; a 210 mm wide page is 630 px wide on the
// canvas.
constexpr double kScale = 3.0;   // pixels per mm on the canvas
// The strip sits above each band's body and takes no part in hit tests.
constexpr int kStrip = 16;       // the band's title strip, pixels
// Keeps a band of height 0 clickable: it is drawn 18 px tall, so components can still be placed in
// it.
constexpr double kEmptyBand = 6; // mm shown for a band of height 0

// One component through JSON, for copy and paste.
QJsonObject toJson(const ReportComponent &c)
{
    // Serializes a one-component template and digs the component back out of it, so the copy has
    // the same form ReportTemplate writes.
    ReportTemplate t;
    t.bands[ReportTemplate::Detail].components << c;
    return QJsonDocument::fromJson(t.toJson()).object()[QLatin1String("bands")].toObject()[QLatin1String("detail")]
        .toObject()[QLatin1String("components")].toArray().at(0).toObject();
}

bool fromJson(const QJsonObject &o, ReportComponent *c)
{
    // Wraps the object in a minimal template with one detail band of height 10, so
    // ReportTemplate::fromJson checks the component as it would a file; on failure c is left
    // untouched.
    QJsonObject top{{QLatin1String("format"), QStringLiteral("menhirvista-report")},
                    {QLatin1String("bands"),
                     QJsonObject{{QLatin1String("detail"),
                                  QJsonObject{{QLatin1String("height"), 10}, {QLatin1String("components"), QJsonArray{o}}}}}}};
    ReportTemplate t;
    if (!t.fromJson(QJsonDocument(top).toJson(), QStringLiteral("clipboard"), nullptr))
        return false;
    *c = t.bands[ReportTemplate::Detail].components.at(0);
    return true;
}
// The property editor's texts, from the designer's language file; the key is the English
// caption without blanks.
const LanguageFile &textos()
{
    // Loaded on first use and shared by every designer.
    static const LanguageFile file(QStringLiteral("ReportDesigner"));
    return file;
}

QString texto(const char *caption)
{
    // For example "Word wrap" looks up "Wordwrap" and "Image file" looks up "Imagefile".
    return textos().text(QString::fromLatin1(caption).remove(QLatin1Char(' ')));
}

// What a value of a template (a kind, a band, a calculation ...) is called on screen: the key is
// the group's prefix and the value.
QString nombre_de(const char *grupo, const QString &valor)
{
    // For example the group "Calculo" and the value "sum" look up "Calculo_sum".
    return textos().text(QLatin1String(grupo) + QLatin1Char('_') + valor);
}

// A list of template values shown by their names; the value is each entry's data.
void poner_valores(QComboBox *c, const char *grupo, const QStringList &valores)
{
    // The empty value gets an empty caption with no lookup, so the blank entry stands for no
    // value.
    for (const QString &v : valores)
        c->addItem(v.isEmpty() ? QString() : nombre_de(grupo, v), v);
}

// The entry of a value, the empty one (or none) for a value not listed.
void elegir_valor(QComboBox *c, const QString &valor)
{
    c->setCurrentIndex(c->findData(valor));
}

QString valor_elegido(const QComboBox *c)
{
    // With no current entry the data is invalid and this gives an empty text, the same as the
    // blank entry.
    return c->currentData().toString();
}

} // namespace

// The page with its bands one under the other, each with its title strip.
class DesignCanvas : public QWidget
{
public:
    // Created as a child of the designer; setWidget() in the designer's constructor then moves it
    // into the scroll area.
    explicit DesignCanvas(ReportDesigner *d) : QWidget(d), m_d(d)
    {
        setObjectName(QStringLiteral("DesignCanvas"));
        // Needs focus so that the arrows, Delete and the copy, paste and save keys reach
        // keyPressEvent().
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(false);
    }

    // code is a band code from bandCodes(); rect is in canvas pixels.
    struct Area {
        int code;
        QRect rect;   // the band's body
    };

    // Recomputed on each call from the template, so painting and hit tests always follow the
    // current heights. For example, a first band 20 mm high has its strip at y 0 to 15 and its
    // body from y 16, 60 px high, so the next strip starts at 76.
    QList<Area> areas() const
    {
        QList<Area> list;
        const PageSetup &ps = m_d->m_template.page;
        int y = 0;
        for (int code : m_d->bandCodes()) {
            const ReportBand *b = m_d->bandOf(code);
            // Zero and negative heights are both drawn as kEmptyBand.
            const double h = b->height > 0 ? b->height : kEmptyBand;
            y += kStrip;
            list.append({code, QRect(0, y, int(ps.pageWidth() * kScale), int(h * kScale))});
            y += int(h * kScale);
        }
        return list;
    }

    QSize sizeHint() const override
    {
        const QList<Area> a = areas();
        // The extra pixels keep the right edge and the last body's bottom line inside the widget.
        return {int(m_d->m_template.page.pageWidth() * kScale) + 1, a.isEmpty() ? 100 : a.last().rect.bottom() + 2};
    }

    // A component's rectangle on the canvas.
    QRect rectOf(const Area &a, const ReportComponent &c) const
    {
        // x is measured from the left margin, y from the band's top; the 2 px minimum keeps
        // zero-sized lines visible and clickable. For example, with a 10 mm margin a component at
        // x 5 starts 45 px right of the body's left edge.
        const double left = m_d->m_template.page.marginLeft;
        return QRectF(a.rect.left() + (left + c.rect.x()) * kScale, a.rect.top() + c.rect.y() * kScale,
                      std::max(2.0, c.rect.width() * kScale), std::max(2.0, c.rect.height() * kScale))
            .toRect();
    }

protected:
    // Draws each band's strip and title, its white body, dashed guides at both margins, then its
    // components in list order, so later ones cover earlier ones.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Mid));
        for (const Area &a : areas()) {
            const QRect strip(a.rect.left(), a.rect.top() - kStrip, a.rect.width(), kStrip);
            p.fillRect(strip, palette().color(QPalette::Button));
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(strip.adjusted(4, 0, 0, 0), Qt::AlignVCenter, ReportDesigner::bandTitle(a.code, m_d->m_template));
            p.fillRect(a.rect, Qt::white);
            const double left = m_d->m_template.page.marginLeft * kScale;
            const double right = (m_d->m_template.page.pageWidth() - m_d->m_template.page.marginRight) * kScale;
            p.setPen(QPen(Qt::lightGray, 0, Qt::DashLine));
            p.drawLine(QPointF(left, a.rect.top()), QPointF(left, a.rect.bottom()));
            p.drawLine(QPointF(right, a.rect.top()), QPointF(right, a.rect.bottom()));
            for (const ReportComponent &c : m_d->bandOf(a.code)->components) {
                const QRect r = rectOf(a, c);
                const bool sel = c.name == m_d->m_selected;
                p.setPen(QPen(sel ? Qt::blue : Qt::gray, sel ? 2 : 1));
                p.drawRect(r);
                // Labels and memos show their text, other kinds their field; the name is used when
                // that is empty.
                QString caption = c.kind == QLatin1String("label") || c.kind == QLatin1String("memo") ? c.text : c.field;
                if (caption.isEmpty())
                    caption = c.name;
                p.setPen(Qt::black);
                QFont f(c.fontFamily);
                // Points become mm (25.4 / 72) and then pixels: 10 pt gives 3.53 mm, then 10.58,
                // drawn at 10 px; never below 6 px.
                f.setPixelSize(std::max(6, int(c.fontSize * 25.4 / 72 * kScale)));
                f.setBold(c.bold);
                p.setFont(f);
                p.drawText(r.adjusted(1, 0, -1, 0), Qt::AlignLeft | Qt::AlignTop, caption);
                // The resize handle; a press within 6 px of this corner resizes instead of moving.
                if (sel)
                    p.fillRect(QRect(r.bottomRight() - QPoint(4, 4), QSize(5, 5)), Qt::blue);
            }
        }
    }

    // Only a press inside a band body acts; one in a strip or below the last band just takes
    // focus.
    void mousePressEvent(QMouseEvent *e) override
    {
        setFocus();
        const QPoint pos = e->position().toPoint();
        for (const Area &a : areas()) {
            if (!a.rect.contains(pos))
                continue;
            if (!m_d->m_armedKind.isEmpty()) {
                // Converts to mm relative to the left margin: with a 10 mm margin, a click 60 px
                // right of the body's edge gives x 10 mm.
                const QPointF mm((pos.x() - a.rect.left()) / kScale - m_d->m_template.page.marginLeft,
                                 (pos.y() - a.rect.top()) / kScale);
                // Taken by value because placing the component clears the armed kind.
                const QString kind = m_d->m_armedKind;
                m_d->addComponent(kind, a.code, mm);
                return;
            }
            const QList<ReportComponent> &list = m_d->bandOf(a.code)->components;
            // Searched from the end, so the component painted last, on top, wins; each rectangle
            // is widened by 3 px to ease hitting thin lines.
            for (qsizetype i = list.size() - 1; i >= 0; --i) {
                const QRect r = rectOf(a, list.at(i));
                if (r.adjusted(-3, -3, 3, 3).contains(pos)) {
                    m_d->select(list.at(i).name);
                    m_resize = (pos - r.bottomRight()).manhattanLength() <= 6;
                    m_last = pos;
                    m_dragging = true;
                    return;
                }
            }
            // A press on empty body clears the selection and starts no drag.
            m_d->select({});
        }
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!m_dragging)
            return;
        const QPoint pos = e->position().toPoint();
        // Only the movement since the last event is applied, in mm; m_last advances even when
        // clamping stops the component.
        const QPoint delta = pos - m_last;
        if (delta.manhattanLength() < 1)
            return;
        m_d->moveSelected(delta.x() / kScale, delta.y() / kScale, m_resize);
        m_last = pos;
    }

    // Ends the drag on any button's release; the resize choice is made again at the next press.
    void mouseReleaseEvent(QMouseEvent *) override { m_dragging = false; }

    // The arrows move the selection here; the scroll area around would take them.
    void keyPressEvent(QKeyEvent *e) override
    {
        // Keys editKey() does not use go to QWidget's default handler.
        if (!m_d->editKey(e))
            QWidget::keyPressEvent(e);
    }

private:
    ReportDesigner *m_d;
    // True between a press on a component and the next release; moves are ignored otherwise.
    bool m_dragging = false;
    // Chosen at the press from its distance to the bottom-right corner.
    bool m_resize = false;
    // The last pointer position handled, in canvas pixels.
    QPoint m_last;
};

ReportDesigner::ReportDesigner(Report &report, const QString &path, QWidget *parent)
    : QDialog(parent)
    , m_report(report)
    , m_path(path)
    , m_template(report.reportTemplate())
{
    setObjectName(QStringLiteral("ppDesigner"));
    // The designer takes its owner's font, which the property editors and texts then use.
    if (parent)
        setFont(parent->font());
    setWindowTitle(QStringLiteral("Template"));
    // A starting size, later bounded to the screen's free area.
    resize(1100, 760);
    auto *main = new QVBoxLayout(this);
    m_palette = new QToolBar(this);
    m_palette->setObjectName(QStringLiteral("Palette"));
    main->addWidget(m_palette);

    m_tabs = new QTabWidget(this);
    main->addWidget(m_tabs, 1);
    auto *designPage = new QWidget(m_tabs);
    auto *designLayout = new QHBoxLayout(designPage);
    auto *scroll = new QScrollArea(designPage);
    m_canvas = new DesignCanvas(this);
    scroll->setWidget(m_canvas);
    // The canvas keeps its own size; changed() sets it from sizeHint() after each edit.
    scroll->setWidgetResizable(false);
    designLayout->addWidget(scroll, 1);

    // The properties scroll on their own: the designer fits a small screen.
    auto *sideScroll = new QScrollArea(designPage);
    sideScroll->setObjectName(QStringLiteral("Properties"));
    sideScroll->setWidgetResizable(true);
    sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *side = new QWidget(sideScroll);
    auto *form = new QFormLayout(side);
    designLayout->addWidget(sideScroll);
    // Each editor's object name is the English label and its row caption the translated one. Text
    // fields apply on editingFinished, so on Enter or leaving the field, not on each keystroke.
    auto line = [this, form](QLineEdit *&e, const char *label) {
        e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(label));
        form->addRow(texto(label), e);
        connect(e, &QLineEdit::editingFinished, this, &ReportDesigner::applyProperties);
    };
    auto spin = [this, form](QDoubleSpinBox *&s, const char *label, double min, double max) {
        s = new QDoubleSpinBox(this);
        s->setObjectName(QString::fromLatin1(label));
        s->setRange(min, max);
        s->setDecimals(1);
        form->addRow(texto(label), s);
        connect(s, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyProperties);
    };
    // Editable so that a field name missing from the pipeline can still be typed; each text change
    // applies at once.
    auto combo = [this, form](QComboBox *&c, const char *label, const QStringList &items, bool editable) {
        c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(label));
        c->addItems(items);
        c->setEditable(editable);
        form->addRow(texto(label), c);
        connect(c, &QComboBox::currentTextChanged, this, &ReportDesigner::applyProperties);
    };
    // A choice among a template's own values, each shown by its name.
    auto values = [this, form](QComboBox *&c, const char *label, const char *group, const QStringList &items) {
        c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(label));
        poner_valores(c, group, items);
        form->addRow(texto(label), c);
        connect(c, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyProperties);
    };
    auto check = [this, form](QCheckBox *&c, const char *label) {
        c = new QCheckBox(texto(label), this);
        c->setObjectName(QString::fromLatin1(label));
        // A check box carries its own caption, so its row label is empty.
        form->addRow(QString(), c);
        connect(c, &QCheckBox::toggled, this, &ReportDesigner::applyProperties);
    };
    line(m_name, "Name");
    spin(m_x, "Left", -1000, 1000);
    spin(m_y, "Top", -1000, 1000);
    spin(m_w, "Width", 0, 1000);
    spin(m_h, "Height", 0, 1000);
    line(m_text, "Text");
    QStringList fields;
    if (report.pipeline())
        fields = report.pipeline()->fields();
    // The blank first entry means no field; the names come from the report's pipeline when it has
    // one.
    combo(m_field, "Field", QStringList{QString()} + fields, true);
    line(m_format, "Format");
    // As a template may hold it: a short pattern with a bounded number of decimals.
    m_format->setMaxLength(ReportTemplate::kMaxFormatLength);
    // The whole text must match: any text without a dot, or with one dot followed by at most
    // kMaxDecimals characters. For a limit of 2, "0.00" passes and "0.000" is refused.
    m_format->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[^.]*(\\..{0,%1})?").arg(ReportTemplate::kMaxDecimals)), m_format));
    values(m_calc, "Calculation", "Calculo", {QString(), QStringLiteral("sum"), QStringLiteral("count"),
                                               QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("average")});
    line(m_reset, "Reset");
    values(m_sysvar, "Variable", "Variable", {QString(), QStringLiteral("page"), QStringLiteral("pagecount"),
                                              QStringLiteral("pageofpages"), QStringLiteral("date"), QStringLiteral("time")});
    line(m_onFormat, "OnFormat");
    line(m_onGetText, "OnGetText");
    line(m_fontFamily, "Font");
    spin(m_fontSize, "Size", ReportTemplate::kMinFontPt, ReportTemplate::kMaxFontPt);
    check(m_bold, "Bold");
    values(m_align, "Alignment", "Alineacion", {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")});
    check(m_wrap, "Word wrap");
    check(m_autoSize, "Auto size");
    check(m_visible, "Visible");
    check(m_frame, "Frame");
    line(m_imageFile, "Image file");
    values(m_shape, "Shape", "Forma", {QString(), QStringLiteral("rectangle"), QStringLiteral("ellipse"),
                                       QStringLiteral("roundrect")});

    // The band editor is not tied to the selection: it edits the height of the band chosen here.
    m_band = new QComboBox(this);
    m_band->setObjectName(QStringLiteral("Band"));
    form->addRow(texto("Band"), m_band);
    m_bandHeight = new QDoubleSpinBox(this);
    m_bandHeight->setObjectName(QStringLiteral("BandHeight"));
    m_bandHeight->setRange(0, 500);
    form->addRow(texto("Band height"), m_bandHeight);
    auto *addGroup = new QPushButton(texto("Group on field"), this);
    addGroup->setObjectName(QStringLiteral("AddGroup"));
    form->addRow(QString(), addGroup);
    // Rebuilds the band list after the groups change and keeps the chosen band by its code,
    // falling back to the first one. Signals are blocked so that refilling the list and the height
    // neither resyncs twice nor marks the template modified.
    auto refreshBands = [this] {
        const int keep = m_band->currentData().toInt();
        m_band->blockSignals(true);
        m_band->clear();
        for (int code : bandCodes())
            m_band->addItem(bandTitle(code, m_template), code);
        const int at = m_band->findData(keep);
        m_band->setCurrentIndex(at >= 0 ? at : 0);
        m_band->blockSignals(false);
        m_bandHeight->blockSignals(true);
        m_bandHeight->setValue(bandOf(m_band->currentData().toInt())->height);
        m_bandHeight->blockSignals(false);
    };
    refreshBands();
    // Shows the chosen band's height without counting as an edit.
    connect(m_band, &QComboBox::currentIndexChanged, this, [this] {
        m_bandHeight->blockSignals(true);
        m_bandHeight->setValue(bandOf(m_band->currentData().toInt())->height);
        m_bandHeight->blockSignals(false);
    });
    // A height edit goes straight into the band and marks the template modified.
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double h) {
        bandOf(m_band->currentData().toInt())->height = h;
        changed();
    });
    // Adds a group until kMaxGroups is reached, breaking on the text in the Field editor. Its
    // header and footer start 6 mm high, and refreshBands() lists their new codes.
    connect(addGroup, &QPushButton::clicked, this, [this, refreshBands] {
        if (m_template.groups.size() >= ReportTemplate::kMaxGroups)
            return;
        ReportGroup g;
        g.breakField = m_field->currentText();
        g.header.height = 6;
        g.footer.height = 6;
        m_template.groups.append(g);
        refreshBands();
        changed();
    });

    // The margins leave a page that a template may hold.
    auto limitMargins = [this] {
        const PageSetup &ps = m_template.page;
        const auto room = [](double side, double other) {
            return std::clamp(side - other - ReportTemplate::kMinBodyMm, 0.0, 100.0);
        };
        m_marginL->setMaximum(room(ps.pageWidth(), ps.marginRight));
        m_marginR->setMaximum(room(ps.pageWidth(), ps.marginLeft));
        m_marginT->setMaximum(room(ps.pageHeight(), ps.marginBottom));
        m_marginB->setMaximum(room(ps.pageHeight(), ps.marginTop));
    };
    // Any margin's change writes all four back from their spin boxes, then limits them again
    // against the new values.
    auto pageSpin = [this, form, limitMargins](QDoubleSpinBox *&s, const char *label, double value) {
        s = new QDoubleSpinBox(this);
        s->setObjectName(QString::fromLatin1(label));
        s->setRange(0, 100);
        s->setValue(value);
        form->addRow(texto(label), s);
        connect(s, &QDoubleSpinBox::valueChanged, this, [this, limitMargins] {
            m_template.page.marginLeft = m_marginL->value();
            m_template.page.marginTop = m_marginT->value();
            m_template.page.marginRight = m_marginR->value();
            m_template.page.marginBottom = m_marginB->value();
            limitMargins();
            changed();
        });
    };
    // The setValue() in pageSpin runs before its connect, so the starting values are not counted
    // as edits.
    pageSpin(m_marginL, "Margin left", m_template.page.marginLeft);
    pageSpin(m_marginT, "Margin top", m_template.page.marginTop);
    pageSpin(m_marginR, "Margin right", m_template.page.marginRight);
    pageSpin(m_marginB, "Margin bottom", m_template.page.marginBottom);
    // Runs only once all four margin spin boxes exist, since it uses each of them.
    limitMargins();
    m_columns = new QSpinBox(this);
    m_columns->setObjectName(QStringLiteral("Columns"));
    m_columns->setRange(1, 10);
    m_columns->setValue(m_template.page.columns);
    form->addRow(texto("Columns"), m_columns);
    connect(m_columns, &QSpinBox::valueChanged, this, [this](int n) {
        m_template.page.columns = n;
        changed();
    });
    m_landscape = new QCheckBox(texto("Landscape"), this);
    m_landscape->setObjectName(QStringLiteral("Landscape"));
    m_landscape->setChecked(m_template.page.landscape);
    form->addRow(QString(), m_landscape);
    // The margins are limited again from the page width and height as they now read.
    connect(m_landscape, &QCheckBox::toggled, this, [this, limitMargins](bool on) {
        m_template.page.landscape = on;
        limitMargins();
        changed();
    });
    m_tabs->addTab(designPage, texto("Design"));

    m_preview = new ReportViewer(m_tabs);
    m_tabs->addTab(m_preview, texto("Preview"));
    // Index 1 is the Preview tab; the preview is rebuilt each time it is opened.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1)
            showPreview();
    });

    auto *buttons = new QHBoxLayout;
    main->addLayout(buttons);
    buttons->addStretch();
    auto *saveButton = new QPushButton(texto("Save"), this);
    saveButton->setObjectName(QStringLiteral("Save"));
    buttons->addWidget(saveButton);
    auto *closeButton = new QPushButton(texto("Close"), this);
    closeButton->setObjectName(QStringLiteral("Close"));
    buttons->addWidget(closeButton);
    connect(saveButton, &QPushButton::clicked, this, &ReportDesigner::saveOrTell);
    // Close goes through reject(), which asks about unsaved changes.
    connect(closeButton, &QPushButton::clicked, this, &ReportDesigner::reject);

    // Set once the form is full, so the width below counts every row: the form, the vertical
    // scroll bar and the frame on both sides, with no horizontal scrolling.
    sideScroll->setWidget(side);
    sideScroll->setMinimumWidth(side->sizeHint().width() + sideScroll->verticalScrollBar()->sizeHint().width() +
                                2 * sideScroll->frameWidth());

    // The palette starts with every kind ReportTemplate knows.
    setPalette(ReportTemplate::kinds());
    m_canvas->resize(m_canvas->sizeHint());
    // With no selection, the editors show a default component.
    loadProperties();
    // Keeps the dialog 40 by 60 px inside the free area of the owner's screen, or of the primary
    // one.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableGeometry().size() - QSize(40, 60);
        resize(size().boundedTo(room));
    }
}

ReportDesigner::~ReportDesigner() = default;

QWidget *ReportDesigner::canvas() const
{
    return m_canvas;
}

// The inverse of the click conversion in the canvas: with a 10 mm margin, (5, 2) mm in a body
// starting at y 16 gives (45, 22). A band code that is not shown gives a null point.
QPoint ReportDesigner::canvasPoint(int band, const QPointF &mm) const
{
    for (const DesignCanvas::Area &a : m_canvas->areas())
        if (a.code == band)
            return a.rect.topLeft() + QPointF((m_template.page.marginLeft + mm.x()) * kScale, mm.y() * kScale).toPoint();
    return {};
}

// Keeps the kinds in the order of ReportTemplate::kinds(); names missing there are dropped. Select
// disarms, and a kind's button arms it until a click places a component.
void ReportDesigner::setPalette(const QStringList &kinds)
{
    m_kinds.clear();
    for (const QString &k : ReportTemplate::kinds())
        if (kinds.contains(k))
            m_kinds << k;
    // The old buttons' actions go with them.
    const QList<QAction *> old = m_palette->actions();
    m_palette->clear();
    qDeleteAll(old);
    QAction *pointer = m_palette->addAction(texto("Select"));
    pointer->setObjectName(QStringLiteral("palette_select"));
    connect(pointer, &QAction::triggered, this, [this] { m_armedKind.clear(); });
    for (const QString &k : std::as_const(m_kinds)) {
        QAction *a = m_palette->addAction(nombre_de("Paleta", k));
        a->setObjectName(QStringLiteral("palette_") + k);
        a->setCheckable(false);
        connect(a, &QAction::triggered, this, [this, k] { m_armedKind = k; });
    }
}

QList<int> ReportDesigner::bandCodes() const
{
    // Top to bottom: title, page header, group headers from the outermost group, detail, group
    // footers from the innermost, summary, page footer. With two groups: Title, PageHeader, 100,
    // 101, Detail, 201, 200, Summary, PageFooter.
    QList<int> codes = {ReportTemplate::Title, ReportTemplate::PageHeader};
    for (int g = 0; g < m_template.groups.size(); ++g)
        codes << 100 + g;
    codes << ReportTemplate::Detail;
    for (int g = int(m_template.groups.size()) - 1; g >= 0; --g)
        codes << 200 + g;
    codes << ReportTemplate::Summary << ReportTemplate::PageFooter;
    return codes;
}

// Codes from 200 are group footers and from 100 group headers; the group's break field fills the
// translated title's %1.
QString ReportDesigner::bandTitle(int code, const ReportTemplate &t)
{
    if (code >= 200)
        return nombre_de("Banda", QStringLiteral("groupFooter")).arg(t.groups.at(code - 200).breakField);
    if (code >= 100)
        return nombre_de("Banda", QStringLiteral("groupHeader")).arg(t.groups.at(code - 100).breakField);
    return nombre_de("Banda", ReportTemplate::bandName(ReportTemplate::BandType(code)));
}

// Returns a pointer into the template; adding a group can move the groups' storage, so callers
// fetch it again rather than keep it.
ReportBand *ReportDesigner::bandOf(int code)
{
    if (code >= 200)
        return &m_template.groups[code - 200].footer;
    if (code >= 100)
        return &m_template.groups[code - 100].header;
    return &m_template.bands[code];
}

ReportComponent *ReportDesigner::component(const QString &name)
{
    // An empty name gives null without a lookup.
    return name.isEmpty() ? nullptr : m_template.find(name);
}

// Names are matched without regard to case; -1 when no band holds the name. The const_cast only
// reuses bandOf(); nothing is changed.
int ReportDesigner::bandOfComponent(const QString &name) const
{
    for (int code : bandCodes())
        for (const ReportComponent &c : const_cast<ReportDesigner *>(this)->bandOf(code)->components)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return code;
    return -1;
}

// Each edit path ends here; the canvas is resized because band heights and page size set its size.
void ReportDesigner::changed()
{
    m_modified = true;
    m_canvas->resize(m_canvas->sizeHint());
    m_canvas->update();
}

ReportComponent *ReportDesigner::addComponent(const QString &kindIn, int band, const QPointF &mm)
{
    // A copy: the armed kind, which may be what kindIn refers to, is cleared below.
    const QString kind = kindIn;
    // Only kinds on the palette can be placed.
    if (!m_kinds.contains(kind))
        return nullptr;
    ReportComponent c;
    c.kind = kind;
    c.name = m_template.generatedName(kind);
    // Clamped so a click left of the margin or at the top still starts at 0; lines default to 40
    // by 0.5 mm, other kinds to 30 by 5 mm.
    c.rect = QRectF(std::max(0.0, mm.x()), std::max(0.0, mm.y()), kind == QLatin1String("line") ? 40 : 30,
                    kind == QLatin1String("line") ? 0.5 : 5);
    if (kind == QLatin1String("label") || kind == QLatin1String("memo"))
        c.text = c.name;
    if (kind == QLatin1String("shape"))
        c.shape = QStringLiteral("rectangle");
    bandOf(band)->components.append(c);
    const qsizetype index = bandOf(band)->components.size() - 1;
    const QString generated = c.name;
    m_armedKind.clear();
    changed();
    // The hook may propose a name; a rejected one keeps the generated name after an error box.
    if (onCreateComponent) {
        const QString wanted = onCreateComponent(kind, generated);
        if (wanted != generated)
            rename(generated, wanted);
    }
    // Fetched again by index after the hook has run, so the selection follows a successful rename.
    ReportComponent *placed = &bandOf(band)->components[index];
    select(placed->name);
    return placed;
}

// Returns true for an unchanged name without checks. A name that differs only in case skips the
// taken check, since it belongs to this component. A failure is shown in an error box and leaves
// the name as it was.
bool ReportDesigner::rename(const QString &oldName, const QString &newName)
{
    ReportComponent *c = component(oldName);
    if (!c)
        return false;
    if (newName == c->name)
        return true;
    QString reason;
    if (!ReportTemplate::validName(newName))
        reason = texto("InvalidName").arg(newName);
    else if (newName.compare(c->name, Qt::CaseInsensitive) != 0 && m_template.find(newName))
        reason = texto("NameTaken").arg(newName);
    if (!reason.isEmpty()) {
        MessageBox::show(this, windowTitle(), reason, MessageBox::Icon::Error);
        return false;
    }
    // A label still showing its own name keeps showing it after the rename; memos and edited texts
    // are left alone.
    if (c->kind == QLatin1String("label") && c->text == c->name)
        c->text = newName;
    c->name = newName;
    if (m_selected == oldName)
        m_selected = newName;
    changed();
    return true;
}

// Any name is accepted; one that no component has shows the default component in the editors.
void ReportDesigner::select(const QString &name)
{
    m_selected = name;
    loadProperties();
    m_canvas->update();
}

void ReportDesigner::removeSelected()
{
    // Nothing happens when the selection names no component.
    const int band = bandOfComponent(m_selected);
    if (band < 0)
        return;
    QList<ReportComponent> &list = bandOf(band)->components;
    // The index steps back after each removal so the entry that moves into its place is checked
    // too.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).name == m_selected)
            list.removeAt(i--);
    m_selected.clear();
    loadProperties();
    changed();
}

// Keeps the component and its band inside the designer; the system clipboard is not used.
void ReportDesigner::copySelected()
{
    if (const ReportComponent *c = component(m_selected)) {
        m_clipboard = toJson(*c);
        m_clipboardBand = bandOfComponent(m_selected);
    }
}

// The copy is checked again through fromJson(), given a new name, moved 2 mm right and down, and
// added to the selection's band, or to the band it was copied from when nothing is selected.
void ReportDesigner::paste()
{
    ReportComponent c;
    if (m_clipboard.isEmpty() || !fromJson(m_clipboard, &c))
        return;
    c.name = m_template.generatedName(c.kind);
    c.rect.translate(2, 2);
    const int band = bandOfComponent(m_selected) >= 0 ? bandOfComponent(m_selected) : m_clipboardBand;
    bandOf(band)->components.append(c);
    changed();
    select(c.name);
}

// dx and dy are in mm, so one arrow press moves or resizes by 1 mm. Sizes stay between 0.5 mm and
// the editors' maximum, positions within the editors' range.
void ReportDesigner::moveSelected(double dx, double dy, bool resize)
{
    ReportComponent *c = component(m_selected);
    if (!c)
        return;
    // Within what the property editor offers (and a template may hold).
    if (resize) {
        c->rect.setWidth(std::clamp(c->rect.width() + dx, 0.5, m_w->maximum()));
        c->rect.setHeight(std::clamp(c->rect.height() + dy, 0.5, m_h->maximum()));
    } else {
        c->rect.moveTo(std::clamp(c->rect.x() + dx, m_x->minimum(), m_x->maximum()),
                       std::clamp(c->rect.y() + dy, m_y->minimum(), m_y->maximum()));
    }
    loadProperties();
    changed();
}

// Fills every editor from the selected component, or from a default one when none is selected.
// m_loading makes the change signals this fires return from applyProperties() at once.
void ReportDesigner::loadProperties()
{
    m_loading = true;
    const ReportComponent *c = component(m_selected);
    const ReportComponent empty;
    const ReportComponent &v = c ? *c : empty;
    m_name->setText(v.name);
    m_x->setValue(v.rect.x());
    m_y->setValue(v.rect.y());
    m_w->setValue(v.rect.width());
    m_h->setValue(v.rect.height());
    m_text->setText(v.text);
    m_field->setCurrentText(v.field);
    m_format->setText(v.format);
    elegir_valor(m_calc, v.calc);
    m_reset->setText(v.reset);
    elegir_valor(m_sysvar, v.sysvar);
    m_onFormat->setText(v.onFormat);
    m_onGetText->setText(v.onGetText);
    m_fontFamily->setText(v.fontFamily);
    m_fontSize->setValue(v.fontSize);
    m_bold->setChecked(v.bold);
    // Centre is tested before right; any other alignment shows as left.
    m_align->setCurrentIndex(v.alignment & Qt::AlignHCenter ? 1 : v.alignment & Qt::AlignRight ? 2 : 0);
    m_wrap->setChecked(v.wordWrap);
    m_autoSize->setChecked(v.autoSize);
    m_visible->setChecked(v.visible);
    m_frame->setChecked(v.frame);
    m_imageFile->setText(v.imageFile);
    elegir_valor(m_shape, v.shape);
    m_loading = false;
}

// Any editor's change rewrites every field of the selected component from the editors. A rename
// comes first: if it fails, the editors are reloaded so the refused name is undone.
void ReportDesigner::applyProperties()
{
    if (m_loading)
        return;
    ReportComponent *c = component(m_selected);
    if (!c)
        return;
    if (m_name->text() != c->name && !rename(c->name, m_name->text())) {
        loadProperties();
        return;
    }
    // Found again under the name the rename left in m_selected.
    c = component(m_selected);
    c->rect = QRectF(m_x->value(), m_y->value(), m_w->value(), m_h->value());
    c->text = m_text->text();
    c->field = m_field->currentText();
    c->format = m_format->text();
    c->calc = valor_elegido(m_calc);
    c->reset = m_reset->text();
    c->sysvar = valor_elegido(m_sysvar);
    c->onFormat = m_onFormat->text();
    c->onGetText = m_onGetText->text();
    c->fontFamily = m_fontFamily->text();
    c->fontSize = m_fontSize->value();
    c->bold = m_bold->isChecked();
    c->alignment = m_align->currentIndex() == 1 ? Qt::AlignHCenter : m_align->currentIndex() == 2 ? Qt::AlignRight : Qt::AlignLeft;
    c->wordWrap = m_wrap->isChecked();
    c->autoSize = m_autoSize->isChecked();
    c->visible = m_visible->isChecked();
    c->frame = m_frame->isChecked();
    c->imageFile = m_imageFile->text();
    c->shape = valor_elegido(m_shape);
    changed();
}

// The report gets the template, and the modified flag is cleared, only after the file is written;
// on failure error holds ReportTemplate's message.
bool ReportDesigner::save(QString *error)
{
    if (!m_template.save(m_path, error))
        return false;
    m_report.reportTemplate() = m_template;
    m_modified = false;
    return true;
}

// The report is laid out again with the template being edited, so from here on it holds that
// template even if it is never saved.
void ReportDesigner::showPreview()
{
    m_preview->reset();
    m_report.reportTemplate() = m_template;
    m_report.layout();
    m_preview->setReport(&m_report);
}

// Shared by the canvas and the dialog. Arrows move by 1 mm, or resize with Shift; Delete removes
// the selection; copy, paste and save follow the platform's key sequences. Returns false for any
// other key so the caller handles it.
bool ReportDesigner::editKey(QKeyEvent *event)
{
    const bool resize = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Left: moveSelected(-1, 0, resize); return true;
    case Qt::Key_Right: moveSelected(1, 0, resize); return true;
    case Qt::Key_Up: moveSelected(0, -1, resize); return true;
    case Qt::Key_Down: moveSelected(0, 1, resize); return true;
    case Qt::Key_Delete: removeSelected(); return true;
    default: break;
    }
    if (event->matches(QKeySequence::Copy)) {
        copySelected();
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return true;
    }
    if (event->matches(QKeySequence::Save)) {
        saveOrTell();
        return true;
    }
    return false;
}

bool ReportDesigner::saveOrTell()
{
    QString error;
    if (save(&error))
        return true;
    // The error text fills the translated message's %1.
    MessageBox::show(this, windowTitle(), texto("NotSaved").arg(error), MessageBox::Icon::Error);
    return false;
}

void ReportDesigner::keyPressEvent(QKeyEvent *event)
{
    if (!editKey(event))
        QDialog::keyPressEvent(event);
}

// Unmodified templates close at once. Yes closes only after a successful save, No closes and
// discards the changes, and Cancel keeps the dialog open.
bool ReportDesigner::askToSave()
{
    if (!m_modified)
        return true;
    const auto answer = MessageBox::show(this, windowTitle(), texto("SaveChanges").arg(m_path),
                                         MessageBox::Icon::Question,
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    return answer != QMessageBox::Yes || saveOrTell();
}

void ReportDesigner::closeEvent(QCloseEvent *event)
{
    // The window's own close button asks the same question.
    if (askToSave())
        event->accept();
    else
        event->ignore();
}

// Escape and the Close button come here, so the dialog closes only when askToSave() allows it.
void ReportDesigner::reject()
{
    if (askToSave())
        QDialog::reject();
}
