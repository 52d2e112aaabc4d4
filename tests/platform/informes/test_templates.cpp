/*
 * Checks with GoogleTest the .rtm report templates shipped in the resources directory. The
 * shipped() table lists each template with its pipeline name, the components that must exist, and
 * the onFormat handler that each data field's components must carry. The tests load every file
 * through ReportTemplate or Report and compare it against that table. Other tests cover group and
 * summary totals, the label and card page geometry, what an empty run prints, whether every
 * caption fits its component at 300 dpi, and whether an over-long text is cut with "..." inside
 * its component in the exported PDF.
 */
#include "FittedText.h"
#include "PdfText.h"
#include "QtPrinters.h"
#include "Report.h"
#include "ReportTemplate.h"
#include "TestPaths.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds the path of a file in the resources' reports folder.
QString path(const char *file)
{
    return QStringLiteral(MV_RESOURCES_DIR "/reports/") + QLatin1String(file);
}

// The expected shape of one shipped template. An empty pipeline string means the loaded template's
// pipeline must be empty too.
struct Shipped {
    const char *file;
    const char *pipeline;
    std::vector<const char *> names;   // components that must be there
    std::vector<std::pair<const char *, const char *>> fieldHandlers;   // field -> onFormat
};

const QList<Shipped> &shipped()
{
    // The table is built once, on first use, and shared by every test that walks the templates.
    static const QList<Shipped> list = {
        {"cuentas_01.rtm", "DBSource", {"ppDBText32", "ppDBText1"},
         {{"BonoTiempo", "ppDBText32Format"}, {"BonoCopias", "ppDBText1Format"}, {"Login", ""}, {"Nombre", ""},
          {"Alta", ""}, {"Ultima", ""}}},
        {"cuentas_02.rtm", "DBSource", {},
         {{"Login", ""}, {"Nombre", ""}, {"Dir", ""}, {"CP", ""}, {"Localidad", ""}, {"Provincia", ""}, {"DNI", ""},
          {"Telf", ""}, {"EMAIL", ""}, {"Fecha_nac", ""}}},
        {"movcuentas_01.rtm", "DBSource", {"ppDate1", "ppDate2", "ppDBText22", "ppDBText46", "ppDBText48"},
         {{"CUENTA", ""}, {"FECHA", ""}, {"HORA", "ppDBText22Format"}, {"CONCEPTO", ""},
          {"SALDOTI_ANT_BONO", "ppDBText46Format"}, {"SALDOTI_MOV", ""}, {"SALDOTI_FIN_BONO", "ppDBText48Format"}}},
        {"movcuentas_02.rtm", "DBSource", {"ppDate1", "ppDate2", "ppDBText22", "ppDBText46", "ppDBText48"},
         {{"HORA", "ppDBText22Format"}, {"SALDOTI_ANT_BONO", "ppDBText46Format"},
          {"SALDOTI_FIN_BONO", "ppDBText48Format"}}},
        {"actividad_01.rtm", "TXTSource", {},
         {{"Fecha", ""}, {"Hora", ""}, {"NPuesto", ""}, {"Log", ""}, {"Cliente", ""}, {"Modo", ""}, {"Tiempo", ""},
          {"Operador", ""}}},
        {"estclientes_02.rtm", "TXTSource", {"ppDate1", "ppDate2"}, {{"Cliente", ""}}},
        {"estclientes_03.rtm", "TXTSource", {"ppDate1", "ppDate2"}, {{"Cliente", ""}, {"SumaDeCopias", ""}}},
        {"estpuestos_01.rtm", "TXTSource", {"ppDate1", "ppDate2"}, {{"Terminal", ""}}},
        {"labels.rtm", "DBPipeline",
         {"ppLogin", "ppPass", "ppName", "ppAddress", "ppCity", "ppZip", "ppState", "ppIdentity"}, {}},
        {"seasonticket.rtm", "", {"ppLogin", "ppPassword", "ppName", "ppAddress", "ppStart", "photo"}, {}},
        {"Monitor.rtm", "",
         {"ppDocumento0", "ppPaginas0", "ppCopias0", "ppImpresora0", "ppPuesto0", "ppGrupo0", "ppUsuario0", "ppFecha0",
          "ppHora0"},
         {}},
    };
    return list;
}

TEST(ShippedTemplates, EveryTemplateIsThereAndItsNamesBind)
{
    QStringList files = QDir(QStringLiteral(MV_RESOURCES_DIR "/reports")).entryList({QStringLiteral("*.rtm")});
    // The number of files must equal the table's row count, so a template added to the folder
    // without a row here fails.
    EXPECT_EQ(files.size(), shipped().size());
    for (const Shipped &s : shipped()) {
        SCOPED_TRACE(s.file);
        ReportTemplate t;
        QString error;
        ASSERT_TRUE(t.load(path(s.file), &error)) << error.toStdString();
        EXPECT_EQ(t.pipeline, QLatin1String(s.pipeline));
        for (const char *n : s.names) {
            const QString name = QLatin1String(n);
            const ReportComponent *c = t.find(name);
            ASSERT_TRUE(c) << n;
            EXPECT_EQ(c->name, name);   // the letter case the callers use
        }
        for (const auto &[f, h] : s.fieldHandlers) {
            const QString field = QLatin1String(f);
            const QString handler = QLatin1String(h);
            bool found = false;
            // Every non-dbcalc component bound to the field, in any band, must carry the expected
            // handler, where an empty handler means none. At least one such component must exist.
            for (const ReportBand *b : t.allBands())
                for (const ReportComponent &c : b->components)
                    if (c.field == field && c.kind != QLatin1String("dbcalc")) {
                        found = true;
                        EXPECT_EQ(c.onFormat, handler) << field.toStdString();
                    }
            EXPECT_TRUE(found) << field.toStdString();
        }
    }
}

TEST(ShippedTemplates, StatisticsGroupsAndTotals)
{
    // For each statistics template: the group's break field, and how many sum calculations over
    // the field sit in the group footer and in the summary band.
    struct Case {
        const char *file;
        const char *breakField;   // empty: no group
        int groupSums;
        int summarySums;
        const char *field;
    } cases[] = {
        {"estclientes_02.rtm", "Cliente", 1, 1, "SumaDeTiempo"},
        {"estclientes_03.rtm", "", 0, 1, "SumaDeCopias"},
        {"estpuestos_01.rtm", "Terminal", 1, 0, "SumaDeTiempo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ReportTemplate t;
        ASSERT_TRUE(t.load(path(c.file), nullptr));
        int groupSums = 0;
        // An empty breakField requires the template to have no group at all, and the group count
        // then stays at 0.
        if (*c.breakField) {
            ASSERT_EQ(t.groups.size(), 1);
            EXPECT_EQ(t.groups[0].breakField, QLatin1String(c.breakField));
            for (const ReportComponent &x : t.groups[0].footer.components)
                groupSums += x.kind == QLatin1String("dbcalc") && x.calc == QLatin1String("sum") && x.field == QLatin1String(c.field);
        } else {
            EXPECT_TRUE(t.groups.isEmpty());
        }
        int summarySums = 0;
        for (const ReportComponent &x : t.bands[ReportTemplate::Summary].components)
            summarySums += x.kind == QLatin1String("dbcalc") && x.calc == QLatin1String("sum") && x.field == QLatin1String(c.field);
        EXPECT_EQ(groupSums, c.groupSums);
        EXPECT_EQ(summarySums, c.summarySums);
    }
}

TEST(ShippedTemplates, PagesOfLabelsAndCard)
{
    ReportTemplate labels;
    ASSERT_TRUE(labels.load(path("labels.rtm"), nullptr));
    EXPECT_EQ(labels.page.columns, 3);
    // Usable height divided by the detail band's height gives the label rows per column. With
    // three columns, about 8 rows means 24 labels a page.
    const double rows = (labels.page.pageHeight() - labels.page.marginTop - labels.page.marginBottom) /
                        labels.bands[ReportTemplate::Detail].height;
    EXPECT_NEAR(rows, 8, 0.01);
    ReportTemplate card;
    ASSERT_TRUE(card.load(path("seasonticket.rtm"), nullptr));
    EXPECT_DOUBLE_EQ(card.page.pageWidth(), 85.6);
    EXPECT_DOUBLE_EQ(card.page.pageHeight(), 54);
    // The card's photo component must be of the image kind.
    EXPECT_EQ(card.find(QStringLiteral("photo"))->kind, QStringLiteral("image"));
}

TEST(ShippedTemplates, TitleAndFooterOnAnEmptyRun)
{
    SKIP_WITHOUT_PDFTOTEXT();
    PdfText::ensureApplication();
    for (const char *file : {"cuentas_01.rtm", "actividad_01.rtm", "estpuestos_01.rtm"}) {
        SCOPED_TRACE(file);
        Report report;
        QString error;
        ASSERT_TRUE(report.load(path(file), &error));
        // A pipeline with no data set: the report must still print a page with its title and its
        // footer.
        report.setPipeline(std::make_shared<QueryPipeline>());
        const QStringList lines = PdfText::lines(PdfText::of(report));
        ASSERT_FALSE(lines.isEmpty());
        // The first line of text must start with the template's name, and the last must be the
        // footer for page 1 of 1.
        EXPECT_TRUE(lines.first().startsWith(report.reportTemplate().name)) << lines.first().toStdString();
        EXPECT_EQ(lines.last(), QStringLiteral("Página 1 de 1"));
    }
}

// Every caption of the shipped templates, the print date, "Página 999 de 999" and a date in
// a date column fit their components whole at the printer's resolution: nothing an operator
// needs ends in "...".
TEST(ShippedTemplates, CaptionsFitTheirComponents)
{
    PdfText::ensureApplication();
    QImage printer(1, 1, QImage::Format_Mono);
    printer.setDotsPerMeterX(11811);   // 300 dpi, as a PDF is drawn
    printer.setDotsPerMeterY(11811);
    // Converts millimetres to printer pixels: 300 / 25.4 ≈ 11.81 pixels per mm.
    const double px = 300 / 25.4;
    QStringList dates;
    // The same date in the default, Spanish and English short formats, because a date column must
    // fit each of them.
    for (const QLocale &l : {QLocale(), QLocale(QLocale::Spanish, QLocale::Spain), QLocale(QLocale::English)})
        dates << l.toString(QDate(2025, 12, 28), QLocale::ShortFormat);
    for (const Shipped &s : shipped()) {
        SCOPED_TRACE(s.file);
        ReportTemplate t;
        QString error;
        ASSERT_TRUE(t.load(path(s.file), &error)) << error.toStdString();
        for (const ReportBand *b : t.allBands()) {
            for (const ReportComponent &c : b->components) {
                QStringList texts;
                // Labels are checked with their own text, a pageofpages field with both numbers at
                // 999, and date fields with each date. Other components yield no text and are
                // skipped.
                if (c.kind == QLatin1String("label"))
                    texts << c.text;
                else if (c.kind == QLatin1String("sysvar") && c.sysvar == QLatin1String("pageofpages"))
                    texts << c.text.arg(999).arg(999);
                else if ((c.kind == QLatin1String("sysvar") && c.sysvar == QLatin1String("date")) ||
                         (c.kind == QLatin1String("dbtext") && c.format == QLatin1String("date")))
                    texts << dates;
                QFont font(c.fontFamily);
                font.setPointSizeF(c.fontSize);
                font.setBold(c.bold);
                font.setItalic(c.italic);
                for (const QString &text : texts) {
                    // FittedText::lines breaks the text as the printer would, into the component's
                    // box in pixels. Joined with spaces, it must equal the whole text with its
                    // line breaks turned into spaces, so nothing was dropped or cut.
                    const QStringList shown = FittedText::lines(text, font, &printer, c.rect.width() * px,
                                                                c.rect.height() * px, c.wordWrap);
                    EXPECT_EQ(shown.join(QLatin1Char(' ')), QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')))
                        << c.name.toStdString();
                }
            }
        }
    }
}

// A long text in the summary sheet (a document name in a wrapping line of 6 mm), on a label
// and in the accounts list's name column stays in its component: cut with "...", the rest
// nowhere in the PDF.
TEST(ShippedTemplates, LongTextsStayInTheirComponents)
{
    SKIP_WITHOUT_PDFTOTEXT();
    PdfText::ensureApplication();
    const QString largo = QStringLiteral("Informe trimestral de la asociación de vecinos del barrio de San Lorenzo "
                                         "con las cuentas de todo el año y sus anexos FINAL");
    struct Case {
        const char *file;
        const char *component;
        const char *field;   // empty: the component's text is set
    } cases[] = {
        {"Monitor.rtm", "ppDocumento0", ""},
        {"labels.rtm", "ppName", "Nombre"},
        {"cuentas_01.rtm", "DBNombre", "Nombre"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Report report;
        QString error;
        ASSERT_TRUE(report.load(path(c.file), &error)) << error.toStdString();
        const ReportTemplate &t = report.reportTemplate();
        if (*c.field) {
            auto p = std::make_shared<QueryPipeline>();
            // One row holds the long text in the field and 1 in a Tipo column.
            p->setData({QLatin1String(c.field), QStringLiteral("Tipo")}, {{largo, QStringLiteral("1")}});
            report.setPipeline(p);
            // A label has no field binding, so a text handler copies the field's value into it
            // from the record's context.
            if (report.component(QLatin1String(c.component))->kind == QLatin1String("label"))
                report.setTextHandler(QLatin1String(c.component), [&](QString &text, const ReportContext &ctx) {
                    text = ctx.value(QLatin1String(c.field)).toString();
                });
        } else {
            // With no field given, the component's own text is set, and setText must find the
            // component.
            ASSERT_TRUE(report.setText(QLatin1String(c.component), largo));
        }
        report.layout();
        const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
        ASSERT_TRUE(report.exportPdf(pdf, &error));
        // The component on the first page: the bands above the first detail, then its place.
        double top = t.page.marginTop;
        for (int b : {ReportTemplate::Title, ReportTemplate::PageHeader})
            if (t.bands[b].present())
                top += t.bands[b].height;
        const QRectF mm = report.component(QLatin1String(c.component))->rect.translated(t.page.marginLeft, top);
        // The box is converted to PDF points, the unit in which PdfText::words reports word boxes.
        const QRectF box(QPointF(PdfText::pt(mm.left()), PdfText::pt(mm.top())),
                         QPointF(PdfText::pt(mm.right()), PdfText::pt(mm.bottom())));
        QStringList shown;
        for (const PdfText::Word &w : PdfText::words(pdf)) {
            // FINAL ends the long text, so it must not appear in any word on any page.
            EXPECT_FALSE(w.text.contains(QLatin1String("FINAL"))) << w.text.toStdString();
            const QPointF middle = w.box.center();
            // A word belongs to the component when it is on the first page, its middle lies
            // between the box's top and bottom, and its left edge is inside the box with half a
            // point of slack. Its right edge must then end inside the box too.
            if (w.page == 0 && middle.y() > box.top() && middle.y() < box.bottom() && w.box.left() >= box.left() - 0.5 &&
                w.box.left() < box.right()) {
                shown << w.text;
                EXPECT_LE(w.box.right(), box.right() + 0.5) << w.text.toStdString();
            }
        }
        ASSERT_FALSE(shown.isEmpty());
        // The last word shown must end with the ellipsis. What comes before it, with those three
        // characters chopped and then trimmed, must be a prefix of the long text, so the cut keeps
        // the text's start.
        EXPECT_TRUE(shown.last().endsWith(QLatin1String("..."))) << shown.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(largo.startsWith(shown.join(QLatin1Char(' ')).chopped(3).trimmed()))
            << shown.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace

PDFTEXT_GTEST_MAIN()
