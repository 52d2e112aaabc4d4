/*
 * Tests the enciphered activity log: each event becomes a plain line of nine tab-ended fields,
 * enciphered under the pass phrase from setup.ini, Base64-encoded and appended with CR LF to a
 * per-day file in the database folder, while leer_registro reverses these steps. The fixture
 * installs a ManualClock through Clock::set, so the event moment and the choice of day file follow
 * the test's time, starting at 10:00. The cases cover a known stored line, the field layout,
 * reading back, blank and bad lines, Windows-1252 text, the change of file at midnight, the file
 * mode, error messages, and batches from registrar_eventos compared byte for byte with stored
 * fixture files.
 */
#include "ProgramFolderFixture.h"
#include "QtPrinters.h"
#include "TestPaths.h"

#include "Clock.h"
#include "Cp1252.h"
#include "DayNumber.h"
#include "IniFile.h"
#include "Paths.h"
#include "SetupSettings.h"
#include "TextCipher.h"
#include "URegistroActividad.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace RegistroActividad;

// 10:00 is 10/24 = 0.41666... of a day, the fraction that follows the day number in the serial.
const QDateTime kMonday10(QDate(2026, 1, 5), QTime(10, 0));   // day serial 46027.41666...

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so a missing log fails the comparison
    // instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RegistroTest : public ::testing::Test
{
protected:
    // The code under test reads the time through Clock, so installing m_clock makes every event
    // moment and day file follow the test.
    void SetUp() override { Clock::set(&m_clock); }
    // Reset to null because m_clock is destroyed with the fixture, and a later test must not reach
    // it.
    void TearDown() override { Clock::set(nullptr); }

    QString logOf(int year, int month, int day) const
    {
        // Month and day are zero-padded to two digits, so year 2026, month 1 and day 5 give
        // ".../20260105.log".
        return m_folder.databaseFolder() + QStringLiteral("/%1%2%3.log")
                                               .arg(year)
                                               .arg(month, 2, 10, QLatin1Char('0'))
                                               .arg(day, 2, 10, QLatin1Char('0'));
    }

    void setPassPhrase(const QString &value)
    {
        // Writes key Frase in section Registro of setup.ini, where the log takes its pass phrase
        // from.
        ASSERT_TRUE(IniFile(Paths::setupIni()).writeString(QStringLiteral("Registro"), QStringLiteral("Frase"), value));
    }

    ProgramFolderFixture m_folder;
    ManualClock m_clock{kMonday10};
};

// Expected lines computed with a second implementation (/usr/bin/python3, Cryptodome):
// key = SHA-1(pass phrase), IV = Blowfish-ECB(key, 8 x 0xFF), Blowfish CFB with 8-bit segments,
// Base64 of the plain line "46027.4166666667\t3\t1\tANA\tPREPAGO\t360\t\t\tADMIN\t".
TEST_F(RegistroTest, KnownAnswerLineUnderThePassPhraseOfSetupIni)
{
    // The default and the empty-setting rows expect the same stored line, so an empty Frase falls
    // back to the default pass phrase.
    const struct
    {
        const char *name;
        const char *setting;   // nullptr: no setup.ini
        const char *stored;
    } cases[] = {
        {"default pass phrase", nullptr, "NTEAIGpm02uXIrbXDSJvEmdvzijzKpX72TVm3KwjdRzEFBgjOq0NiaGK70WU"},
        {"empty setting", "", "NTEAIGpm02uXIrbXDSJvEmdvzijzKpX72TVm3KwjdRzEFBgjOq0NiaGK70WU"},
        {"frase de la sala", "frase de la sala", "wmH0rY8Eg7dox9iOg4MKKt18UJgQIUeCTx/TQx/micyoWZGPy9ZYB/o6QoaT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed on each pass, so each case writes one line to a new file under
        // only its own setting.
        QFile::remove(Paths::setupIni());
        QFile::remove(logOf(2026, 1, 5));
        if (c.setting)
            setPassPhrase(QString::fromUtf8(c.setting));
        QString error;
        // UsoTerminado appears as 1 in the plain line, modo 2 as PREPAGO and 360 as the number
        // field.
        ASSERT_TRUE(registrar_evento(3, QStringLiteral("ANA"), UsoTerminado, QStringLiteral("ADMIN"), 2, 360, &error))
            << error.toStdString();
        EXPECT_EQ(readAll(logOf(2026, 1, 5)), QByteArray(c.stored) + "\r\n");
    }
    // After the loop the last case's setting is still in setup.ini, and SetupSettings returns it
    // as bytes.
    EXPECT_EQ(SetupSettings::logPassPhrase(), QByteArray("frase de la sala"));
}

TEST_F(RegistroTest, PlainLineHasNineTabEndedFields)
{
    const double serial = DayNumber::serial(kMonday10);
    // The expected lines show modo 2 as PREPAGO, 1 as CONTADOR and 0 or 5 as empty; the serial
    // with at most fifteen significant digits and no trailing zeros (46027, 46027.5); a number
    // above 32 bits kept whole; and non-ASCII letters as one byte each.
    const struct
    {
        double momento;
        int puesto;
        int codigo;
        QString cuenta;
        int modo;
        qint64 numero;
        QString operador;
        QByteArray plana;
    } cases[] = {
        {serial, 3, 1, QStringLiteral("ANA"), 2, 360, QStringLiteral("ADMIN"),
         "46027.4166666667\t3\t1\tANA\tPREPAGO\t360\t\t\tADMIN\t"},
        {46027.5, 12, 1, QString(), 1, 5400, QStringLiteral("ana"), "46027.5\t12\t1\t\tCONTADOR\t5400\t\t\tana\t"},
        {46027, 1, 4, QStringLiteral("X"), 5, 0, QStringLiteral("OP"), "46027\t1\t4\tX\t\t0\t\t\tOP\t"},
        {46027.25, 7, 3, QString(), 0, 0, QString(), "46027.25\t7\t3\t\t\t0\t\t\t\t"},
        {46027.25, 9, 6, QStringLiteral(u"ÑANDÚ"), 1, 6000000000LL, QStringLiteral(u"José"),
         "46027.25\t9\t6\t\xd1" "AND\xda\tCONTADOR\t6000000000\t\t\tJos\xe9\t"},
    };
    for (const auto &c : cases) {
        const QByteArray plana = linea_plana(c.momento, c.puesto, c.codigo, c.cuenta, c.modo, c.numero, c.operador);
        EXPECT_EQ(plana, c.plana);
        // campos is expected to give nine fields here, with the account at index 3 and the
        // operator at index 8.
        const QStringList fields = campos(Cp1252::toUnicode(plana));
        ASSERT_EQ(fields.size(), 9);
        EXPECT_EQ(fields.at(3), c.cuenta);
        EXPECT_EQ(fields.at(8), c.operador);
    }
}

TEST_F(RegistroTest, LinesReadBackAsWritten)
{
    const struct
    {
        int puesto;
        const char *cuenta;
        int codigo;
        int modo;
        qint64 numero;
    } events[] = {
        {3, "ANA", UsoTerminado, 2, 360},
        {3, "ANA", UsoTerminado, 2, 360},   // same moment: same stored line
        {4, "", ContadorParado, 1, 0},
        {5, "J\xC3\x93N'\"", AdministradorIniciado, 5, 0},
        {6, "LUIS", ImpresionCobrada, 1, 12},
    };
    QStringList expected;
    for (const auto &e : events) {
        const QString cuenta = QString::fromUtf8(e.cuenta);
        // The expected line is built from the same clock moment the write will use, so it matches
        // what registrar_evento stores.
        expected << Cp1252::toUnicode(linea_plana(DayNumber::serial(m_clock.now()), e.puesto, e.codigo, cuenta,
                                                  e.modo, e.numero, QStringLiteral("ADMIN")));
        ASSERT_TRUE(registrar_evento(e.puesto, cuenta, e.codigo, QStringLiteral("ADMIN"), e.modo, e.numero));
        // The clock moves only after events of other stations, so both station-3 events share one
        // moment and thus one plain line.
        if (e.puesto != 3)
            m_clock.advance(250);
    }
    QStringList lines;
    QString error;
    ASSERT_TRUE(leer_registro(logOf(2026, 1, 5), &lines, &error)) << error.toStdString();
    EXPECT_EQ(lines, expected);

    // One Base64 line per event, CR LF ended, enciphered to the plain line's length.
    const QList<QByteArray> stored = readAll(logOf(2026, 1, 5)).split('\n');
    // The file ends with CR LF, so splitting at LF gives one part per event plus an empty tail.
    ASSERT_EQ(stored.size(), qsizetype(std::size(events)) + 1);
    EXPECT_TRUE(stored.constLast().isEmpty());
    for (qsizetype i = 0; i + 1 < stored.size(); ++i) {
        ASSERT_TRUE(stored.at(i).endsWith('\r'));
        // Without its CR, each line decodes from Base64 to as many bytes as the Windows-1252 plain
        // line: the encipherment keeps the length.
        EXPECT_EQ(QByteArray::fromBase64(stored.at(i).chopped(1)).size(), Cp1252::fromUnicode(expected.at(i)).size());
    }
    // Equal plain lines give equal stored lines, so the stored form depends only on the line and
    // the pass phrase; the third and fourth events differ in content, and so do their stored
    // forms.
    EXPECT_EQ(stored.at(0), stored.at(1));
    EXPECT_NE(stored.at(2), stored.at(3));
}

// Blank lines and blanks around a stored line are passed over; a bad line is still named by
// its number in the file.
TEST_F(RegistroTest, BlankLinesAndBlanksAroundALineArePassedOver)
{
    const QByteArray a = "46027.5\t1\t1\tANA\tPREPAGO\t60\t\t\tADMIN\t";
    const QByteArray b = "46027.6\t2\t6\tBEA\tPREPAGO\t3\t\t\tADMIN\t";
    {
        QFile file(logOf(2026, 1, 5));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cifrar_linea(a) + "\r\n\r\n \t" + cifrar_linea(b) + " \r\n\n");
    }
    QStringList lines;
    QString error;
    ASSERT_TRUE(leer_registro(logOf(2026, 1, 5), &lines, &error)) << error.toStdString();
    EXPECT_EQ(lines, (QStringList{QString::fromLatin1(a), QString::fromLatin1(b)}));
    {
        QFile file(logOf(2026, 1, 5));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("  QUJD\r\nQUJ\r\n");
    }
    EXPECT_FALSE(leer_registro(logOf(2026, 1, 5), &lines, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("La línea 6 "))) << error.toStdString();
}

// Account and operator are Windows-1252 like the rest of the line, as the reports read it:
// one byte per letter, "ñ" as 0xF1.
TEST_F(RegistroTest, AccountAndOperatorAreWindows1252)
{
    ASSERT_TRUE(registrar_evento(2, QStringLiteral(u"muñoz"), UsoTerminado, QStringLiteral(u"Begoña"), 1, 75));
    const QByteArray stored = readAll(logOf(2026, 1, 5));
    ASSERT_TRUE(stored.endsWith("\r\n"));
    QByteArray plain;
    // descifrar_linea takes the Base64 text without its CR LF and returns the plain Windows-1252
    // bytes; modo 1 shows as CONTADOR.
    ASSERT_TRUE(descifrar_linea(stored.chopped(2), &plain));
    EXPECT_EQ(plain, QByteArray("46027.4166666667\t2\t1\tmu\xf1oz\tCONTADOR\t75\t\t\tBego\xf1" "a\t"));

    QStringList lines;
    ASSERT_TRUE(leer_registro(logOf(2026, 1, 5), &lines));
    ASSERT_EQ(lines.size(), 1);
    const QStringList fields = campos(lines.first());
    // Reading back converts to Unicode, so the fields compare equal to the strings that were
    // written.
    EXPECT_EQ(fields.at(3), QStringLiteral(u"muñoz"));
    EXPECT_EQ(fields.at(8), QStringLiteral(u"Begoña"));
}

TEST_F(RegistroTest, TheFileChangesAtMidnightOfTheClock)
{
    // 600 ms before midnight; the next advance of 1000 ms reaches 0:00:00.400 of the following
    // day.
    m_clock.setNow(QDateTime(QDate(2026, 1, 5), QTime(23, 59, 59, 400)));
    ASSERT_TRUE(registrar_evento(1, QStringLiteral("ANA"), UsoTerminado, QStringLiteral("ADMIN"), 1, 100));
    const QByteArray dayBefore = readAll(logOf(2026, 1, 5));
    m_clock.advance(1000);
    ASSERT_TRUE(registrar_evento(2, QStringLiteral("LUIS"), UsoTerminado, QStringLiteral("ADMIN"), 1, 200));
    m_clock.advance(60000);
    ASSERT_TRUE(registrar_evento(3, QString(), ContadorParado, QStringLiteral("ADMIN"), 2, 0));

    // The earlier file gains nothing after midnight: both later events go to the next day's file.
    EXPECT_EQ(readAll(logOf(2026, 1, 5)), dayBefore);
    QStringList before, after;
    ASSERT_TRUE(leer_registro(logOf(2026, 1, 5), &before));
    ASSERT_TRUE(leer_registro(logOf(2026, 1, 6), &after));
    ASSERT_EQ(before.size(), 1);
    ASSERT_EQ(after.size(), 2);
    // The integer part of the serial is the day number, which ties each line to the day of its
    // file.
    EXPECT_EQ(int(campos(before.at(0)).at(0).toDouble()), DayNumber::fromDate(QDate(2026, 1, 5)));
    EXPECT_EQ(int(campos(after.at(0)).at(0).toDouble()), DayNumber::fromDate(QDate(2026, 1, 6)));
    EXPECT_EQ(campos(after.at(0)).at(1), QStringLiteral("2"));
    EXPECT_EQ(QDir(m_folder.databaseFolder()).entryList({QStringLiteral("*.log")}),
              QStringList({QStringLiteral("20260105.log"), QStringLiteral("20260106.log")}));
}

TEST_F(RegistroTest, LogFilesAreOwnerOnlyAndOnlyAppendedTo)
{
    // With umask 0 the 0600 result comes from the log code itself, not from the process mask,
    // which is restored right after.
    const mode_t oldMask = ::umask(0);
    const bool written = registrar_evento(1, QStringLiteral("ANA"), UsoTerminado, QStringLiteral("ADMIN"), 1, 10);
    ::umask(oldMask);
    ASSERT_TRUE(written);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(logOf(2026, 1, 5)).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, mode_t(0600));

    const QByteArray first = readAll(logOf(2026, 1, 5));
    m_clock.advance(1000);
    ASSERT_TRUE(registrar_evento(2, QStringLiteral("ANA"), UsoTerminado, QStringLiteral("ADMIN"), 1, 20));
    const QByteArray both = readAll(logOf(2026, 1, 5));
    // A second event appends: the earlier content stays as the prefix of the file.
    EXPECT_TRUE(both.startsWith(first));
    EXPECT_GT(both.size(), first.size());
}

TEST_F(RegistroTest, FailuresAreReportedNotThrown)
{
    QString error;
    QStringList lines{QStringLiteral("kept")};
    // No log exists for that day, so reading fails and fills error.
    EXPECT_FALSE(leer_registro(logOf(2026, 1, 4), &lines, &error));
    EXPECT_FALSE(error.isEmpty());

    // A line that is no stored line names its number; the lines asked for stay as they were.
    ASSERT_TRUE(registrar_evento(1, QStringLiteral("ANA"), UsoTerminado, QStringLiteral("ADMIN"), 1, 10));
    {
        QFile file(logOf(2026, 1, 5));
        ASSERT_TRUE(file.open(QIODevice::Append));
        // '*' is outside the Base64 alphabet, so this line cannot be a stored line.
        file.write("not*base64\r\n");
    }
    error.clear();
    EXPECT_FALSE(leer_registro(logOf(2026, 1, 5), &lines, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("La línea 2 "))) << error.toStdString();
    EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});

    // No database folder: the event is not written and the reason says why.
    ASSERT_TRUE(QDir(m_folder.databaseFolder()).removeRecursively());
    error.clear();
    EXPECT_FALSE(registrar_evento(1, QStringLiteral("ANA"), UsoTerminado, QStringLiteral("ADMIN"), 1, 10, &error));
    // The message names the file that could not be opened.
    EXPECT_TRUE(error.contains(QLatin1String("20260105.log"))) << error.toStdString();
    // In the console's language, as every message the operator reads.
    EXPECT_TRUE(error.startsWith(QStringLiteral("No se puede abrir el registro de actividad "))) << error.toStdString();
}

// The files written by one event at a time and by events written together are the same, byte
// for byte, as those of the routine that keyed the cipher and found the file for every line
// (tests/fixtures/registro, written by it): under the default pass phrase, under a pass phrase
// set meanwhile, and across midnight.
TEST_F(RegistroTest, EventsWrittenTogetherGiveTheFilesOfOneLineAtATime)
{
    struct E
    {
        int puesto;
        const char *cuenta;
        int codigo;
        int modo;
        qint64 numero;
    };
    const QString operador = QStringLiteral(u"Begoña");
    // Builds Suceso records from the table and writes them in one call under one operator, failing
    // the test with the returned reason.
    const auto juntos = [&](std::initializer_list<E> l) {
        QList<Suceso> eventos;
        for (const E &e : l)
            eventos << Suceso{e.puesto, QString::fromUtf8(e.cuenta), e.codigo, e.modo, e.numero};
        QString error;
        EXPECT_TRUE(registrar_eventos(eventos, operador, &error)) << error.toStdString();
    };
    // One at a time, a quarter of a second apart.
    for (const E &e : {E{3, "ANA", 1, 2, 360}, E{4, "", 2, 1, 0}, E{5, "mu\xC3\xB1oz", 4, 5, 0}}) {
        // Three single events at 10:00:00.000, .250 and .500, each advancing the clock afterwards.
        ASSERT_TRUE(registrar_evento(e.puesto, QString::fromUtf8(e.cuenta), e.codigo, operador, e.modo, e.numero));
        m_clock.advance(250);
    }
    // A batch at 10:00:01, then a new pass phrase, then a batch at 10:00:02, which is written
    // under the new phrase.
    m_clock.setNow(QDateTime(QDate(2026, 1, 5), QTime(10, 0, 1)));
    juntos({{7, "BEA", 1, 1, 5400}, {8, "", 1, 2, 600}, {9, "\xC3\x91" "AND\xC3\x9A", 6, 1, 12}, {10, "X'\"", 3, 2, 0}});
    setPassPhrase(QStringLiteral("frase de la sala"));
    m_clock.setNow(QDateTime(QDate(2026, 1, 5), QTime(10, 0, 2)));
    juntos({{11, "LUIS", 1, 1, 75}, {12, "ANA", 6, 1, 4}});
    // Half a second after midnight: this batch goes to the next day's file.
    m_clock.setNow(QDateTime(QDate(2026, 1, 6), QTime(0, 0, 0, 500)));
    juntos({{1, "ANA", 1, 1, 100}, {2, "", 5, 0, 0}});
    // An empty batch must leave both files as they are; the byte comparisons below cover it.
    juntos({});

    const QString fixtures = QStringLiteral(MV_FIXTURES_DIR "/registro/");
    const QByteArray dia5 = readAll(fixtures + QStringLiteral("20260105.log"));
    // Three single events plus batches of four and two give the nine CR LF lines of the first day.
    ASSERT_EQ(dia5.count('\n'), 9);
    EXPECT_EQ(readAll(logOf(2026, 1, 5)), dia5);
    EXPECT_EQ(readAll(logOf(2026, 1, 6)), readAll(fixtures + QStringLiteral("20260106.log")));
}

// Nothing of the events is written when the file cannot be: a folder stands where it goes.
TEST_F(RegistroTest, EventsWrittenTogetherAreAllOrNothing)
{
    ASSERT_TRUE(registrar_evento(1, QStringLiteral("ANA"), UsoTerminado, QStringLiteral("ADMIN"), 1, 10));
    const QByteArray antes = readAll(logOf(2026, 1, 5));
    ASSERT_TRUE(QFile::remove(logOf(2026, 1, 5)));
    // A folder standing at the log path makes opening the file fail.
    ASSERT_TRUE(QDir().mkpath(logOf(2026, 1, 5)));
    QString error;
    EXPECT_FALSE(registrar_eventos({Suceso{2, QStringLiteral("BEA"), UsoTerminado, 1, 5}, Suceso{3, QString(), 2, 1, 0}},
                                   QStringLiteral("ADMIN"), &error));
    EXPECT_TRUE(error.contains(QLatin1String("20260105.log"))) << error.toStdString();
    ASSERT_TRUE(QDir(logOf(2026, 1, 5)).removeRecursively());
    ASSERT_TRUE(registrar_evento(1, QStringLiteral("ANA"), UsoTerminado, QStringLiteral("ADMIN"), 1, 10));
    // The file is recreated by one event at the same moment; equal bytes show it holds that one
    // line and nothing of the failed batch.
    EXPECT_EQ(readAll(logOf(2026, 1, 5)), antes);
}

} // namespace
