/*
 * Checks stationFromWords, which accepts command-line words as a station address and number, and
 * stationViewerPort, which takes the viewer port from MENHIRVISTA_VNC_PORT and otherwise uses
 * 5900.
 */
#include "StationTarget.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QtGlobal>

namespace {

// One table row: the words given and whether a station must come back.
struct WordsCase {
    const char *name;
    QStringList words;
    bool accepted;
};

TEST(StationTarget, OnlyTwoWordsWithAFirstOneNameAStation)
{
    // Only exactly two words with a non-empty first are accepted; a third word rejects the list
    // even when it looks like a toolkit option.
    const WordsCase cases[] = {
        {"none", {}, false},
        {"one", {QStringLiteral("10.0.0.12")}, false},
        {"three", {QStringLiteral("10.0.0.12"), QStringLiteral("12"), QStringLiteral("x")}, false},
        {"empty first", {QString(), QStringLiteral("12")}, false},
        {"toolkit option counts",
         {QStringLiteral("10.0.0.12"), QStringLiteral("12"), QStringLiteral("-reverse")}, false},
        {"address and number", {QStringLiteral("10.0.0.12"), QStringLiteral("12")}, true},
        {"host name", {QStringLiteral("puesto-07"), QStringLiteral("007")}, true},
    };
    for (const WordsCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto station = stationFromWords(c.words);
        ASSERT_EQ(station.has_value(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(station->address, c.words.at(0));
            // The number stays text, so "007" keeps its zeros.
            EXPECT_EQ(station->number, c.words.at(1));   // spelled as given
        }
    }
}

TEST(StationTarget, ViewerPortIs5900UnlessATestSetsAnother)
{
    // The previous value is saved and restored at the end, so other tests see the environment
    // unchanged; a value that does not parse falls back to 5900.
    const QByteArray old = qgetenv("MENHIRVISTA_VNC_PORT");
    qunsetenv("MENHIRVISTA_VNC_PORT");
    EXPECT_EQ(stationViewerPort(), 5900);
    qputenv("MENHIRVISTA_VNC_PORT", "47001");
    EXPECT_EQ(stationViewerPort(), 47001);
    qputenv("MENHIRVISTA_VNC_PORT", "not a port");
    EXPECT_EQ(stationViewerPort(), 5900);
    if (old.isNull())
        qunsetenv("MENHIRVISTA_VNC_PORT");
    else
        qputenv("MENHIRVISTA_VNC_PORT", old);
}

} // namespace
