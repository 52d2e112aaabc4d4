/*
 * Tests IniFile, which reads and writes INI files by section and key and matches names without
 * regard to case. Reads are checked against one sample file with both kinds of line end. Writes
 * are checked byte for byte: comments, order and changes made by other programs between writes
 * must survive, file modes must be set or kept, a failed write must leave the file untouched, and
 * a Windows-1252 file must stay in that code page. Batched updates reach the file in one commit. A
 * parsed copy shared by the whole process is parsed again only when the file changes, which
 * parseCount shows.
 */
#include "QtPrinters.h"
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Readable failure messages.
namespace {

// Turns UTF-8 literals, such as the accented section name, into QString.
QString str(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Each test gets a fresh temporary folder in m_dir, which is removed with the fixture; file()
// builds paths inside it.
class IniFileTest : public ::testing::Test
{
protected:
    QString file(const char *name) const { return m_dir.path() + QLatin1Char('/') + str(name); }

    // Writes raw bytes without going through IniFile, so a test can set up exact content or act as
    // another program changing the file.
    static void put(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray get(const QString &path)
    {
        QFile f(path);
        // A missing or unreadable file reads as an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Keeps only the permission bits, so the result compares directly with 0600 or 0644. If stat
    // fails, the zero-initialized struct gives 0.
    static mode_t modeOf(const QString &path)
    {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    }

    QTemporaryDir m_dir;
};

// One file holding each parsing case: a key before any section, padded names and values, quotes,
// an empty value, two keys that differ only in case, comment lines starting with ; or #, a
// repeated section name, number formats and a header with no keys.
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
    // When the parameter is true, every LF becomes CR LF, so each read test also runs on Windows
    // line ends.
    void SetUp() override
    {
        QByteArray bytes(kSample);
        if (GetParam())
            bytes.replace("\n", "\r\n");
        put(file("Config.ini"), bytes);
    }
    // Builds a new IniFile on each call, so every read goes through a freshly constructed object.
    IniFile ini() const { return IniFile(file("Config.ini")); }
};

TEST_P(IniReadTest, Strings)
{
    const struct
    {
        // Spaces around names and values are trimmed. Matching quotes are stripped but the spaces
        // inside them stay, and mismatched quotes stay as they are. Of two keys that differ only
        // in case, the first wins. A key before any section cannot be reached.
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
    // Decimal, $ hex, 0x hex and negative hex all parse. Trailing text, or a value beyond int,
    // gives the default. $FFFFFFFF gives -1, so hex values are taken as 32 bits rather than
    // range-checked as signed.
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
    // An empty value also falls back to the default.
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
    // Section names come in file order, once each, spelled as in their first header. Empty is
    // listed although sectionExists rejects it. Key names follow the same rule: Dup keeps its
    // first spelling, and Late from the second General header is absent.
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

// Names the two instances Lf and CrLf, so a failure shows which line ends were in use.
INSTANTIATE_TEST_SUITE_P(LineEnds, IniReadTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "CrLf" : "Lf"; });

// A missing file is not an error for reads: each reader returns the default it is given.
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
    // Sections and keys are named in a different case from the file, so each write must find the
    // existing entry rather than add a new one.
    EXPECT_TRUE(ini.writeInteger(str("color"), str("Size"), 8));
    EXPECT_TRUE(ini.writeString(str("EMPRESA"), str("id"), str("Español.mdb")));
    EXPECT_TRUE(ini.writeBool(str("Other"), str("b"), true));
    EXPECT_TRUE(ini.writeBool(str("Other"), str("a"), false));
    EXPECT_TRUE(ini.deleteKey(str("other"), str("GONE")));
    EXPECT_TRUE(ini.eraseSection(str("erased")));
    EXPECT_TRUE(ini.writeString(str("New"), str("N"), str("3")));
    EXPECT_TRUE(ini.lastError().isEmpty());

    // Existing keys keep their spelling from the file, and padding around A is dropped. A new key
    // goes after the last key of its section, before the blank line, and takes the spelling it was
    // given. A new section is appended after a blank line. Unlike the Windows-1252 test below,
    // this rewrite ends lines with LF and writes the new value as UTF-8.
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
    // No temporary or backup file is left beside the written file.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{str("Config.ini")});
}

TEST_F(IniFileTest, ChangesByAnotherProgramInBetweenAreKept)
{
    // Two objects on one file, plus a hand edit between their writes. Each write works on the file
    // as it is on disk and changes only its own key, so nothing the others wrote is lost, and
    // first also reads the key second wrote.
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
    // A file created by a write gets mode 0600, although no owner-only access was asked for. A
    // rewrite of an existing file keeps that file's mode, here 0644.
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
    // Each mode opens some read or write bit to group or others. Opening with Access::OwnerOnly,
    // and each later rewrite, must bring the mode back to 0600 without losing the existing key.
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
    // Sets up failing targets: a parent that is a plain file, and a folder the owner can read but
    // not write.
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
    // A line break in the value would add a new section and key to the file, so the write is
    // refused even though the path is writable.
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
    // None of the failures changed the existing file, and the locked folder holds no leftover
    // file.
    EXPECT_EQ(get(file("Config.ini")), QByteArray("[A]\nK=v\n"));
    EXPECT_TRUE(QDir(file("locked")).isEmpty());
    ::chmod(QFile::encodeName(file("locked")).constData(), 0700);
}

// A Config.ini written by the Windows console: Windows-1252, CR LF, no line end after the last
// line. Its values read as the console wrote them, and a write changes only the bytes of what
// it writes.
TEST_F(IniFileTest, Windows1252FilesRoundTripByteForByte)
{
    // The file is not valid UTF-8 and has no line end after its last line. Reads and writes must
    // keep its code page, its CR LF line ends and that last line as they are.
    const QByteArray original = "; Men\xFA de la sala\r\n"
                                "[Empresa]\r\n"
                                "ID=A\xF1o2008.mdb\r\n"
                                "[Color]\r\n"
                                "Font=Tahoma\r\n"
                                "\r\n"
                                "[OCULARO]\r\n"
                                "12=contrase\xF1\x61\x80\x81";
    const QString path = file("Config.ini");
    put(path, original);
    IniFile ini(path);
    EXPECT_EQ(ini.readString(str("Empresa"), str("ID")), str("Año2008.mdb"));
    EXPECT_EQ(ini.readString(str("OCULARO"), str("12")), str("contraseña€\u0081"));

    ASSERT_TRUE(ini.writeString(str("Empresa"), str("ID"), str("Año2008.mdb")));   // unchanged
    // Writing the value a key already holds leaves the file byte for byte as it was.
    EXPECT_EQ(get(path), original);
    ASSERT_TRUE(ini.writeString(str("Color"), str("Size"), str("9")));
    ASSERT_TRUE(ini.writeString(str("Empresa"), str("ID"), str("Ñandú.mdb")));
    ASSERT_TRUE(ini.writeInteger(str("SiLang"), str("Language"), 2));
    // Each change touches only its own bytes. A new key goes after the last key of its section,
    // with CR LF. A new section goes after one CR LF that ends the unterminated last line and a
    // second CR LF that leaves a blank line.
    QByteArray expected = original;
    expected.replace("ID=A\xF1o2008.mdb", "ID=\xD1" "and\xFA.mdb");
    expected.replace("Font=Tahoma\r\n", "Font=Tahoma\r\nSize=9\r\n");
    expected += "\r\n\r\n[SiLang]\r\nLanguage=2\r\n";
    EXPECT_EQ(get(path), expected);
    ASSERT_TRUE(ini.deleteKey(str("Color"), str("Size")));
    ASSERT_TRUE(ini.eraseSection(str("SiLang")));
    ASSERT_TRUE(ini.writeString(str("Empresa"), str("ID"), str("Año2008.mdb")));
    // Undoing every change restores the original bytes, except the two line ends that were added
    // before the erased section; those stay.
    EXPECT_EQ(get(path), original + "\r\n\r\n");

    // A value the code page cannot hold is not lost: the whole file becomes UTF-8.
    ASSERT_TRUE(ini.writeString(str("OCULARO"), str("13"), str("жук")));
    // No character decodes to U+FFFD, so the whole file is now valid UTF-8, and the older values
    // still read back as they were.
    EXPECT_EQ(QString::fromUtf8(get(path)).count(QChar(0xFFFD)), 0);
    EXPECT_EQ(IniFile(path).readString(str("OCULARO"), str("13")), str("жук"));
    EXPECT_EQ(IniFile(path).readString(str("Empresa"), str("ID")), str("Año2008.mdb"));
    EXPECT_EQ(IniFile(path).readString(str("OCULARO"), str("12")), str("contraseña€\u0081"));
}

// The writes of one update reach the file together, once, over the file as it is on disk then;
// until the commit the file is as it was and only this object sees them.
TEST_F(IniFileTest, AnUpdateIsWrittenOnceWhole)
{
    const QString path = file("printer.ini");
    put(path, "[ASCIICodes]\nEdit1=27\n");
    IniFile ini(path);
    // Between beginUpdate and the commit, writes go only into this object's copy. The file stays
    // as it was, this object reads its own writes, and a fresh IniFile still reads what is on
    // disk.
    ini.beginUpdate();
    for (int i = 1; i <= 25; ++i)
        ASSERT_TRUE(ini.writeInteger(str("ASCIICodes"), str("Edit%1").arg(i), 100 + i));
    EXPECT_FALSE(ini.writeString(str("A]"), str("K"), str("v")));   // still checked at once
    EXPECT_EQ(get(path), QByteArray("[ASCIICodes]\nEdit1=27\n"));
    EXPECT_EQ(ini.readInteger(str("ASCIICodes"), str("Edit25")), 125);
    EXPECT_EQ(IniFile(path).readInteger(str("ASCIICodes"), str("Edit1")), 27);
    // Another program writes meanwhile: its key is kept.
    put(path, "[ASCIICodes]\nEdit1=27\n[OCULARO]\n3=x\n");
    // The commit applies the pending writes over the file as it is at that moment, so the other
    // program's OCULARO key survives. Edit1 becomes 101 and Edit2 to Edit25 are added, 25 keys in
    // all.
    ASSERT_TRUE(ini.commitUpdate());
    const IniFile after(path);
    EXPECT_EQ(after.keyNames(str("ASCIICodes")).size(), 25);
    EXPECT_EQ(after.readInteger(str("ASCIICodes"), str("Edit1")), 101);
    EXPECT_EQ(after.readString(str("OCULARO"), str("3")), str("x"));

    const QByteArray written = get(path);
    ini.beginUpdate();
    ASSERT_TRUE(ini.writeInteger(str("ASCIICodes"), str("Edit1"), 1));
    // cancelUpdate drops the pending write without touching the file, and this object again reads
    // the last committed value.
    ini.cancelUpdate();
    EXPECT_EQ(get(path), written);
    EXPECT_EQ(ini.readInteger(str("ASCIICodes"), str("Edit1")), 101);

    // In two steps: the new file is whole beside the old one until it is renamed over it, and
    // a cancel removes it.
    const auto files = [&] { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(); };
    // prepareUpdate writes the new file beside the old one, making two files in the folder while
    // the old bytes are still in place. finishUpdate renames the new file over the old one;
    // cancelUpdate removes it. Either way one file is left. After a cancel, Edit2 reads 102, the
    // value from the first commit.
    for (const bool finish : {false, true}) {
        ini.beginUpdate();
        ASSERT_TRUE(ini.writeInteger(str("ASCIICodes"), str("Edit2"), 2));
        ASSERT_TRUE(ini.prepareUpdate());
        EXPECT_EQ(get(path), written);
        EXPECT_EQ(files(), 2);
        if (finish)
            ASSERT_TRUE(ini.finishUpdate());
        else
            ini.cancelUpdate();
        EXPECT_EQ(files(), 1);
        EXPECT_EQ(IniFile(path).readInteger(str("ASCIICodes"), str("Edit2")), finish ? 2 : 102);
    }
}

// Reads come from one copy of the file for the whole process, read once while the file stays
// as it was, and read again as soon as another program changes it: in place with the same
// size, or by a new file renamed over it.
TEST_F(IniFileTest, OneCopyIsKeptAndReadAgainWhenTheFileChanges)
{
    const QString path = file("Config.ini");
    put(path, "[SiLang]\nLanguage=1\n[Color]\nFont=Tahoma\nSize=8\n");
    // Sets both times of the file back to one fixed instant, so a change must be noticed even when
    // the modification time does not differ.
    const auto age = [&] {
        const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0), 0);
    };
    age();
    // parseCount counts parses across the process, so 200 fresh objects on an unchanged file must
    // add exactly one parse.
    const quint64 before = IniFile::parseCount();
    for (int i = 0; i < 200; ++i) {
        const IniFile ini(path);
        EXPECT_EQ(ini.readInteger(str("SiLang"), str("Language")), 1);
        EXPECT_EQ(ini.readString(str("color"), str("FONT")), str("Tahoma"));
    }
    EXPECT_EQ(IniFile::parseCount() - before, 1u);

    {
        QFile same(path);   // in place, same size, and its times set back as they were
        ASSERT_TRUE(same.open(QIODevice::ReadWrite));
        // Offset 18 is the digit after Language=: the 9 bytes of [SiLang]\n come first, then the 9
        // bytes of Language=.
        ASSERT_TRUE(same.seek(18));
        ASSERT_EQ(same.write("2"), 1);
    }
    age();
    EXPECT_EQ(IniFile(path).readInteger(str("SiLang"), str("Language")), 2);
    // A new file renamed over the path, with its times also set back, must be noticed too.
    put(path + str(".new"), "[SiLang]\nLanguage=3\n");
    ASSERT_EQ(::rename(QFile::encodeName(path + str(".new")).constData(), QFile::encodeName(path).constData()), 0);
    age();
    EXPECT_EQ(IniFile(path).readInteger(str("SiLang"), str("Language")), 3);
    QFile::remove(path);
    // Once the file is gone, reads give the default rather than the copy read earlier.
    EXPECT_EQ(IniFile(path).readInteger(str("SiLang"), str("Language"), 9), 9);
}

// A file whose owner may not write it is left as it is, by root too, with the reason.
TEST_F(IniFileTest, ReadOnlyFilesAreNotWritten)
{
    const QString path = file("Config.ini");
    put(path, "[Color]\nSize=8\n");
    ::chmod(QFile::encodeName(path).constData(), 0444);
    IniFile ini(path);
    // IniFile itself refuses a file at 0444, so the write fails even for root, and lastReason
    // holds the EACCES message.
    EXPECT_FALSE(ini.writeInteger(str("Color"), str("Size"), 9));
    EXPECT_FALSE(ini.lastError().isEmpty());
    EXPECT_EQ(ini.lastReason(), qt_error_string(EACCES));
    // A batched update is refused at commit in the same way. The bytes, the mode and the folder's
    // contents stay unchanged.
    ini.beginUpdate();
    ini.writeInteger(str("Color"), str("Size"), 9);
    EXPECT_FALSE(ini.commitUpdate());
    EXPECT_EQ(get(path), QByteArray("[Color]\nSize=8\n"));
    EXPECT_EQ(modeOf(path), mode_t(0444));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{str("Config.ini")});
}

} // namespace
