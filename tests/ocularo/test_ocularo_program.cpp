// The Ocularo program as the console starts it: its command words decide whether it connects.
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

class OcularoProgramTest : public QObject
{
    Q_OBJECT

private:
    // Starts Ocularo with words and a listener standing in for the station's viewer server.
    void start(QProcess &program, QTcpServer &station, const QStringList &words)
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(station.listen(QHostAddress::LocalHost, 0));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MENHIRVISTA_DIR"), m_folder.path());
        env.insert(QStringLiteral("MENHIRVISTA_VNC_PORT"), QString::number(station.serverPort()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(OCULARO_EXE), words);
        QVERIFY(program.waitForStarted());
    }

    QTemporaryDir m_folder;

private slots:
    void wrongWordsEndAtOnceWithoutConnecting_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::newRow("no words") << QStringList();
        QTest::newRow("one word") << QStringList{QStringLiteral("127.0.0.1")};
        QTest::newRow("three words")
            << QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("12"), QStringLiteral("13")};
        QTest::newRow("empty first word") << QStringList{QString(), QStringLiteral("12")};
        // A toolkit option is one of the program's words like any other.
        QTest::newRow("toolkit option")
            << QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("12"), QStringLiteral("-reverse")};
    }

    void wrongWordsEndAtOnceWithoutConnecting()
    {
        QFETCH(QStringList, words);
        QProcess program;
        QTcpServer station;
        start(program, station, words);
        QVERIFY2(program.waitForFinished(30000), "Ocularo did not end");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // A connection made before the end would be waiting in the listener's queue.
        QVERIFY(!station.waitForNewConnection(0));
        QVERIFY(!station.hasPendingConnections());
    }

    // The same harness sees the connection of a right command line.
    void addressAndNumberConnect()
    {
        QProcess program;
        QTcpServer station;
        start(program, station, {QStringLiteral("127.0.0.1"), QStringLiteral("12")});
        const bool connected = station.waitForNewConnection(30000);
        program.kill();
        program.waitForFinished();
        QVERIFY(connected);
    }
};

QTEST_GUILESS_MAIN(OcularoProgramTest)
#include "test_ocularo_program.moc"
