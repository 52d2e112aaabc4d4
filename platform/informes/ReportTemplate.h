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

    QString name;
    QString pipeline;    // the pipeline the template expects ("DBSource", "TXTSource")
    PageSetup page;
    ReportBand bands[BandTypeCount];
    QList<ReportGroup> groups;
    QJsonObject extra;

    static const QStringList &kinds();
    static QString bandName(BandType type);

    // False with "file: place: reason" when the file cannot be read, is no JSON of ours or
    // names an unknown kind.
    bool load(const QString &path, QString *error);
    bool fromJson(const QByteArray &json, const QString &source, QString *error);
    QByteArray toJson() const;
    // Written whole to a temporary file beside it, then renamed over it.
    bool save(const QString &path, QString *error) const;

    // Every band in order, for walks over all components.
    QList<ReportBand *> allBands();
    QList<const ReportBand *> allBands() const;
    ReportComponent *find(const QString &name);
    const ReportComponent *find(const QString &name) const;
    QStringList componentNames() const;
    // A component name: a letter or "_", then letters, digits or "_".
    static bool validName(const QString &name);
    // kind + first free number ("label1", "label2", ...).
    QString generatedName(const QString &kind) const;
};
