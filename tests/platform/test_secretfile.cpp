#include "SecretFile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

// Group and other bits go; the owner's stay as they were.
TEST(SecretFile, TakesTheGroupAndOthersAway)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("iorlp.dll"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QSignalSpy avisos(&SecretFile::instance(), &SecretFile::notProtected);
    const struct {
        mode_t before;
        mode_t after;
    } cases[] = {
        {0644, 0600}, {0666, 0600}, {0640, 0600}, {0604, 0600},
        {0755, 0700}, {0400, 0400}, {0600, 0600}, {0444, 0400},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.before), 0);
        EXPECT_TRUE(SecretFile::restrict(path)) << std::oct << c.before;
        EXPECT_EQ(modeOf(path), c.after) << std::oct << c.before;
    }
    EXPECT_TRUE(SecretFile::restrict(dir.filePath(QStringLiteral("missing.ini"))));
    EXPECT_EQ(avisos.count(), 0);
}

// A file whose mode cannot be changed (a process's own status file: no chmod, even for root)
// is told once, with its path and the reason, however often it is opened.
TEST(SecretFile, AFileThatCannotBeClosedIsToldOnce)
{
    const QString path = QStringLiteral("/proc/self/status");
    ASSERT_NE(modeOf(path) & 077, mode_t(0));
    QSignalSpy avisos(&SecretFile::instance(), &SecretFile::notProtected);
    EXPECT_FALSE(SecretFile::restrict(path));
    EXPECT_FALSE(SecretFile::restrict(path));
    ASSERT_EQ(avisos.count(), 1);
    EXPECT_EQ(avisos.first().at(0).toString(), path);
    EXPECT_FALSE(avisos.first().at(1).toString().isEmpty());
}
