/*
 * Checks how LanguageFile reads an INI-style text file and returns the text for a key in a chosen
 * language or in the active one. The file has a [Languages] section that lists names, and one
 * numbered section per language. Each fixture test writes kSample to a temporary FrmMain.sil and
 * loads it. The window test instead puts the file, with CRLF line ends, under the program folder's
 * language directory and opens it by name. Because ActiveLanguage is shared across the process,
 * every change to it is undone.
 */
#include "QtPrinters.h"
#include "LanguageFile.h"

#include "ProgramFolderFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Readable failure messages.
namespace {

// Converts UTF-8 literals, since the expected texts hold letters such as ñ and í.
QString str(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Creates missing parent folders and truncates any earlier file; a failed open ends only this
// helper, with a fatal failure recorded.
void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// In the file text, a line starting with ';' is a comment, and keys are matched ignoring case.
// Values decode \r, \n, \t and doubled backslashes, keep an unknown escape such as \q as written,
// and lose surrounding double quotes while keeping the spaces inside them.
const char kSample[] = "[Languages]\n"
                       "1=Español\n"
                       "2=English\n"
                       "[1]\n"
                       "NoPermiso=No tiene permiso\n"
                       "Solo1=Sólo español\n"
                       "Multi=Línea 1\\r\\nLínea 2\\tfin\n"
                       "Barra=C:\\\\Orvel\\\\n\n"
                       "Otro=a\\qb\n"
                       "Quoted=\"  con espacios  \"\n"
                       "; Comentario=no\n"
                       "[2]\n"
                       "noPERMISO=No permission\n"
                       "Vacio=\n";

class LanguageFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = m_dir.path() + QStringLiteral("/FrmMain.sil");
        put(m_path, kSample);
    }
    // Without this reset, a test that switched to language 2 would leave later tests reading
    // English.
    void TearDown() override { ActiveLanguage::instance().set(1); }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(LanguageFileTest, LooksUpLanguageThenLanguageOneThenTheKey)
{
    LanguageFile texts;
    ASSERT_TRUE(texts.loadFile(m_path));
    EXPECT_TRUE(texts.isLoaded());
    EXPECT_EQ(texts.languageNames(), (QStringList{str("Español"), str("English")}));

    // Lookup order: the key in the section for the given language, then in section 1 if that
    // section lacks it or doesn't exist, then the key itself. An empty value still counts as
    // found. For Barra, a doubled backslash is decoded first, so the n after it stays a letter.
    const struct
    {
        const char *key;
        int lang;
        const char *expected;
    } cases[] = {
        {"NoPermiso", 2, "No permission"},
        {"NOPERMISO", 1, "No tiene permiso"},
        {"Solo1", 2, "Sólo español"},   // missing in English
        {"NoPermiso", 3, "No tiene permiso"},   // no such language
        {"Vacio", 2, ""},   // present, though empty
        {"Comentario", 1, "Comentario"},
        {"SinTexto", 2, "SinTexto"},
        {"Multi", 1, "Línea 1\r\nLínea 2\tfin"},
        {"Barra", 1, "C:\\Orvel\\n"},
        {"Otro", 1, "a\\qb"},
        {"Quoted", 1, "  con espacios  "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(texts.text(str(c.key), c.lang), str(c.expected)) << c.key << " " << c.lang;
}

TEST_F(LanguageFileTest, FollowsTheActiveLanguage)
{
    LanguageFile texts;
    ASSERT_TRUE(texts.loadFile(m_path));
    QList<int> emitted;
    const QMetaObject::Connection connection = QObject::connect(
        &ActiveLanguage::instance(), &ActiveLanguage::changed, [&](int lang) { emitted.append(lang); });

    // With no language given, text follows ActiveLanguage, which is 1 here.
    EXPECT_EQ(texts.text(str("NoPermiso")), str("No tiene permiso"));
    ActiveLanguage::instance().set(2);
    // Setting the same value again emits nothing, which the emitted list {2, 1} confirms.
    ActiveLanguage::instance().set(2);
    EXPECT_EQ(ActiveLanguage::instance().value(), 2);
    EXPECT_EQ(texts.text(str("NoPermiso")), str("No permission"));
    EXPECT_EQ(texts.text(str("Solo1")), str("Sólo español"));
    ActiveLanguage::instance().set(1);
    EXPECT_EQ(emitted, (QList<int>{2, 1}));
    // The lambda holds the local list by reference and the singleton outlives the test.
    QObject::disconnect(connection);
}

TEST_F(LanguageFileTest, MissingFileLeavesTheKeys)
{
    LanguageFile texts;
    ASSERT_TRUE(texts.loadFile(m_path));
    // A failed load also drops the file loaded before it.
    EXPECT_FALSE(texts.loadFile(m_dir.path() + QStringLiteral("/None.sil")));
    EXPECT_FALSE(texts.isLoaded());
    EXPECT_TRUE(texts.languageNames().isEmpty());
    EXPECT_EQ(texts.text(str("NoPermiso"), 2), str("NoPermiso"));
}

TEST(LanguageFileWindow, LoadsTheWindowsFileIgnoringCase)
{
    ProgramFolderFixture folder;
    QByteArray crlf(kSample);
    // With CRLF line ends, each line's trailing CR must be dropped, or Multi would no longer match
    // exactly.
    crlf.replace("\n", "\r\n");
    put(folder.path() + QStringLiteral("/language/FrmMain.sil"), crlf);

    // The name-only constructor looks for language/<name>.sil below the program folder, matching
    // the file name without regard to case.
    const LanguageFile texts(str("frmmain"));
    EXPECT_TRUE(texts.isLoaded());
    EXPECT_EQ(texts.text(str("nopermiso"), 2), str("No permission"));
    EXPECT_EQ(texts.text(str("Multi"), 1), str("Línea 1\r\nLínea 2\tfin"));

    // A window with no file is not loaded and shows its keys unchanged.
    const LanguageFile missing(str("FrmNinguno"));
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(missing.text(str("Titulo")), str("Titulo"));
}

} // namespace
