#include "QtPrinters.h"
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Readable failure messages.
namespace {

QString str(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

class IniFileTest : public ::testing::Test
{
protected:
    QString file(const char *name) const { return m_dir.path() + QLatin1Char('/') + str(name); }

    static void put(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray get(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static mode_t modeOf(const QString &path)
    {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    }

    QTemporaryDir m_dir;
};

const char kSample[] = "; comment=not a key\n"
                       "Orphan=before any section\n"
                       "[General]\n"
                       "  Name  =  Menhir  \n"
                       "Quoted=\"  spaced  \"\n"
                       "Single='x'\n"
                       "Mismatched=\"abc'\n"
                       "Empty=\n"
                       "Dup=first\n"
                       "dup=second\n"
                       "# Hidden=1\n"
                       "[general]\n"
                       "Late=in a second section of the same name\n"
                       "[Números]\n"
                       "Count=12\n"
                       "Hex1=$1F\n"
                       "Hex2=0x1f\n"
                       "Neg=-7\n"
                       "NegHex=-$10\n"
                       "Bad=12abc\n"
                       "Big=99999999999\n"
                       "AllBits=$FFFFFFFF\n"
                       "Spaced= 42 \n"
                       "On=1\n"
                       "Off=0\n"
                       "Two=2\n"
                       "Yes=yes\n"
                       "[Empty]\n";

// The same reads from a file with LF and with CR LF line ends.
class IniReadTest : public IniFileTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        QByteArray bytes(kSample);
        if (GetParam())
            bytes.replace("\n", "\r\n");
        put(file("Config.ini"), bytes);
    }
    IniFile ini() const { return IniFile(file("Config.ini")); }
};

TEST_P(IniReadTest, Strings)
{
    const struct
    {
        const char *section, *key, *def, *expected;
    } cases[] = {
        {"general", "NAME", "d", "Menhir"},
        {"GENERAL", "quoted", "d", "  spaced  "},
        {"General", "Single", "d", "x"},
        {"General", "Mismatched", "d", "\"abc'"},
        {"General", "Empty", "d", ""},
        {"General", "DUP", "d", "first"},
        {"General", "Hidden", "d", "d"},
        {"General", "Late", "d", "d"},       // only the first section of a name counts
        {"General", "Orphan", "d", "d"},
        {"NÚMEROS", "count", "d", "12"},
        {"Missing", "Name", "d", "d"},
        {"General", "Missing", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini().readString(str(c.section), str(c.key), str(c.def)), str(c.expected))
            << c.section << "/" << c.key;
}

TEST_P(IniReadTest, Integers)
{
    const struct
    {
        const char *key;
        int expected;   // default 5
    } cases[] = {
        {"Count", 12},   {"Hex1", 31},    {"Hex2", 31},   {"Neg", -7},     {"NegHex", -16},
        {"Bad", 5},      {"Big", 5},      {"AllBits", -1}, {"Spaced", 42}, {"Yes", 5},
        {"Missing", 5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini().readInteger(str("Números"), str(c.key), 5), c.expected) << c.key;
    EXPECT_EQ(ini().readInteger(str("General"), str("Empty"), 5), 5);
}

TEST_P(IniReadTest, Booleans)
{
    const struct
    {
        const char *key;
        bool def, expected;
    } cases[] = {
        {"On", false, true},  {"Off", true, false},  {"Two", false, true},
        {"Yes", true, true},  {"Yes", false, false}, {"Missing", true, true},
        {"Missing", false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini().readBool(str("Números"), str(c.key), c.def), c.expected) << c.key;
}

TEST_P(IniReadTest, SectionsAndKeys)
{
    EXPECT_EQ(ini().sectionNames(), (QStringList{str("General"), str("Números"), str("Empty")}));
    EXPECT_EQ(ini().keyNames(str("GENERAL")),
              (QStringList{str("Name"), str("Quoted"), str("Single"), str("Mismatched"),
                           str("Empty"), str("Dup")}));
    EXPECT_TRUE(ini().sectionExists(str("general")));
    EXPECT_FALSE(ini().sectionExists(str("Empty")));   // a header with no keys reads as nothing
    EXPECT_FALSE(ini().sectionExists(str("Missing")));
    EXPECT_TRUE(ini().valueExists(str("General"), str("empty")));
    EXPECT_FALSE(ini().valueExists(str("General"), str("Hidden")));
}

INSTANTIATE_TEST_SUITE_P(LineEnds, IniReadTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "CrLf" : "Lf"; });

TEST_F(IniFileTest, MissingFileGivesDefaults)
{
    const IniFile ini(file("none.ini"));
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.readString(str("A"), str("B"), str("d")), str("d"));
    EXPECT_EQ(ini.readInteger(str("A"), str("B"), 7), 7);
    EXPECT_TRUE(ini.readBool(str("A"), str("B"), true));
    EXPECT_TRUE(ini.sectionNames().isEmpty());
}

TEST_F(IniFileTest, WritesKeepCommentsOrderAndOtherSections)
{
    put(file("Config.ini"), "; settings of the console\r\n"
                            "[Empresa]\r\n"
                            "ID=Orvel.mdb\r\n"
                            "; the font\r\n"
                            "[Color]\r\n"
                            "Font=Tahoma\r\n"
                            "\r\n"
                            "[Other]\r\n"
                            "  A = 1\r\n"
                            "Gone=x\r\n"
                            "[Erased]\r\n"
                            "K=v\r\n");
    IniFile ini(file("Config.ini"));
    EXPECT_TRUE(ini.writeInteger(str("color"), str("Size"), 8));
    EXPECT_TRUE(ini.writeString(str("EMPRESA"), str("id"), str("Español.mdb")));
    EXPECT_TRUE(ini.writeBool(str("Other"), str("b"), true));
    EXPECT_TRUE(ini.writeBool(str("Other"), str("a"), false));
    EXPECT_TRUE(ini.deleteKey(str("other"), str("GONE")));
    EXPECT_TRUE(ini.eraseSection(str("erased")));
    EXPECT_TRUE(ini.writeString(str("New"), str("N"), str("3")));
    EXPECT_TRUE(ini.lastError().isEmpty());

    EXPECT_EQ(get(file("Config.ini")), QByteArray("; settings of the console\n"
                                                  "[Empresa]\n"
                                                  "ID=Español.mdb\n"
                                                  "; the font\n"
                                                  "[Color]\n"
                                                  "Font=Tahoma\n"
                                                  "Size=8\n"
                                                  "\n"
                                                  "[Other]\n"
                                                  "A=0\n"
                                                  "b=1\n"
                                                  "\n"
                                                  "[New]\n"
                                                  "N=3\n"));
    EXPECT_EQ(ini.readString(str("Empresa"), str("ID")), str("Español.mdb"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{str("Config.ini")});
}

TEST_F(IniFileTest, ChangesByAnotherProgramInBetweenAreKept)
{
    IniFile first(file("Config.ini"));
    IniFile second(file("Config.ini"));
    ASSERT_TRUE(first.writeString(str("Empresa"), str("ID"), str("Orvel.mdb")));
    ASSERT_TRUE(second.writeString(str("OCULARO"), str("12"), str("secret")));
    QByteArray bytes = get(file("Config.ini"));
    put(file("Config.ini"), bytes + "[Hand]\nEdited=yes\n");
    ASSERT_TRUE(first.writeInteger(str("SiLang"), str("Language"), 2));

    const IniFile third(file("Config.ini"));
    EXPECT_EQ(third.readString(str("Empresa"), str("ID")), str("Orvel.mdb"));
    EXPECT_EQ(third.readString(str("OCULARO"), str("12")), str("secret"));
    EXPECT_EQ(third.readString(str("Hand"), str("Edited")), str("yes"));
    EXPECT_EQ(third.readInteger(str("SiLang"), str("Language")), 2);
    EXPECT_EQ(first.readString(str("OCULARO"), str("12")), str("secret"));
}

TEST_F(IniFileTest, NewFilesAreOwnerOnlyAndExistingOnesKeepTheirMode)
{
    IniFile created(file("setup.ini"));
    ASSERT_TRUE(created.writeString(str("SMTP"), str("pass"), str("x")));
    EXPECT_EQ(modeOf(created.path()), mode_t(0600));

    put(file("printer.ini"), "[ASCIICodes]\nEdit1=27\n");
    ::chmod(QFile::encodeName(file("printer.ini")).constData(), 0644);
    IniFile existing(file("printer.ini"));
    ASSERT_TRUE(existing.writeInteger(str("ASCIICodes"), str("Edit2"), 105));
    EXPECT_EQ(modeOf(existing.path()), mode_t(0644));
}

// A file of secrets left readable by others is closed to them when opened, and a rewrite,
// even when another program widened the mode in between, leaves it owner-only.
TEST_F(IniFileTest, OwnerOnlyFilesAreClosedToOthersWhenOpenedAndRewritten)
{
    const QString path = file("Config.ini");
    put(path, "[OCULARO]\n12=secret\n");
    for (const mode_t before : {mode_t(0644), mode_t(0666), mode_t(0640), mode_t(0604)}) {
        ::chmod(QFile::encodeName(path).constData(), before);
        IniFile config(path, IniFile::Access::OwnerOnly);
        EXPECT_EQ(modeOf(path), mode_t(0600)) << std::oct << before;
        ::chmod(QFile::encodeName(path).constData(), before);
        ASSERT_TRUE(config.writeString(str("OCULARO"), str("13"), str("otro")));
        EXPECT_EQ(modeOf(path), mode_t(0600)) << std::oct << before;
        EXPECT_EQ(config.readString(str("OCULARO"), str("12")), str("secret"));
    }
}

TEST_F(IniFileTest, FailedWritesReportAnErrorAndChangeNothing)
{
    put(file("plain"), "not a folder");
    QDir(m_dir.path()).mkdir(str("locked"));
    ::chmod(QFile::encodeName(file("locked")).constData(), 0500);
    put(file("Config.ini"), "[A]\nK=v\n");

    struct Case
    {
        const char *name;
        QString path;
        const char *value;
    };
    std::vector<Case> cases = {
        {"parent is a file", file("plain/Config.ini"), "v"},
        {"missing folder", file("missing/Config.ini"), "v"},
        {"line break in value", file("Config.ini"), "1\n[B]\nInjected=1"},
    };
    // Root writes into a read-only folder anyway.
    if (::access(QFile::encodeName(file("locked")).constData(), W_OK) != 0)
        cases.push_back({"unwritable folder", file("locked/Config.ini"), "v"});

    for (const Case &c : cases) {
        IniFile ini(c.path);
        EXPECT_FALSE(ini.writeString(str("A"), str("K"), str(c.value))) << c.name;
        EXPECT_FALSE(ini.lastError().isEmpty()) << c.name;
    }
    EXPECT_EQ(get(file("Config.ini")), QByteArray("[A]\nK=v\n"));
    EXPECT_TRUE(QDir(file("locked")).isEmpty());
    ::chmod(QFile::encodeName(file("locked")).constData(), 0700);
}

} // namespace
