// A station agent on the command line, for trying a console by hand:
//   fake-agent --station 5 --port 2230 [--send PAYLOAD]... [--listen SECONDS]
// Each --send is one message "127.0.0.N TAB 127.0.0.N TAB payload" (\t in the argument is a TAB).
// Every text received is printed on its own line, TABs shown as \t.
#include "FakeAgent.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("station"), QStringLiteral("Station number N (address 127.0.0.N)."), QStringLiteral("n")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Console port."), QStringLiteral("port"), QStringLiteral("2230")});
    parser.addOption({QStringLiteral("send"), QStringLiteral("A payload to send."), QStringLiteral("payload")});
    parser.addOption({QStringLiteral("listen"), QStringLiteral("Seconds to keep listening."), QStringLiteral("s"), QStringLiteral("5")});
    parser.process(app);

    const int station = parser.value(QStringLiteral("station")).toInt();
    if (station < 1 || station > 254) {
        std::fprintf(stderr, "fake-agent: --station must be 1..254\n");
        return 2;
    }
    FakeAgent agent(FakeAgent::address(station));
    QObject::connect(&agent, &FakeAgent::textReceived, [](const QByteArray &text) {
        QByteArray shown = text;
        shown.replace('\t', "\\t");
        std::printf("%s\n", shown.constData());
        std::fflush(stdout);
    });
    if (!agent.connectTo(quint16(parser.value(QStringLiteral("port")).toUInt()))) {
        std::fprintf(stderr, "fake-agent: cannot connect\n");
        return 1;
    }
    for (QString payload : parser.values(QStringLiteral("send"))) {
        payload.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
        agent.sendPayload(payload.toLatin1());
    }
    QTimer::singleShot(parser.value(QStringLiteral("listen")).toInt() * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
