// The activity-log reports over a year: 365 daily logs of 5,000 events each, enciphered by
// the console's own line routine, laid once in a folder and reused. For each report it prints
// the data side's seconds, the lines, the threads, and the seconds from "&Vista previa" to the
// first page on screen. With --bd, the database reports instead (InformesBd.cpp).
#include "InformesBd.h"

#include "DayNumber.h"
#include "InformesActividad.h"
#include "LanguageFile.h"
#include "Listados.h"
#include "Paths.h"
#include "Report.h"
#include "ReportViewer.h"
#include "TestPaths.h"
#include "TextCipher.h"
#include "URegistroActividad.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

// kDays sets both how many daily logs are laid and the span of every full-year run; only runs
// whose days equal kDays are compared against the baseline below.
constexpr int kDays = 365;
constexpr int kEventsPerDay = 5000;
constexpr int kStations = 200;
constexpr int kAccounts = 2000;
// Day index d always maps to kFirst.addDays(d), both when a log is laid and when it is read back,
// so the year runs from kFirst to kFirst plus 364 days.
const QDate kFirst(2025, 1, 1);

// If /proc/loadavg cannot be opened nothing is printed; its line already ends in a newline, so the
// format adds none.
void loadAverage(const char *when)
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (f.open(QIODevice::ReadOnly))
        std::printf("load average %s: %s", when, f.readAll().constData());
}

// ru_maxrss is the process's peak resident size so far, in kilobytes on Linux, so dividing by 1024
// gives megabytes; it never goes down between reports.
double peakMb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// One day's log, as the console writes it: events 1 (use ended) and 6 (prints charged).
void layDay(int day)
{
    const QDate date = kFirst.addDays(day);
    const QString path = RegistroActividad::fichero_del_dia(date);
    // Seeded from the day index, so each day's log is the same on every run and differs from its
    // neighbours: day 0 seeds 1 and day 1 seeds 7920.
    QRandomGenerator rng(quint32(day) * 7919u + 1u);
    QByteArray out;
    // About 90 bytes per enciphered line is only a capacity hint; a longer line just makes the
    // array grow.
    out.reserve(kEventsPerDay * 90);
    for (int i = 0; i < kEventsPerDay; ++i) {
        // Events are 10 s apart from 08:00, so event 4,999 falls at 49,990 s later, 21:53:10, and
        // all stay within the day.
        const QDateTime when(date, QTime(8, 0).addSecs(i * 10));
        const int station = 1 + int(rng.bounded(kStations));
        // One draw in five makes a print charge (event 6) with an amount of 1 to 20; the rest end
        // a use with 60 to 7,259 seconds. One account in ten is left empty.
        const bool prints = rng.bounded(5) == 0;
        const QString account = rng.bounded(10) == 0 ? QString() : QStringLiteral("cuenta%1").arg(rng.bounded(kAccounts));
        const qint64 amount = prints ? 1 + rng.bounded(20) : 60 + rng.bounded(7200);
        out += RegistroActividad::cifrar_linea(RegistroActividad::linea_plana(DayNumber::serial(when), station,
                                                                              prints ? 6 : 1, account, 2, amount,
                                                                              QStringLiteral("ADMIN"))) +
               "\r\n";
    }
    QFile f(path);
    // A failed open or a short write aborts the whole bench rather than leaving a partial log
    // behind a later marker.
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size())
        qFatal("cannot write %s", qPrintable(path));
}

void layLogs()
{
    // The marker is written only after every thread has joined, so an interrupted run leaves none
    // and the next run lays all days again; its presence alone decides reuse.
    const QString marker = Paths::databaseFolder() + QStringLiteral("/.laid");
    if (QFile::exists(marker)) {
        std::printf("logs: reused in %s\n", qPrintable(Paths::databaseFolder()));
        return;
    }
    QElapsedTimer t;
    t.start();
    // Each thread takes the next day index from the shared counter until it passes kDays, so every
    // day is laid once whatever the thread count.
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < std::thread::hardware_concurrency(); ++i)
        pool.emplace_back([&] {
            for (int d = next++; d < kDays; d = next++)
                layDay(d);
        });
    for (std::thread &th : pool)
        th.join();
    QFile(marker).open(QIODevice::WriteOnly);
    std::printf("logs: laid %d days x %d events in %.1f s\n", kDays, kEventsPerDay, t.elapsed() / 1000.0);
}

// One report to time: tipo is the report kind passed to construir and preparar, copias its copies
// variant, days how many days from kFirst it covers.
struct Run {
    const char *name;
    int tipo;
    bool copias;
    int days;
};

} // namespace

int main(int argc, char **argv)
{
    // Set before any QApplication exists, so the viewer paints with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The --bd path returns before any folder is made or MENHIRVISTA_DIR is set.
    if (argc > 1 && QByteArray(argv[1]) == "--bd") {
        QApplication app(argc, argv);
        return bancoBd(app.arguments());
    }
    // A fixed folder, so that the logs are laid once and reused by later runs.
    const QString folder = qEnvironmentVariableIsSet("MV_BENCH_INFORMES_DIR")
                               ? qEnvironmentVariable("MV_BENCH_INFORMES_DIR")
                               : QStringLiteral(MV_PROGRAM_DIR "/../bench-informes");
    QDir().mkpath(folder + QStringLiteral("/database"));
    QDir().mkpath(folder + QStringLiteral("/reports"));
    QDir().mkpath(folder + QStringLiteral("/language"));
    // Targets are removed first because QFile::copy does not overwrite an existing file; this way
    // each run uses the current templates and language files.
    for (const char *sub : {"reports", "language"}) {
        const QDir source(QStringLiteral(MV_RESOURCES_DIR "/") + QLatin1String(sub));
        for (const QString &f : source.entryList(QDir::Files)) {
            const QString target = folder + QLatin1Char('/') + QLatin1String(sub) + QLatin1Char('/') + f;
            QFile::remove(target);
            QFile::copy(source.filePath(f), target);
        }
    }
    // Set before the application starts and before anything below resolves a folder through Paths.
    qputenv("MENHIRVISTA_DIR", QFile::encodeName(folder));
    QApplication app(argc, argv);

    loadAverage("at the start");
    std::printf("CPUs: %u\n", std::thread::hardware_concurrency());
    layLogs();

    // The baseline, measured in the same run: every day's log read and deciphered by as many
    // threads, and nothing else. What a report takes beyond it is its own work.
    double baseline = 0;
    {
        const TextCipher cifra = RegistroActividad::cifra_registro();
        QElapsedTimer t;
        t.start();
        std::atomic<int> next{0};
        // Atomic because every thread adds its day's line count at the same time.
        std::atomic<qint64> lines{0};
        std::vector<std::thread> pool;
        for (unsigned i = 0; i < std::thread::hardware_concurrency(); ++i)
            pool.emplace_back([&] {
                for (int d = next++; d < kDays; d = next++) {
                    QList<QByteArray> planas;
                    RegistroActividad::leer_lineas(RegistroActividad::fichero_del_dia(kFirst.addDays(d)), cifra, &planas);
                    lines += planas.size();
                }
            });
        for (std::thread &th : pool)
            th.join();
        // Covers only reading and deciphering; any report's first page above this figure is the
        // report's own work.
        baseline = t.nsecsElapsed() / 1e9;
        std::printf("baseline: the year's logs read and deciphered in %.3f s (%lld lines, %u threads)\n", baseline,
                    static_cast<long long>(lines.load()), std::thread::hardware_concurrency());
    }

    const LanguageFile textos(QStringLiteral("Frmlistados"));
    const Run runs[] = {
        {"kind 2, one day", 2, false, 1},     {"kind 2, the year", 2, false, kDays},
        {"kind 11 time, the year", 11, false, kDays}, {"kind 11 copies, the year", 11, true, kDays},
        {"kind 12, the year", 12, false, kDays},
    };
    for (const Run &r : runs) {
        QElapsedTimer total;
        total.start();
        InformesActividad::Opciones o;
        o.tipo = r.tipo;
        o.copias = r.copias;
        o.desde = DayNumber::fromDate(kFirst);
        // hasta is inclusive: a one-day run gives hasta equal to desde, a year gives desde plus
        // 364.
        o.hasta = o.desde + r.days - 1;
        // Captures textos by reference; it lives until main returns, past every use of o.
        o.texto = [&textos](const QString &k) { return textos.text(k); };
        InformesActividad::Resultado res;
        QString error;
        if (!InformesActividad::construir(o, Paths::reportsFolder(), &res, &error))
            qFatal("%s", qPrintable(error));
        // The data side is construir alone, before the pipeline opens the file it wrote.
        const double dataSide = total.nsecsElapsed() / 1e9;

        QElapsedTimer step;
        step.start();
        auto pipeline = std::make_shared<TextPipeline>();
        pipeline->declare(InformesActividad::campos(r.tipo, r.copias));
        // The pipeline reads res.fichero with the fields declared for this kind and copies
        // variant.
        if (!pipeline->open(res.fichero, &error))
            qFatal("%s", qPrintable(error));
        auto report = std::make_unique<Report>();
        const QDate to = kFirst.addDays(r.days - 1);
        if (!Listados::preparar(*report, r.tipo, r.copias, pipeline, kFirst, to, &error))
            qFatal("%s", qPrintable(error));
        const double opened = step.nsecsElapsed() / 1e9;
        // restart gives laidOut as layout alone, separate from opening and preparing.
        step.restart();
        report->layout();
        const double laidOut = step.nsecsElapsed() / 1e9;
        ReportViewer viewer;
        viewer.resize(800, 900);
        viewer.show();
        viewer.setReport(report.get());
        QElapsedTimer guard;
        guard.start();
        // Events are pumped until a page is painted, at most 10 s; on timeout the first page time
        // includes the wait and the painted count shows 0.
        while (viewer.pagesPainted() == 0 && guard.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Measured from the same start as the data side, so it spans construction, opening, layout
        // and the first paint.
        const double firstPage = total.nsecsElapsed() / 1e9;

        std::printf("%-26s data side %.3f s (read+decipher+select+sum %.3f, merge %.3f, sort %.3f, write %.3f); "
                    "log lines %lld, data lines %lld, threads %d; pipeline and template %.3f s, layout %.3f s; "
                    "first page after %.3f s (%d pages, %d painted); "
                    "peak memory %.0f MB\n",
                    r.name, dataSide, res.segundos_lectura, res.segundos_fusion, res.segundos_orden,
                    res.segundos_escritura, static_cast<long long>(res.lineas_leidas),
                    static_cast<long long>(res.lineas_datos), res.hilos, opened, laidOut, firstPage, report->pageCount(),
                    viewer.pagesPainted(), peakMb());
        if (r.days == kDays)
            std::printf("%-26s first page %.3f s, the baseline %.3f s: %+.3f s over it\n", r.name, firstPage, baseline,
                        firstPage - baseline);
        std::fflush(stdout);
        // The year's listing to PDF now: the next report rewrites the data file its pipeline maps,
        // as the reports dialog does only once it has let the old report go.
        if (r.tipo == 2 && r.days == kDays && !qEnvironmentVariableIsSet("MV_BENCH_INFORMES_NO_PDF")) {
            // The viewer drops the report before export, so no paint runs against it during the
            // PDF write.
            viewer.setReport(nullptr);
            // The temporary folder and the PDF in it are removed when this block ends, so the size
            // is read before then.
            QTemporaryDir dir;
            QElapsedTimer t;
            t.start();
            QString error;
            if (!report->exportPdf(dir.filePath(QStringLiteral("year.pdf")), &error))
                qFatal("%s", qPrintable(error));
            std::printf("kind 2, the year, to PDF: %.1f s, %d pages, %.0f MB file\n", t.elapsed() / 1000.0,
                        report->pageCount(), QFileInfo(dir.filePath(QStringLiteral("year.pdf"))).size() / 1e6);
            std::fflush(stdout);
        }
    }
    loadAverage("at the end");
    return 0;
}
