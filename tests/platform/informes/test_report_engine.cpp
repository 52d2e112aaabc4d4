/*
 * Tests the report engine from template to PDF. They load and save JSON templates, check the
 * "file: place: reason" errors that bad ones give, refuse to read named pipes, and check template
 * fields against the data. They also lay out groups, totals, columns and page breaks, and read the
 * PDF back as lines or positioned words. The ReportEngine fixture gives each test its own
 * temporary folder and a write() helper. comp() and groupedTemplate() build template JSON, and
 * zonas() builds the matching rows. Report tests load a template, call setPipeline, then layout,
 * and only after that read text or export a PDF.
 */
#include "PdfText.h"
#include "QtPrinters.h"
#include "Report.h"
#include "ReportPipeline.h"
#include "ReportTemplate.h"
#include "TestPaths.h"

#include "DayNumber.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program folder of the sources, for the engine's texts (Spanish, the first language).
struct ProgramFolder {
    // A default member initializer runs before the constructor body, so the variable's earlier
    // value is captured before the constructor overwrites it.
    const QByteArray old = qgetenv("MENHIRVISTA_DIR");
    ProgramFolder() { qputenv("MENHIRVISTA_DIR", MV_RESOURCES_DIR); }
    ~ProgramFolder()
    {
        // qgetenv gives an empty array both for an unset variable and for one set to an empty
        // value, so either case ends with the variable unset.
        if (old.isEmpty())
            qunsetenv("MENHIRVISTA_DIR");
        else
            qputenv("MENHIRVISTA_DIR", old);
    }
};

// Fixture for the engine tests. Each test gets a fresh QTemporaryDir, which is removed with its
// files when the test object is destroyed, so tests can reuse file names such as "g.rtm".
class ReportEngine : public ::testing::Test
{
protected:
    // Runs once before the suite's first test, not once per test.
    static void SetUpTestSuite() { PdfText::ensureApplication(); }
    QTemporaryDir dir;

    // Creates or truncates the file in the test's folder and returns its full path. A failed open
    // is only recorded, so the caller still gets a path and its load reports the failure. The
    // QFile closes when it leaves scope, so the bytes are on disk before the caller reads them.
    QString write(const QString &name, const QByteArray &content)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
};

// Builds one component object with its rectangle at the band's top and 5 mm high. "more" is pasted
// in raw after the rect and must begin with a comma. For example, comp("label","A",0,40) gives
// {"kind":"label","name":"A","rect":[0,0,40,5]}.
QByteArray comp(const char *kind, const char *name, double x, double w, const char *more = "")
{
    return QByteArray("{\"kind\":\"") + kind + "\",\"name\":\"" + name + "\",\"rect\":[" + QByteArray::number(x) +
           ",0," + QByteArray::number(w) + ",5]" + more + "}";
}

// A template with a title, a group on Zona with a sum footer, a detail and a footer.
QByteArray groupedTemplate()
{
    // Field names are written here in other letter cases than the data's columns ("nombre",
    // "IMPORTE" against "Nombre", "Importe"), and AFieldTheDataLacksIsTold accepts them as they
    // are. Several tests rewrite this text with replace() on exact substrings, so changing its
    // wording or spacing silently turns those cases into no-ops.
    return QByteArray("{\"format\":\"menhirvista-report\",\"version\":1,\"name\":\"t\",\"pipeline\":\"DBSource\","
                      "\"page\":{\"width\":210,\"height\":297,\"margins\":[10,10,10,10]},"
                      "\"bands\":{"
                      "\"title\":{\"height\":8,\"components\":[") +
           comp("label", "Titulo", 0, 100, ",\"text\":\"Ventas por zona\"") +
           "]},"
           "\"detail\":{\"height\":6,\"components\":[" +
           comp("dbtext", "Nombre", 0, 60, ",\"field\":\"nombre\"") + "," +
           comp("dbtext", "Importe", 80, 30, ",\"field\":\"IMPORTE\",\"align\":\"right\"") +
           "]},"
           "\"summary\":{\"height\":6,\"components\":[" +
           comp("label", "TotalTexto", 0, 40, ",\"text\":\"Filas\"") + "," +
           comp("dbcalc", "Filas", 80, 30, ",\"field\":\"Importe\",\"calc\":\"count\",\"align\":\"right\"") +
           "]},"
           "\"pageFooter\":{\"height\":6,\"components\":[" +
           comp("sysvar", "Pagina", 0, 80, ",\"sysvar\":\"pageofpages\"") +
           "]}},"
           "\"groups\":[{\"breakField\":\"Zona\",\"header\":{\"height\":6,\"components\":[" +
           comp("dbtext", "ZonaNombre", 0, 60, ",\"field\":\"Zona\",\"font\":{\"bold\":true}") +
           "]},\"footer\":{\"height\":6,\"components\":[" +
           comp("label", "SumaTexto", 0, 40, ",\"text\":\"Suma zona\"") + "," +
           comp("dbcalc", "SumaZona", 80, 30, ",\"field\":\"Importe\",\"calc\":\"sum\",\"reset\":\"Zona\",\"align\":\"right\"") +
           "]}}]}";
}

// Columns are Zona, Nombre and Importe. Each zone gets rowsPerZone rows with amounts of 10 per row
// number. zonas(3) gives Norte-1 10, Norte-2 20, Norte-3 30, then the same for Sur: 6 rows, 60 per
// zone.
std::shared_ptr<QueryPipeline> zonas(int rowsPerZone)
{
    auto p = std::make_shared<QueryPipeline>();
    QList<QVariantList> rows;
    // All Norte rows come before all Sur rows, so a group breaking on Zona sees exactly one change
    // of value.
    for (const char *zona : {"Norte", "Sur"})
        for (int i = 1; i <= rowsPerZone; ++i)
            rows.append({QString::fromLatin1(zona), QStringLiteral("%1-%2").arg(QLatin1String(zona)).arg(i), i * 10});
    p->setData({QStringLiteral("Zona"), QStringLiteral("Nombre"), QStringLiteral("Importe")}, rows);
    return p;
}

// A template edited and saved keeps the properties the engine does not know, at component and top
// level, and reloads to the same JSON.
TEST_F(ReportEngine, TemplateSurvivesSaveWithUnknownProperties)
{
    QByteArray json = groupedTemplate();
    // Both replacements insert properties unknown to the template format, on one component and on
    // the template itself.
    json.replace("\"name\":\"Titulo\"", "\"name\":\"Titulo\",\"colorDeTinta\":\"azul\"");
    json.replace("\"version\":1", "\"version\":1,\"autor\":{\"nombre\":\"x\"}");
    ReportTemplate t;
    QString error;
    ASSERT_TRUE(t.fromJson(json, QStringLiteral("t.rtm"), &error)) << error.toStdString();
    // The lookup uses the lowercase name and the reload below uses the written one, so find() must
    // match names regardless of case. moveLeft keeps the width and changes only x.
    t.find(QStringLiteral("titulo"))->rect.moveLeft(12.5);
    const QString path = dir.filePath(QStringLiteral("out.rtm"));
    ASSERT_TRUE(t.save(path, &error));

    ReportTemplate back;
    ASSERT_TRUE(back.load(path, &error)) << error.toStdString();
    EXPECT_EQ(back.find(QStringLiteral("Titulo"))->rect.x(), 12.5);
    EXPECT_EQ(back.find(QStringLiteral("Titulo"))->extra.value(QLatin1String("colorDeTinta")).toString(),
              QStringLiteral("azul"));
    EXPECT_TRUE(back.extra.contains(QLatin1String("autor")));
    EXPECT_EQ(back.groups.size(), 1);
    EXPECT_EQ(back.groups[0].footer.components[1].reset, QStringLiteral("Zona"));
    // Serialising the edited template and the reloaded one must give identical JSON, so nothing is
    // dropped or reordered by the save.
    EXPECT_EQ(back.toJson(), t.toJson());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The saved file uses bare line feeds, with no carriage returns.
    EXPECT_FALSE(f.readAll().contains('\r'));
}

// The operator reads what is wrong where, in the console's language: "file: place: reason".
TEST_F(ReportEngine, BadTemplatesFailNamingFileAndPlace)
{
    // The expected reasons below are the engine's Spanish texts, read from the sources' program
    // folder while this object lives.
    const ProgramFolder texts;
    const QByteArray good = groupedTemplate();
    // Copies the good template and replaces every occurrence of "from". Each "from" used below
    // appears once in groupedTemplate(), so exactly one property changes.
    const auto with = [&good](const char *from, const QByteArray &to) { return QByteArray(good).replace(from, to); };
    QByteArray manyGroups = good;
    {
        // 10 is the length of "groups":[, so the inserted objects go just before the existing
        // group. 100 inserted plus the original makes 101.
        const qsizetype at = manyGroups.indexOf("\"groups\":[") + 10;
        QByteArray more;
        for (int i = 0; i < 100; ++i)
            more += "{\"breakField\":\"Zona\"},";
        manyGroups.insert(at, more);
    }
    // "place" must follow "path: " directly; "reason" may appear anywhere after a ": ".
    struct Case {
        const char *what;
        QByteArray json;
        const char *place;
        const char *reason;
    } cases[] = {
        {"broken JSON", "{\"format\":\"menhirvista-report\",\n \"bands\": {,}}", "line 2", "la plantilla está mal escrita"},
        {"unknown kind", with("\"kind\":\"dbcalc\",\"name\":\"Filas\"", "\"kind\":\"barcode\",\"name\":\"Filas\""),
         "bands.summary.components[1]", "tipo de componente desconocido \"barcode\""},
        {"not ours", "{\"format\":\"other\"}", "format", "no es una plantilla de informe"},
        {"duplicate name", with("\"name\":\"Filas\"", "\"name\":\"NOMBRE\""), "bands.summary.components[1] (NOMBRE)",
         "nombre usado dos veces"},
        {"a page of 0 x 0 mm", with("\"width\":210,\"height\":297", "\"width\":0,\"height\":0"), "page",
         "width vale 0 y debe estar entre 10 y 2000"},
        {"a page of 1e308 mm", with("\"height\":297", "\"height\":1e308"), "page",
         "height vale 1e+308 y debe estar entre 10 y 2000"},
        {"a width that is no number", with("\"width\":210", "\"width\":\"ancho\""), "page", "width debe ser un número"},
        {"margins that leave no page", with("\"margins\":[10,10,10,10]", "\"margins\":[10,150,10,145]"),
         "page.margins", "los márgenes dejan menos de 5 mm de página"},
        {"a negative margin", with("\"margins\":[10,10,10,10]", "\"margins\":[-10,10,10,10]"), "page",
         "margins[0] vale -10 y debe estar entre 0 y 2000"},
        {"a font of 1e30", with("\"font\":{\"bold\":true}", "\"font\":{\"bold\":true,\"size\":1e30}"),
         "groups[0].header.components[0] (ZonaNombre).font", "size vale 1e+30 y debe estar entre 1 y 200"},
        {"a font of 0", with("\"font\":{\"bold\":true}", "\"font\":{\"size\":0}"),
         "groups[0].header.components[0] (ZonaNombre).font", "size vale 0 y debe estar entre 1 y 200"},
        {"a negative width", with("\"rect\":[80,0,30,5],\"field\":\"IMPORTE\"", "\"rect\":[80,0,-30,5],\"field\":\"IMPORTE\""),
         "bands.detail.components[1] (Importe)", "rect[2] vale -30 y debe estar entre 0 y 2000"},
        {"a place that is no number", with("\"rect\":[0,0,100,5]", "\"rect\":[\"0\",0,100,5]"),
         "bands.title.components[0] (Titulo)", "rect[0] debe ser un número"},
        {"a band of 1e9 mm", with("\"detail\":{\"height\":6", "\"detail\":{\"height\":1e9"), "bands.detail",
         "height vale 1000000000 y debe estar entre 0 y 2000"},
        {"a million copies", with("\"margins\"", "\"copies\":1000000,\"margins\""), "page",
         "copies vale 1000000 y debe estar entre 1 y 999"},
        {"1000 columns", with("\"margins\"", "\"columns\":1000,\"margins\""), "page",
         "columns vale 1000 y debe estar entre 1 y 10"},
        {"a format of 200,000 zeros", with("\"calc\":\"count\"", "\"calc\":\"count\",\"format\":\"0." + QByteArray(200000, '0') + "\""),
         "bands.summary.components[1] (Filas)", "el formato \"0.00000000000000000000000000000000000000..."},
        {"a format of 16 decimals", with("\"calc\":\"count\"", "\"calc\":\"count\",\"format\":\"0.0000000000000000\""),
         "bands.summary.components[1] (Filas)", "admite 40 caracteres y 15 decimales como mucho"},
        {"101 groups", manyGroups, "groups", "tiene 101 grupos y una plantilla admite 100 como mucho"},
    };
    // Every case rewrites the same file, so each error must name the path that was loaded.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(QStringLiteral("bad.rtm"), c.json);
        ReportTemplate t;
        QString error;
        EXPECT_FALSE(t.load(path, &error));
        // The error starts with the file's path and then the JSON path of the fault. Components
        // are given by band and index, followed by the component's name in parentheses.
        EXPECT_TRUE(error.startsWith(path + QStringLiteral(": ") + QLatin1String(c.place))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral(": ") + QString::fromUtf8(c.reason))) << error.left(300).toStdString();
        // The 200,000-character format case checks that a long input is cut in the message and not
        // echoed whole.
        EXPECT_LT(error.size(), 400);
    }
    // What the bounds let through loads.
    ReportTemplate t;
    QString error;
    // replace() changes manyGroups in place and removes all 100 inserted objects, leaving the
    // single original group.
    EXPECT_TRUE(t.load(write(QStringLiteral("good.rtm"), manyGroups.replace("{\"breakField\":\"Zona\"},", "")), &error))
        << error.toStdString();
    QByteArray hundred = good;
    // 99 insertions plus the original make 100 groups, exactly the bound, which must load.
    for (int i = 0; i < 99; ++i)
        hundred.insert(hundred.indexOf("\"groups\":[") + 10, "{\"breakField\":\"Zona\"},");
    EXPECT_TRUE(t.load(write(QStringLiteral("good.rtm"), hundred), &error)) << error.toStdString();
    EXPECT_EQ(t.groups.size(), 100);
}

// A template of 100,000 components loads (in a time that grows with its size, see
// bench_plantillas), and a name borne twice is still found at its end.
TEST_F(ReportEngine, LargeTemplatesLoadWhole)
{
    const ProgramFolder texts;
    QByteArray components;
    // Names are Etiqueta0 to Etiqueta99999. i % 190 keeps each x between 0 and 189, inside the
    // allowed rectangle range.
    constexpr int kComponents = 100000;
    for (int i = 0; i < kComponents; ++i)
        components += (i ? "," : "") + comp("label", QByteArray("Etiqueta" + QByteArray::number(i)).constData(), i % 190, 10);
    const QByteArray head = "{\"format\":\"menhirvista-report\",\"version\":1,\"bands\":{\"detail\":{\"height\":6,"
                            "\"components\":[";
    ReportTemplate t;
    QString error;
    ASSERT_TRUE(t.load(write(QStringLiteral("grande.rtm"), head + components + "]}}}"), &error)) << error.toStdString();
    EXPECT_EQ(t.bands[ReportTemplate::Detail].components.size(), kComponents);
    // ETIQUETA7 differs from Etiqueta7 only in letter case. Appended after 100,000 components, it
    // sits at index 100000, which the error must name.
    const QString path = write(QStringLiteral("grande.rtm"), head + components + "," + comp("label", "ETIQUETA7", 0, 10) + "]}}}");
    EXPECT_FALSE(t.load(path, &error));
    EXPECT_EQ(error, path + QStringLiteral(": bands.detail.components[%1] (ETIQUETA7): nombre usado dos veces").arg(kComponents));
}

// A pipe named as a template or as a picture is not read: it would wait for a writer for ever.
TEST_F(ReportEngine, PipesAreNotRead)
{
    const ProgramFolder texts;
    // A FIFO made in the test folder; opening it for reading blocks until some process opens it
    // for writing.
    const QString fifo = dir.filePath(QStringLiteral("tuberia"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A reader stuck in open() is let go by a writer that comes and goes.
    const auto release = [&] {
        // A non-blocking write-only open of a FIFO fails at once when no reader is waiting, and
        // frees a reader blocked in open() when one is.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    };
    // Waits up to 200 steps of 100 ms, 20 s in all. On timeout it keeps opening the pipe's write
    // end until the task ends, because the std::async future's destructor waits for its task and
    // would otherwise hang the test.
    const auto within = [&](std::future<void> &done) {
        for (int i = 0; i < 200 && done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready; ++i) {
        }
        // Looks once more after the loop, since the last wait may have ended just as the task
        // finished.
        if (done.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            return true;
        while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            release();
        return false;
    };

    QString error;
    // The task writes error through the capture. It is read only after within() has seen the
    // future ready.
    auto load = std::async(std::launch::async, [&] {
        ReportTemplate t;
        EXPECT_FALSE(t.load(fifo, &error));
    });
    ASSERT_TRUE(within(load)) << "the template's load waited on the pipe";
    // The pipe is refused with a message naming the file and no JSON place.
    EXPECT_EQ(error, fifo + QStringLiteral(": no se puede leer la plantilla"));

    // A picture path that names a pipe gives a null image instead of blocking.
    EXPECT_TRUE(Report::readImage(fifo).isNull());
    // One image component reads the pipe and one label sits beside it. The export must finish, and
    // only the label's text reaches the PDF.
    const QByteArray json = "{\"format\":\"menhirvista-report\",\"version\":1,\"bands\":{\"title\":{\"height\":30,"
                            "\"components\":[{\"kind\":\"image\",\"name\":\"Foto\",\"rect\":[0,0,30,30],\"imageFile\":\"" +
                            QFile::encodeName(fifo) + "\"},{\"kind\":\"label\",\"name\":\"Pie\",\"rect\":[40,0,40,5],"
                            "\"text\":\"sin foto\"}]}}}";
    Report report;
    ASSERT_TRUE(report.load(write(QStringLiteral("foto.rtm"), json), &error)) << error.toStdString();
    report.layout();
    const QString pdf = dir.filePath(QStringLiteral("foto.pdf"));
    bool written = false;
    // written is set on the task's thread and read only after the future is ready.
    auto render = std::async(std::launch::async, [&] { written = report.exportPdf(pdf, &error); });
    ASSERT_TRUE(within(render)) << "the picture's read waited on the pipe";
    EXPECT_TRUE(written);
    if (PdfText::available()) {
        EXPECT_EQ(PdfText::lines(PdfText::ofFile(pdf)), QStringList{QStringLiteral("sin foto")});
    }
}

// A field that the data lacks is an error naming the component, not an empty column.
TEST_F(ReportEngine, AFieldTheDataLacksIsTold)
{
    const ProgramFolder texts;
    struct Case {
        const char *what;
        QByteArray from;
        QByteArray to;
        // An empty text means the case must pass checkFields.
        const char *error;   // empty: accepted
    } cases[] = {
        {"every field there, in another letter case", "", "", ""},
        {"a data text", "\"field\":\"IMPORTE\"", "\"field\":\"Precio\"",
         "bands.detail.components[1] (Importe): el campo \"Precio\" no está en los datos del informe"},
        {"a total", "\"field\":\"Importe\",\"calc\":\"sum\"", "\"field\":\"Total\",\"calc\":\"sum\"",
         "groups[0].footer.components[1] (SumaZona): el campo \"Total\" no está en los datos del informe"},
        {"a group", "\"breakField\":\"Zona\"", "\"breakField\":\"Region\"",
         "groups[0].breakField: el campo \"Region\" no está en los datos del informe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Report report;
        QString error;
        // Only the "from" text is replaced, so every other field keeps the mixed letter case of
        // groupedTemplate().
        const QString path = write(QStringLiteral("f.rtm"), QByteArray(groupedTemplate()).replace(c.from, c.to));
        ASSERT_TRUE(report.load(path, &error)) << error.toStdString();
        // Before setPipeline there are no data columns, so any field name passes.
        EXPECT_TRUE(report.checkFields(&error));   // no data yet: nothing to check
        report.setPipeline(zonas(1));
        error.clear();
        // checkFields returns true exactly when the case expects no error text.
        EXPECT_EQ(report.checkFields(&error), !*c.error);
        // On failure the message is the template's path, ": ", then the component's place and the
        // field.
        EXPECT_EQ(error, *c.error ? path + QStringLiteral(": ") + QString::fromUtf8(c.error) : QString());
    }
}

// zonas(3) gives each zone 10+20+30 = 60 and 6 rows in all. The lines come out in layout order:
// title, then per zone its header, details and sum footer, then the count and the page footer.
TEST_F(ReportEngine, GroupsSumsAndPagesReadBackFromThePdf)
{
    SKIP_WITHOUT_PDFTOTEXT();
    Report report;
    QString error;
    ASSERT_TRUE(report.load(write(QStringLiteral("g.rtm"), groupedTemplate()), &error)) << error.toStdString();
    report.setPipeline(zonas(3));
    // layout() returns the number of pages laid out.
    EXPECT_EQ(report.layout(), 1);
    const QStringList lines = PdfText::lines(PdfText::of(report));
    const QStringList expected = {
        QStringLiteral("Ventas por zona"), QStringLiteral("Norte"), QStringLiteral("Norte-1 10"),
        QStringLiteral("Norte-2 20"),      QStringLiteral("Norte-3 30"), QStringLiteral("Suma zona 60"),
        QStringLiteral("Sur"),             QStringLiteral("Sur-1 10"),   QStringLiteral("Sur-2 20"),
        QStringLiteral("Sur-3 30"),        QStringLiteral("Suma zona 60"), QStringLiteral("Filas 6"),
        QStringLiteral("Page 1 of 1"),
    };
    EXPECT_EQ(lines, expected);
}

// zonas(60) gives 120 detail rows, and each zone sums 10 × (1+…+60) = 10 × 1830 = 18300. That
// takes at least three pages.
TEST_F(ReportEngine, LongReportsBreakPagesWithoutSplittingBands)
{
    SKIP_WITHOUT_PDFTOTEXT();
    Report report;
    QString error;
    ASSERT_TRUE(report.load(write(QStringLiteral("g.rtm"), groupedTemplate()), &error));
    report.setPipeline(zonas(60));
    const int pages = report.layout();
    EXPECT_GE(pages, 3);
    const QString text = PdfText::of(report);
    // Each page's text is one form-feed-separated part, so the parts' count must equal layout()'s
    // page count.
    const QStringList pageTexts = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pageTexts.size(), pages);
    for (int i = 0; i < pages; ++i)
        EXPECT_TRUE(pageTexts[i].contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages))) << i;
    const QStringList lines = PdfText::lines(text);
    EXPECT_EQ(lines.count(QStringLiteral("Suma zona 18300")), 2);
    EXPECT_TRUE(lines.contains(QStringLiteral("Filas 120")));
    // The last record appears once: it is neither lost nor repeated at a page break.
    EXPECT_EQ(lines.filter(QStringLiteral("Sur-60 600")).size(), 1);
    // Every record once, in its order, across the page breaks.
    QStringList details;
    for (const QString &l : lines)
        if (l.startsWith(QLatin1String("Norte-")) || l.startsWith(QLatin1String("Sur-")))
            details << l.section(QLatin1Char(' '), 0, 0);
    QStringList expected;
    for (const char *zona : {"Norte", "Sur"})
        for (int i = 1; i <= 60; ++i)
            expected << QStringLiteral("%1-%2").arg(QLatin1String(zona)).arg(i);
    EXPECT_EQ(details, expected);
}

// A file of some tens of megabytes is indexed by several threads, each over a part cut at a
// line end: no line is lost, split or counted twice where the parts meet.
TEST_F(ReportEngine, ALargeTextFileIsIndexedWhole)
{
    // Builds about 26 MiB of tab-separated records. Every seventh record ends in CRLF, and a blank
    // line follows every thousandth, including record 0. Reserving 30 MiB avoids reallocating
    // while appending.
    QByteArray content;
    content.reserve(30 << 20);
    int records = 0;
    // The loop stops once the size reaches 26 << 20 = 27,262,976 bytes, and records then holds the
    // count written.
    while (content.size() < (26 << 20)) {
        content += QByteArray::number(records) + "\tnombre-" + QByteArray::number(records) + "\t";
        content += records % 7 == 0 ? "\r\n" : "\n";
        if (records % 1000 == 0)
            content += "\n";
        ++records;
    }
    TextPipeline p;
    // The field marked true is read as a whole number, as the checks on Suma in the next test
    // show.
    p.declare({{QStringLiteral("N"), QStringLiteral("N"), 10, true},
               {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 20, false}});
    QString error;
    ASSERT_TRUE(p.open(write(QStringLiteral("grande.txt"), content), &error)) << error.toStdString();
    // Blank lines give no record, so the count equals the records written, whatever the thread
    // split.
    ASSERT_EQ(p.recordCount(), records);
    for (int r = 0; r < records; ++r) {
        ASSERT_EQ(p.value(r, 0).toLongLong(), r);
        // These are the rows ended by CRLF, whose name must read without a stray character.
        if (r % 7 == 0) {
            ASSERT_EQ(p.value(r, 1).toString(), QStringLiteral("nombre-%1").arg(r));
        }
    }
}

TEST_F(ReportEngine, TextPipelineDeclaredFieldsRangesAndNoPipeline)
{
    // Five lines: "ana 5 x", "bea" with an empty Suma and CRLF, "carlos mucho", an empty line, and
    // "duna 7". The empty line is skipped, so there are 4 records.
    const QString file = write(QStringLiteral("d.txt"), "ana\t5\tx\t\nbea\t\r\ncarlos\tmucho\t\n\nduna\t7\t\n");
    TextPipeline p;
    p.declare({{QStringLiteral("Cliente"), QStringLiteral("Cliente"), 10, false},
               {QStringLiteral("Suma"), QStringLiteral("Suma"), 10, true},
               {QStringLiteral("Extra"), QStringLiteral("Extra"), 10, false}});
    QString error;
    ASSERT_TRUE(p.open(file, &error));
    ASSERT_EQ(p.recordCount(), 4);
    // Field lookup by name ignores letter case: "SUMA" and "extra" find Suma and Extra.
    EXPECT_EQ(p.value(0, QStringLiteral("SUMA")).toLongLong(), 5);
    EXPECT_EQ(p.value(0, QStringLiteral("extra")).toString(), QStringLiteral("x"));
    // An empty whole-number field is null, while a missing text field reads as an empty string.
    EXPECT_TRUE(p.value(1, QStringLiteral("Suma")).isNull());
    EXPECT_EQ(p.value(1, QStringLiteral("Extra")).toString(), QString());
    EXPECT_TRUE(p.value(2, QStringLiteral("Suma")).isNull());   // no whole number
    // An undeclared name gives a null value, not an error.
    EXPECT_TRUE(p.value(0, QStringLiteral("Nada")).isNull());
    // After setRange, row indexes count from the range's start: row 1 of the range from 1 is
    // carlos, record 2. A range reaching past the end is cut to the records there, so from 3 only
    // duna is left.
    p.setRange(1, 2);
    ASSERT_EQ(p.recordCount(), 2);
    EXPECT_EQ(p.value(1, QStringLiteral("Cliente")).toString(), QStringLiteral("carlos"));
    p.setRange(3, 10);
    EXPECT_EQ(p.recordCount(), 1);

    // This report is given no pipeline. It still lays out one page, with the count total reading
    // 1.
    Report report;
    ASSERT_TRUE(report.load(write(QStringLiteral("g.rtm"), groupedTemplate()), &error));
    report.layout();
    EXPECT_EQ(report.pageCount(), 1);
    if (PdfText::available()) {
        EXPECT_TRUE(PdfText::lines(PdfText::of(report)).contains(QStringLiteral("Filas 1")));
    }
}

TEST(ReportFormats, EngineFormats)
{
    // 3725 s is 1 h 2 min 5 s, so "time" gives 01:02:05. The date goes through DayNumber and must
    // match the locale's short format.
    const QDate d(2026, 3, 7);
    struct Case {
        QVariant value;
        const char *format;
        QString expected;
    } cases[] = {
        {QVariant(DayNumber::fromDate(d)), "date", QLocale().toString(d, QLocale::ShortFormat)},
        {QVariant(3725), "time", QStringLiteral("01:02:05")},
        {QVariant(0), "time", QStringLiteral("00:00:00")},
        {QVariant(12.5), "0.00", QStringLiteral("12.50")},
        {QVariant(7), "0", QStringLiteral("7")},
        {QVariant(3.0), "", QStringLiteral("3")},
        {QVariant(QStringLiteral("texto")), "", QStringLiteral("texto")},
        {QVariant(), "date", QString()},
        {QVariant(), "0.00", QString()},
        // A format set by code past the bound a template has gives no more than 15 decimals.
        {QVariant(1.5), "0.000000000000000000000000000000", QStringLiteral("1.500000000000000")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Report::formatValue(c.value, QLatin1String(c.format)), c.expected) << c.format;
}

TEST_F(ReportEngine, HandlersByNameAndOnComponents)
{
    SKIP_WITHOUT_PDFTOTEXT();
    QByteArray json = groupedTemplate();
    // Handler names are only names in the template. ImporteFormat is bound below, while
    // NadieLoOfrece has no handler bound, and the report must still print.
    json.replace("\"field\":\"IMPORTE\"", "\"field\":\"IMPORTE\",\"onFormat\":\"ImporteFormat\"");
    json.replace("\"field\":\"nombre\"", "\"field\":\"nombre\",\"onFormat\":\"NadieLoOfrece\"");
    Report report;
    QString error;
    ASSERT_TRUE(report.load(write(QStringLiteral("h.rtm"), json), &error));
    report.setPipeline(zonas(1));
    // Bound in lowercase to a name written as ImporteFormat, so binding ignores case. The handler
    // reads the row's Zona through the context by its lowercase name, turning "10" into
    // "[10/Norte]".
    report.bindHandler(QStringLiteral("importeformat"), [](QString &text, const ReportContext &ctx) {
        text = QStringLiteral("[%1/%2]").arg(text, ctx.value(QStringLiteral("zona")).toString());
    });
    // setTextHandler targets one component by name and returns false for an unknown one. Here the
    // text "Filas" gains a colon, and zonas(1)'s two rows make the count read 2.
    ASSERT_TRUE(report.setTextHandler(QStringLiteral("TotalTexto"),
                                      [](QString &text, const ReportContext &) { text += QStringLiteral(":"); }));
    EXPECT_FALSE(report.setTextHandler(QStringLiteral("NoExiste"), {}));
    ASSERT_TRUE(report.setText(QStringLiteral("titulo"), QStringLiteral("Otro titulo")));
    const QStringList lines = PdfText::lines(PdfText::of(report));
    EXPECT_TRUE(lines.contains(QStringLiteral("Norte-1 [10/Norte]"))) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Filas: 2")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Otro titulo")));
}

// With no margins, 297 mm holds ⌊297/37⌋ = 8 detail rows, times 3 columns, 24 labels a page. 26
// labels give a second page with the last two. Columns are 210/3 = 70 mm wide, room for the 60 mm
// component at x 5.
TEST_F(ReportEngine, DetailColumnsAcrossThePage)
{
    SKIP_WITHOUT_PDFTOTEXT();
    const QByteArray json =
        QByteArray("{\"format\":\"menhirvista-report\",\"version\":1,\"page\":{\"width\":210,\"height\":297,"
                   "\"margins\":[0,0,0,0],\"columns\":3},\"bands\":{\"detail\":{\"height\":37,\"components\":[") +
        comp("dbtext", "Nombre", 5, 60, ",\"field\":\"Nombre\"") + "]}}}";
    Report report;
    QString error;
    ASSERT_TRUE(report.load(write(QStringLiteral("c.rtm"), json), &error)) << error.toStdString();
    report.setPipeline(zonas(13));   // 26 labels: one page of 24 and two more
    EXPECT_EQ(report.layout(), 2);
    const QStringList pages = PdfText::of(report).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    const QStringList first = PdfText::lines(pages[0]);
    ASSERT_EQ(first.size(), 8);
    // Labels fill across the columns before going down, so the first line holds records 1, 2 and
    // 3.
    EXPECT_EQ(first[0], QStringLiteral("Norte-1 Norte-2 Norte-3"));
    EXPECT_EQ(PdfText::lines(pages[1]), QStringList{QStringLiteral("Sur-12 Sur-13")});
}

// A long text stays inside its component: cut at a whole letter with "...", or wrapped inside
// it, and what is left out is not in the PDF at all, not even hidden under the next column.
TEST_F(ReportEngine, LongTextsStayInsideTheirRectangle)
{
    SKIP_WITHOUT_PDFTOTEXT();
    // Every long value ends in RESTO, which must never reach the PDF. That proves the overflow is
    // dropped and not drawn out of sight.
    const char *const largo = "Nombre larguísimo de una cuenta RESTO";
    struct Case {
        const char *what;
        const char *kind;
        const char *value;
        const char *more;
        double height;
        int lines;      // at most
        bool cut;
    } cases[] = {
        {"one line", "dbtext", largo, "", 5, 1, true},
        {"one line, to the right", "dbtext", largo, ",\"align\":\"right\"", 5, 1, true},
        {"one line, centred", "dbtext", largo, ",\"align\":\"center\"", 5, 1, true},
        {"one long word", "dbtext", "Supercalifragilísticoespialidoso RESTO", "", 5, 1, true},
        {"lines of the text below the rectangle", "dbtext", "Ana\nBea RESTO", "", 5, 1, true},
        {"wrapped, room for one line", "dbtext", largo, ",\"wrap\":true", 6, 1, true},
        {"wrapped, room for three lines", "dbtext", largo, ",\"wrap\":true", 12, 3, true},
        {"wrapped rich text", "dbrichtext", largo, "", 6, 1, true},
        {"a short one as it is", "dbtext", "Ana Gil", "", 5, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray json =
            QByteArray("{\"format\":\"menhirvista-report\",\"version\":1,\"page\":{\"width\":210,\"height\":297,"
                       "\"margins\":[10,10,10,10]},\"bands\":{\"detail\":{\"height\":20,\"components\":[{\"kind\":\"") +
            c.kind + "\",\"name\":\"Texto\",\"rect\":[0,0,20," + QByteArray::number(c.height) +
            "],\"field\":\"Texto\",\"font\":{\"size\":9}" + c.more +
            "},{\"kind\":\"label\",\"name\":\"Vecino\",\"rect\":[23,0,30,5],\"text\":\"SIGUIENTE\","
            "\"font\":{\"size\":9}}]}}}";
        Report report;
        QString error;
        ASSERT_TRUE(report.load(write(QStringLiteral("t.rtm"), json), &error)) << error.toStdString();
        auto p = std::make_shared<QueryPipeline>();
        p->setData({QStringLiteral("Texto")}, {{QString::fromUtf8(c.value)}});
        report.setPipeline(p);
        report.layout();
        const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
        ASSERT_TRUE(report.exportPdf(pdf, &error));

        const QRectF inside(QPointF(PdfText::pt(10), PdfText::pt(10)), QPointF(PdfText::pt(30), PdfText::pt(10 + c.height)));
        QStringList texts;
        QSet<int> rows;
        int neighbours = 0;
        for (const PdfText::Word &w : PdfText::words(pdf)) {
            // The neighbour's word must appear exactly once and is left out of the component's
            // checks.
            if (w.text == QLatin1String("SIGUIENTE")) {
                ++neighbours;
                continue;
            }
            texts << w.text;
            // Words on one printed line share a rounded top, so the set's size counts lines.
            rows << qRound(w.box.top());
            // Within half a point: the box is the font's, not the ink's.
            EXPECT_TRUE(inside.adjusted(-0.5, -0.5, 0.5, 1.5).contains(w.box))
                << w.text.toStdString() << " " << w.box.left() << "," << w.box.top() << " " << w.box.right() << ","
                << w.box.bottom();
        }
        EXPECT_EQ(neighbours, 1);
        ASSERT_FALSE(texts.isEmpty());
        // Wrapped cases may use fewer lines than the room allows, never more.
        EXPECT_LE(rows.size(), c.lines);
        EXPECT_FALSE(texts.join(QLatin1Char(' ')).contains(QLatin1String("RESTO"))) << texts.join(QLatin1Char(' ')).toStdString();
        QString shown = texts.join(QLatin1Char(' '));
        if (c.cut) {
            EXPECT_TRUE(shown.endsWith(QLatin1String("..."))) << shown.toStdString();
            shown.chop(3);
        }
        // With "..." removed, what is shown must start the value. simplified() turns the newline
        // in "Ana\nBea" into a space, matching the words joined by spaces.
        EXPECT_TRUE(QString::fromUtf8(c.value).simplified().startsWith(shown.trimmed())) << shown.toStdString();
        if (!c.cut) {
            EXPECT_EQ(shown, QString::fromUtf8(c.value));
        }
    }
}

// Components that grow with their text grow no further than the page: a memo that stretches
// its band stops at the page's foot, a label that sizes itself at the right margin, each ending
// in "...".
TEST_F(ReportEngine, GrowingTextsStopAtThePage)
{
    SKIP_WITHOUT_PDFTOTEXT();
    QStringList many;
    for (int i = 1; i <= 300; ++i)
        many << QStringLiteral("renglon%1").arg(i);
    many << QStringLiteral("RESTO");
    // Sixty words and then RESTO: too wide for the label, which starts at 160 mm on the page with
    // 40 mm to the right margin.
    const QString ancho = QStringLiteral("palabra ").repeated(60) + QStringLiteral("RESTO");
    const QByteArray json =
        "{\"format\":\"menhirvista-report\",\"version\":1,\"page\":{\"width\":210,\"height\":297,"
        "\"margins\":[10,10,10,10]},\"bands\":{\"detail\":{\"height\":12,\"components\":["
        "{\"kind\":\"dbtext\",\"name\":\"Ancho\",\"rect\":[150,0,20,5],\"field\":\"Ancho\",\"autoSize\":true},"
        "{\"kind\":\"dbmemo\",\"name\":\"Largo\",\"rect\":[0,6,60,5],\"field\":\"Largo\",\"autoSize\":true}]},"
        "\"pageFooter\":{\"height\":6,\"components\":[{\"kind\":\"sysvar\",\"name\":\"Pie\",\"rect\":[0,0,80,5],"
        "\"sysvar\":\"pageofpages\"}]}}}";
    Report report;
    QString error;
    ASSERT_TRUE(report.load(write(QStringLiteral("g.rtm"), json), &error)) << error.toStdString();
    auto p = std::make_shared<QueryPipeline>();
    p->setData({QStringLiteral("Ancho"), QStringLiteral("Largo")}, {{ancho, many.join(QLatin1Char('\n'))}});
    report.setPipeline(p);
    // The memo is cut at the page's foot; it does not carry on to a second page.
    EXPECT_EQ(report.layout(), 1);
    const QString pdf = dir.filePath(QStringLiteral("g.pdf"));
    ASSERT_TRUE(report.exportPdf(pdf, &error));
    // The page less its 10 mm margins: 10 to 200 mm across and 10 to 287 mm down.
    const QRectF body(QPointF(PdfText::pt(10), PdfText::pt(10)), QPointF(PdfText::pt(200), PdfText::pt(287)));
    QStringList memo;
    QStringList label;
    bool footer = false;
    for (const PdfText::Word &w : PdfText::words(pdf)) {
        EXPECT_EQ(w.page, 0);
        EXPECT_FALSE(w.text.contains(QLatin1String("RESTO"))) << w.text.toStdString();
        EXPECT_TRUE(body.adjusted(-0.5, -0.5, 0.5, 0.5).contains(w.box))
            << w.text.toStdString() << " " << w.box.right() << "," << w.box.bottom();
        // The label's band starts at 10 mm and the memo at 16 mm. Words above 14 mm are therefore
        // the label's, and words from "Page" on are the footer's, kept out of the memo.
        if (w.text == QLatin1String("Page"))
            footer = true;
        else if (w.box.top() < PdfText::pt(14))
            label << w.text;
        else if (!footer)
            memo << w.text;
    }
    EXPECT_TRUE(footer);
    ASSERT_GT(label.size(), 2);
    EXPECT_TRUE(label.last().endsWith(QLatin1String("..."))) << label.join(QLatin1Char(' ')).toStdString();
    ASSERT_GT(memo.size(), 20);
    EXPECT_EQ(memo.first(), QStringLiteral("renglon1"));
    EXPECT_TRUE(memo.last().endsWith(QLatin1String("..."))) << memo.last().toStdString();
}

// A value shown by a rich text component is text: markup in an account's name is printed as
// written, and draws no picture.
TEST_F(ReportEngine, RichTextShowsValuesAsWritten)
{
    SKIP_WITHOUT_PDFTOTEXT();
    // A real picture file, so an img tag in the value could load it if the markup were
    // interpreted.
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("foto.png"));
    ASSERT_TRUE(picture.save(png));
    const QString value = QStringLiteral("<img src=\"%1\"><b>Ana</b>").arg(png);
    const QByteArray json =
        "{\"format\":\"menhirvista-report\",\"version\":1,\"bands\":{\"detail\":{\"height\":20,\"components\":["
        "{\"kind\":\"dbrichtext\",\"name\":\"Nombre\",\"rect\":[0,0,190,15],\"field\":\"Nombre\"}]}}}";
    Report report;
    QString error;
    ASSERT_TRUE(report.load(write(QStringLiteral("r.rtm"), json), &error)) << error.toStdString();
    auto p = std::make_shared<QueryPipeline>();
    p->setData({QStringLiteral("Nombre")}, {{value}});
    report.setPipeline(p);
    report.layout();
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    ASSERT_TRUE(report.exportPdf(pdf, &error));
    QStringList words;
    for (const PdfText::Word &w : PdfText::words(pdf))
        words << w.text;
    // The words read back are the value's characters, tags included, so the markup was printed as
    // text.
    EXPECT_EQ(words.join(QLatin1Char(' ')), value) << words.join(QLatin1Char(' ')).toStdString();
    QProcess images;
    // pdfimages -list writes its table of the images in the file. Its header alone means the PDF
    // contains no image.
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // Fails the test if pdfimages does not finish within 30 s.
    ASSERT_TRUE(images.waitForFinished(30000));
    // The heading and its rule, no image line.
    EXPECT_EQ(QString::fromUtf8(images.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).size(), 2);
}

} // namespace

PDFTEXT_GTEST_MAIN()
