// Loading large templates: a detail band of N labels, for N of 10,000, 40,000 and 100,000 (or
// those given), read from a file as the console reads a template. For each it prints the load's
// seconds and the microseconds per component: a load that grows with its size keeps the latter
// flat.
#include "ReportTemplate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << std::atoi(argv[i]);
    if (sizes.isEmpty())
        sizes = {10000, 40000, 100000};
    QTemporaryDir dir;
    for (int n : sizes) {
        QByteArray json = "{\"format\":\"menhirvista-report\",\"version\":1,\"bands\":{\"detail\":{\"height\":6,"
                          "\"components\":[";
        for (int i = 0; i < n; ++i)
            json += (i ? ",{" : "{") + QByteArray("\"kind\":\"label\",\"name\":\"Etiqueta") + QByteArray::number(i) +
                    "\",\"rect\":[" + QByteArray::number(i % 190) + ",0,10,5],\"text\":\"x\"}";
        json += "]}}}";
        const QString path = dir.filePath(QStringLiteral("grande.rtm"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size())
            qFatal("cannot write %s", qPrintable(path));
        f.close();
        QElapsedTimer t;
        t.start();
        ReportTemplate tpl;
        QString error;
        if (!tpl.load(path, &error))
            qFatal("%s", qPrintable(error));
        const double s = t.nsecsElapsed() / 1e9;
        std::printf("%7d components (%.1f MB): loaded in %.3f s, %.2f us per component\n", n, json.size() / 1e6, s,
                    s * 1e6 / n);
        std::fflush(stdout);
    }
    return 0;
}
