// The report viewer at a high zoom: the accounts' personal data (a landscape list) walked page
// by page, each from top to bottom and from left to right as an operator reads it. For each page
// it prints the time of the walk, the pages or tiles painted, the bytes the viewer keeps and the
// process's memory; at the end the peak.
#include "Report.h"
#include "ReportPipeline.h"
#include "ReportViewer.h"
#include "TestPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QWindow>

#include <cstdio>
#include <cstring>

namespace {

// A line of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMb(const char *key)
{
    // Reads the whole status file; an unreadable file or an absent key gives 0. For "VmRSS:
    // 123456 kB" the text after the key and colon splits to 123456, divided by 1024 is about 120.6
    // MB.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The loop stops one short of argc, so a name given last with no value falls back; a value that is
// not a number gives 0 through atoi.
int option(int argc, char **argv, const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    // Only when unset, so a real display platform can still be chosen from the environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int zoom = option(argc, argv, "--zoom", 800);
    const int pages = option(argc, argv, "--pages", 8);
    const int width = option(argc, argv, "--width", 1280);
    const int height = option(argc, argv, "--height", 1024);

    Report report;
    QString error;
    if (!report.load(QStringLiteral(MV_RESOURCES_DIR "/reports/cuentas_02.rtm"), &error))
        qFatal("%s", qPrintable(error));
    QList<QVariantList> rows;
    // Forty rows per requested page; the real page count comes from layout and is printed beside
    // the pages walked.
    for (int i = 1; i <= pages * 40; ++i)
        rows.append({QStringLiteral("socio%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("Socio número %1").arg(i),
                     QStringLiteral("Calle Mayor %1").arg(i), QStringLiteral("28%1").arg(i % 1000, 3, 10, QLatin1Char('0')),
                     QStringLiteral("Madrid"), QStringLiteral("Madrid"), QStringLiteral("%1X").arg(10000000 + i),
                     QStringLiteral("6%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("s%1@sala.es").arg(i), 33000 + i});
    auto pipeline = std::make_shared<QueryPipeline>();
    pipeline->setData({QStringLiteral("Login"), QStringLiteral("Nombre"), QStringLiteral("Dir"), QStringLiteral("CP"),
                       QStringLiteral("Localidad"), QStringLiteral("Provincia"), QStringLiteral("DNI"),
                       QStringLiteral("Telf"), QStringLiteral("EMAIL"), QStringLiteral("Fecha_nac")},
                      rows);
    report.setPipeline(pipeline);
    report.layout();

    ReportViewer viewer;
    viewer.resize(width, height);
    viewer.show();
    QElapsedTimer shown;
    shown.start();
    // Waits up to 5 s for the window to be exposed before the report is set, so the walk below
    // times painting, not the window's first showing.
    while ((!viewer.windowHandle() || !viewer.windowHandle()->isExposed()) && shown.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    viewer.setReport(&report);
    viewer.setZoomPercentage(zoom);
    std::printf("viewer %dx%d at %d %%, %d pages of %d; RSS before %.0f MB\n", width, height, viewer.zoomPercentage(),
                std::min(pages, report.pageCount()), report.pageCount(), statusMb("VmRSS:"));
    QScrollBar *down = viewer.verticalScrollBar();
    QScrollBar *across = viewer.horizontalScrollBar();
    for (int page = 0; page < std::min(pages, report.pageCount()); ++page) {
        QElapsedTimer t;
        t.start();
        const int painted = viewer.pagesPainted();
        viewer.gotoPage(page);
        const int top = down->value();
        // Each page's share of the scroll range is estimated as maximum over pageCount minus one;
        // with maximum 9,000 and 10 pages that is 1,000, and the last page runs to the maximum.
        const int bottom = page + 1 < report.pageCount() ? top + (down->maximum() / std::max(1, report.pageCount() - 1))
                                                         : down->maximum();
        // Every vertical step sweeps the full width in page steps; repaint paints synchronously,
        // so the timer covers each tile's painting.
        for (int y = top; y < std::min(bottom, down->maximum() + 1); y += down->pageStep())
            for (int x = 0; x <= across->maximum(); x += across->pageStep()) {
                down->setValue(y);
                across->setValue(x);
                viewer.viewport()->repaint();
            }
        // The painted count is the difference from before this page, so earlier pages' paints are
        // not counted again.
        std::printf("page %d: walked in %.3f s, %d painted, viewer keeps %.1f MB, RSS %.0f MB\n", page + 1,
                    t.nsecsElapsed() / 1e9, viewer.pagesPainted() - painted, viewer.cachedBytes() / 1048576.0,
                    statusMb("VmRSS:"));
        std::fflush(stdout);
    }
    // VmHWM is the process's peak resident size, printed beside the viewer's own cache bound for
    // comparison.
    std::printf("peak RSS %.0f MB (the viewer's bound %.0f MB)\n", statusMb("VmHWM:"),
                ReportViewer::kCacheBytes / 1048576.0);
    return 0;
}
