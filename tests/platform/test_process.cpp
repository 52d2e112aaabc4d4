/*
 * Checks three process services: NamedLibrary loading a library by file name from the program
 * folder only, SingleInstance letting one holder per name run at a time, and Clock forwarding to a
 * clock that a test can replace.
 */
#include "Clock.h"
#include "NamedLibrary.h"
#include "ProgramFolderFixture.h"
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <gtest/gtest.h>

TEST(NamedLibrary, LoadsFromTheProgramFolderOnly)
{
    ProgramFolderFixture folder;
    {
        // Before the copy, the plugin exists only where it was built, so a search that looked
        // beyond the program folder would succeed here.
        NamedLibrary missing(QStringLiteral("libtestplugin.so"));
        EXPECT_FALSE(missing.isLoaded());
        EXPECT_EQ(missing.resolve("mv_test_answer"), nullptr);
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral(MV_TEST_PLUGIN), folder.path() + QStringLiteral("/libtestplugin.so")));
    NamedLibrary lib(QStringLiteral("LIBTESTPLUGIN.SO"));   // found whatever the letter case
    ASSERT_TRUE(lib.isLoaded()) << lib.errorString().toStdString();
    auto answer = reinterpret_cast<int (*)()>(lib.resolve("mv_test_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(lib.resolve("no_such_function"), nullptr);
}

TEST(SingleInstance, OneHolderAtATime)
{
    ProgramFolderFixture folder;
    // Held through a unique_ptr so the test can destroy it midway; the second acquire then
    // succeeds, showing that destruction releases the claim.
    auto first = std::make_unique<SingleInstance>(QStringLiteral("Menhirvista"));
    ASSERT_TRUE(first->acquire());
    SingleInstance second(QStringLiteral("Menhirvista"));
    EXPECT_FALSE(second.acquire());
    // The refused one knows where the holder runs.
    EXPECT_EQ(second.holder().pid, QCoreApplication::applicationPid());
    EXPECT_EQ(second.holder().host, QSysInfo::machineHostName());
    EXPECT_EQ(second.holder().display, qEnvironmentVariable("DISPLAY"));
    // A different name is claimed independently.
    SingleInstance other(QStringLiteral("Otro"));
    EXPECT_TRUE(other.acquire());
    first.reset();
    EXPECT_TRUE(second.acquire());
}

TEST(Clock, ManualClockReplacesTheSystemClock)
{
    // Starting 30 seconds before midnight, advancing 45000 ms crosses into the next day, so today
    // must follow the manual time.
    ManualClock manual(QDateTime(QDate(2026, 12, 12), QTime(23, 59, 30)));
    Clock::set(&manual);
    const qint64 start = Clock::current().monotonicMs();
    manual.advance(45000);
    EXPECT_EQ(Clock::current().monotonicMs() - start, 45000);
    EXPECT_EQ(Clock::current().today(), QDate(2026, 12, 13));
    // Restores a different clock before manual is destroyed, so Clock::current no longer returns
    // it.
    Clock::set(nullptr);
    EXPECT_NE(&Clock::current(), &manual);
}
