#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// A report template: page setup, bands and their components, kept as JSON of our own (UTF-8,
// LF). Sizes and places are millimetres from the band's top left corner. Properties this
// version does not know are kept and written back on save.
struct ReportComponent
{
    QString kind;      // one of ReportTemplate::kinds()
    QString name;      // unique in the template, letter case ignored
    QRectF rect;       // mm within the band
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 10;
    bool bold = false;
    bool italic = false;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wordWrap = false;
    bool autoSize = false;
    bool visible = true;
    bool frame = false;
    QString background;   // colour name; empty: none

    QString text;         // label, memo: the caption
    QString field;        // dbtext, dbmemo, dbrichtext, dbcalc: the pipeline field
    QString format;       // "date", "time" or a number pattern ("0", "0.00", "#,##0.00")
    QString calc;         // dbcalc: sum, count, min, max, average
    QString reset;        // dbcalc: "report", "page" or the break field of a group
    QString sysvar;       // page, pagecount, pageofpages, date, time
    QString onFormat;     // handler that formats the text
    QString onGetText;    // handler that gives the text (variable, dbcalc)
    QString imageFile;
    QByteArray imagePng;
    QString shape;        // rectangle, ellipse, roundrect
    QJsonObject extra;    // properties this version does not know

    bool isText() const;
};

struct ReportBand
{
    double height = 0;    // mm; 0: the band is absent
    QList<ReportComponent> components;
    QJsonObject extra;
    bool present() const { return height > 0 || !components.isEmpty(); }
};

struct ReportGroup
{
    QString breakField;
    bool newPage = false;
    bool repeatHeader = false;
    ReportBand header;
    ReportBand footer;
};

struct PageSetup
{
    QString paper = QStringLiteral("A4");
    double widthMm = 210;
    double heightMm = 297;
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    QString printer;
    int copies = 1;
    int columns = 1;    // detail columns across the page

    double pageWidth() const { return landscape ? heightMm : widthMm; }
    double pageHeight() const { return landscape ? widthMm : heightMm; }
};

class ReportTemplate
{
public:
    enum BandType { Title, PageHeader, Detail, Summary, PageFooter, BandTypeCount };

    // What a template may hold; a file beyond these is refused when loaded.
    static constexpr double kMinPageMm = 10;       // each side of the page
    static constexpr double kMaxPageMm = 2000;     // each side; also bands, places and sizes
    static constexpr double kMinBodyMm = 5;        // the page within its margins
    static constexpr double kMinFontPt = 1;
    static constexpr double kMaxFontPt = 200;
    static constexpr int kMaxCopies = 999;
    static constexpr int kMaxColumns = 10;
    static constexpr int kMaxGroups = 100;
    static constexpr int kMaxFormatLength = 40;
    static constexpr int kMaxDecimals = 15;

    QString name;
    QString pipeline;    // the pipeline the template expects ("DBSource", "TXTSource")
    PageSetup page;
    ReportBand bands[BandTypeCount];
    QList<ReportGroup> groups;
    QJsonObject extra;

    static const QStringList &kinds();
    static QString bandName(BandType type);

    // False with "file: place: reason" when the file cannot be read, is no JSON of ours, names
    // an unknown kind, bears a name twice or holds a number, a format or a count beyond the
    // bounds above. Only a regular file is read.
    bool load(const QString &path, QString *error);
    bool fromJson(const QByteArray &json, const QString &source, QString *error);
    QByteArray toJson() const;
    // Written whole to a temporary file beside it, then renamed over it.
    bool save(const QString &path, QString *error) const;

    // Every band in order, for walks over all components, and where each is in the file
    // ("bands.detail", "groups[0].header" ...).
    QList<ReportBand *> allBands();
    QList<const ReportBand *> allBands() const;
    QStringList bandPlaces() const;
    ReportComponent *find(const QString &name);
    const ReportComponent *find(const QString &name) const;
    QStringList componentNames() const;
    // A component name: a letter or "_", then letters, digits or "_".
    static bool validName(const QString &name);
    // kind + first free number ("label1", "label2", ...).
    QString generatedName(const QString &kind) const;
    // The decimals a number format asks for ("0.00": 2).
    static int decimalsOf(const QString &format);

    // The engine's texts for the operator (language file "Report").
    static QString text(const char *key);
};
