#pragma once

#include "Report.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>

// Rendered reports are read as a person would: the PDF export through pdftotext -layout.
namespace PdfText {

inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test";
    static char *argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

inline bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The text of the PDF at path; its pages are separated by form feeds.
inline QString ofFile(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The size of the PDF's first page in points, rounded to whole points; empty when pdfinfo
// cannot read it.
inline QSize pageSize(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(60000);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size: +([\\d.]+) x ([\\d.]+) pts"))
                                          .match(QString::fromUtf8(p.readAllStandardOutput()));
    if (!m.hasMatch())
        return {};
    return {qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble())};
}

// A word of a PDF page and its box, in points from the page's top left corner.
struct Word {
    QString text;
    QRectF box;
    int page;   // 0-based
};

// The words of the PDF at path (pdftotext -bbox).
inline QList<Word> words(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression re(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> out;
    int page = -1;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        const QPointF from(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF to(m.captured(3).toDouble(), m.captured(4).toDouble());
        QString text = m.captured(5);
        text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
        out.append({text, QRectF(from, to), page});
    }
    return out;
}

// Millimetres to points.
inline double pt(double mm)
{
    return mm * 72.0 / 25.4;
}

inline QString of(Report &report)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    if (!report.laidOut())
        report.layout();
    QString error;
    if (!report.exportPdf(pdf, &error)) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    return ofFile(pdf);
}

// Lines of the text with their runs of spaces squeezed to one, blank lines left out.
inline QStringList lines(const QString &text)
{
    QStringList out;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\f'));
        line = line.simplified();
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

} // namespace PdfText

// For GoogleTest tests.
#define SKIP_WITHOUT_PDFTOTEXT()                                                                   \
    do {                                                                                           \
        if (!PdfText::available()) {                                                               \
            if (qEnvironmentVariableIsSet("CI"))                                                   \
                FAIL() << "pdftotext is missing";                                                  \
            GTEST_SKIP() << "pdftotext is missing (poppler-utils)";                                \
        }                                                                                          \
    } while (0)

// A GoogleTest main with the application on its stack, so that it is gone, with the font
// caches it holds, before the leak check at exit (it takes the place of gtest_main's).
#define PDFTEXT_GTEST_MAIN()                                                                       \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        ::testing::InitGoogleTest(&argc, argv);                                                    \
        /* Listing the tests needs no display. */                                                  \
        if (GTEST_FLAG_GET(list_tests))                                                            \
            return RUN_ALL_TESTS();                                                                \
        QGuiApplication app(argc, argv);                                                           \
        return RUN_ALL_TESTS();                                                                    \
    }
