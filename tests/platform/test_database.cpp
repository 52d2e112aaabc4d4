/*
 * Exercises the Database wrapper over SQLite: how open classifies files by content and password,
 * keyed owner-only creation, the JET collation and case functions, value binding, statement errors
 * and reuse, transactions with savepoints, read snapshots, busy waits and schema listing. Each
 * test gets its own temporary directory, and makeDatabase creates, opens and adds the table t(v),
 * so most tests start with an open connection holding one empty table. The parameterised suite
 * builds one kind of file per case, then checks the open result and that the file's bytes are
 * unchanged. Transaction, ReadTransaction and NoBusyWait are objects bound to a connection whose
 * effect ends with their scope.
 */
#include "QtPrinters.h"
#include "Database.h"
#include "TextCollation.h"

#include <sqlite3.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

using Result = Database::OpenResult;

const int kNotADatabase = 26;   // SQLITE_NOTADB
const int kConstraint = 19;     // SQLITE_CONSTRAINT

// A key that would break any SQL text it was pasted into.
const QString kKey = QStringLiteral(u"k'e\"y; ñ");

// Every test gets a fresh m_dir, so the same file name can be reused from test to test without
// clashing.
class DatabaseTest : public ::testing::Test
{
protected:
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // The QFile closes when it goes out of scope on return, so the bytes are on disk before the
    // caller opens the returned path.
    QString writeFile(const QString &name, const QByteArray &content) const
    {
        QFile out(file(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return out.fileName();
    }

    // A new database holding one table t(v), opened in db.
    QString makeDatabase(Database &db, const QString &name, const QString &password) const
    {
        QString error;
        const QString path = file(name);
        // create must succeed before open, and open uses the same password; each failure streams
        // the error text into the message.
        EXPECT_TRUE(Database::create(path, password, &error)) << error.toStdString();
        EXPECT_EQ(db.open(path, password), Result::Ok) << db.lastError().toStdString();
        EXPECT_TRUE(db.exec(QStringLiteral("CREATE TABLE t (v)"))) << db.lastError().toStdString();
        return path;
    }

    // QTemporaryDir deletes its directory and contents when the fixture is destroyed.
    QTemporaryDir m_dir;
};

// Neither an empty nor a real password may make open create the file; both report Missing and
// leave no connection.
TEST_F(DatabaseTest, OpeningAMissingFileNeverCreatesIt)
{
    Database db;
    const QString path = file(QStringLiteral("absent.mdb"));
    EXPECT_EQ(db.open(path, QString()), Result::Missing);
    EXPECT_EQ(db.open(path, QStringLiteral("secret")), Result::Missing);
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(DatabaseTest, CreateMakesAnOwnerOnlyFileAndRefusesAnExistingOne)
{
    QString error;
    const QString path = file(QStringLiteral("new.mdb"));
    ASSERT_TRUE(Database::create(path, kKey, &error)) << error.toStdString();
    // The mask 0x7077 keeps Qt's Owner, Group and Other flags and drops the User ones (0x0700),
    // which describe the current user's access. The rest must be exactly owner read and write.
    const auto modeBits = QFileInfo(path).permissions() & QFileDevice::Permissions(0x7077);
    EXPECT_EQ(modeBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The bytes are taken before the second create so the comparison below shows the refused call
    // wrote nothing.
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_FALSE(Database::create(path, QString(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("exists"))) << error.toStdString();
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(DatabaseTest, KeyedFileHoldsNoPlainText)
{
    Database db;
    const QString path = makeDatabase(db, QStringLiteral("keyed.mdb"), kKey);
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {QStringLiteral("visible-marker")}));
    // Closed first, so the raw read sees the file as the connection left it.
    db.close();
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // A plain SQLite file begins with this header text; its absence, along with the missing row
    // and schema text, shows the pages are stored encrypted.
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains("visible-marker"));
    EXPECT_FALSE(bytes.contains("CREATE TABLE"));
}

// The kinds of file the parameterised test writes before opening them.
enum class Content { Plain, Keyed, Jet, Junk, Empty };

// One parameter row: a name for the generated test, the file kind, the password passed to open,
// and the result open must return.
struct OpenCase
{
    const char *name;
    Content content;
    QString password;
    Result expected;
};

class DatabaseOpenTest : public DatabaseTest, public ::testing::WithParamInterface<OpenCase>
{
};

// Junk is keyed like any file that is not plain SQLite, and then reads as SQLITE_NOTADB,
// exactly like a keyed file under the wrong key: the two cannot be told apart.
const OpenCase kOpenCases[] = {
    {"PlainWithoutPassword", Content::Plain, QString(), Result::Ok},
    {"PlainWithAPasswordGiven", Content::Plain, QStringLiteral("unused"), Result::Ok},
    {"KeyedRightPassword", Content::Keyed, kKey, Result::Ok},
    {"KeyedWrongPassword", Content::Keyed, QStringLiteral("k'e\"y; n"), Result::PasswordRefused},
    {"KeyedEmptyPassword", Content::Keyed, QString(), Result::PasswordRefused},
    {"JetWithPassword", Content::Jet, kKey, Result::JetFile},
    {"JetWithoutPassword", Content::Jet, QString(), Result::JetFile},
    {"JunkWithPassword", Content::Junk, QStringLiteral("pw"), Result::PasswordRefused},
    {"JunkWithoutPassword", Content::Junk, QString(), Result::PasswordRefused},
    {"EmptyFile", Content::Empty, QStringLiteral("pw"), Result::Failed},
};

TEST_P(DatabaseOpenTest, TellsTheKindOfFile)
{
    const OpenCase &c = GetParam();
    QString path;
    // Builds the file for this case. Only Plain and Keyed go through Database; the others are raw
    // bytes.
    switch (c.content) {
    case Content::Plain:
    case Content::Keyed: {
        Database maker;
        // Keyed files use kKey, plain ones an empty password; the row 42 gives the Ok cases a
        // value to read back.
        path = makeDatabase(maker, QStringLiteral("db.mdb"), c.content == Content::Keyed ? kKey : QString());
        ASSERT_TRUE(maker.exec(QStringLiteral("INSERT INTO t VALUES (42)")));
        break;
    }
    case Content::Jet:
        // The text sits after four zero bytes, and the file totals 4 + 15 + 2029 = 2048 bytes.
        path = writeFile(QStringLiteral("old.mdb"),
                         QByteArray(4, '\0') + "Standard Jet DB" + QByteArray(2029, '\0'));
        break;
    case Content::Junk: {
        QByteArray junk;
        // Bytes from (i * 7919 + 13) % 251: i = 0 gives 13 and i = 1 gives 7932 % 251 = 151, so
        // the 4096 bytes never begin with the SQLite header.
        for (int i = 0; i < 4096; ++i)
            junk.append(char((i * 7919 + 13) % 251));
        path = writeFile(QStringLiteral("junk.mdb"), junk);
        break;
    }
    case Content::Empty:
        path = writeFile(QStringLiteral("empty.mdb"), QByteArray());
        break;
    }
    // A copy of the bytes before opening, compared after close to prove open changes nothing for
    // any kind.
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    Database db;
    EXPECT_EQ(db.open(path, c.password), c.expected) << db.lastError().toStdString();
    // A connection may stay open only when the result is Ok.
    EXPECT_EQ(db.isOpen(), c.expected == Result::Ok);
    if (c.expected == Result::Ok) {
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM t")).toLongLong(), 42);
    } else if (c.expected == Result::PasswordRefused && !c.password.isEmpty()) {
        EXPECT_EQ(db.lastErrorCode(), kNotADatabase);
    } else if (c.expected == Result::Failed) {
        EXPECT_FALSE(db.lastError().isEmpty());
    }
    db.close();

    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before) << "opening must not change the file";
}

// The fourth argument names each instance after its row, e.g.
// Files/DatabaseOpenTest.TellsTheKindOfFile/KeyedWrongPassword.
INSTANTIATE_TEST_SUITE_P(Files, DatabaseOpenTest, ::testing::ValuesIn(kOpenCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DatabaseTest, ReadOnlyFileIsRefused)
{
    Database db;
    const QString path = makeDatabase(db, QStringLiteral("ro.mdb"), QString());
    db.close();
    // Owner read only; open must refuse the file with Failed rather than open it for reading
    // alone.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    EXPECT_EQ(db.open(path, QString()), Result::Failed);
    EXPECT_TRUE(db.lastError().contains(QStringLiteral("read-only"))) << db.lastError().toStdString();
}

TEST_F(DatabaseTest, EveryConnectionHasTheCipher)
{
    for (const QString &password : {QString(), kKey}) {
        Database db;
        makeDatabase(db, QStringLiteral("c%1.mdb").arg(password.size()), password);
        EXPECT_FALSE(db.scalar(QStringLiteral("PRAGMA cipher_version")).toString().isEmpty());
    }
}

TEST_F(DatabaseTest, JetCollationIgnoresCaseOfEveryLetter)
{
    Database db;
    makeDatabase(db, QStringLiteral("jet.mdb"), kKey);
    // The comparison yields 1 or 0, so each pair tests JET equality directly.
    const QString equal = QStringLiteral("SELECT ? = ? COLLATE JET");
    EXPECT_EQ(db.scalar(equal, {QStringLiteral(u"ÁRBOL"), QStringLiteral(u"árbol")}).toInt(), 1);
    EXPECT_EQ(db.scalar(equal, {QStringLiteral(u"ÑANDÚ"), QStringLiteral(u"ñandú")}).toInt(), 1);
    // Case folds but accents do not: á and a make different texts.
    EXPECT_EQ(db.scalar(equal, {QStringLiteral(u"árbol"), QStringLiteral("arbol")}).toInt(), 0);

    ASSERT_TRUE(db.execScript(QStringLiteral(
        "CREATE TABLE names (n TEXT COLLATE JET);"
        "CREATE UNIQUE INDEX names_n ON names (n);")));
    for (const char *name : {"beta", "ANA", "Carla", "alfa"})
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO names VALUES (?)"), {QString::fromUtf8(name)}));
    // "Ana" equals "ANA" under JET, so the unique index refuses it with SQLITE_CONSTRAINT.
    EXPECT_FALSE(db.exec(QStringLiteral("INSERT INTO names VALUES (?)"), {QStringLiteral("Ana")}));
    EXPECT_EQ(db.lastErrorCode(), kConstraint);

    QStringList order;
    Statement rows = db.query(QStringLiteral("SELECT n FROM names ORDER BY n"));
    while (rows.next())
        order << rows.text(0);
    // Case is ignored in the order: ANA sorts after alfa and before beta.
    EXPECT_EQ(order, (QStringList{QStringLiteral("alfa"), QStringLiteral("ANA"),
                                  QStringLiteral("beta"), QStringLiteral("Carla")}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM names WHERE n = ?"),
                        {QStringLiteral("CARLA")}).toInt(), 1);
}

// Names as a Spanish operator reads them: accents with their letter, ñ between n and o, case
// ignored; texts that differ only in an accent are two texts, the plain one first.
TEST_F(DatabaseTest, JetCollationSortsNamesAsASpanishReaderExpects)
{
    const QStringList expected = {
        QStringLiteral(u"alvaro"), QStringLiteral(u"álvaro"), QStringLiteral(u"andres"), QStringLiteral(u"Andrés"),
        QStringLiteral(u"Ángel"),  QStringLiteral(u"nube"),   QStringLiteral(u"Núñez"),  QStringLiteral(u"Nuria"),
        QStringLiteral(u"ñandú"),  QStringLiteral(u"Ñu"),     QStringLiteral(u"Oscar"),  QStringLiteral(u"Óscar"),
        QStringLiteral(u"über"),   QStringLiteral(u"zapato"), QStringLiteral(u"Zoe"),
    };
    Database db;
    makeDatabase(db, QStringLiteral("orden.mdb"), kKey);
    ASSERT_TRUE(db.execScript(QStringLiteral("CREATE TABLE names (n TEXT COLLATE JET);"
                                             "CREATE UNIQUE INDEX names_n ON names (n);")));
    // Inserted backwards, so that neither the table nor the index hands them back as given.
    for (qsizetype i = expected.size() - 1; i >= 0; --i)
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO names VALUES (?)"), {expected.at(i)}))
            << db.lastError().toStdString();

    // The same order is required from a sort that may use the index, from a forced walk of the
    // index (n > '' keeps every name), and from a forced table scan with a separate sort; if any
    // of them disagreed, the index and the collation would differ.
    for (const char *sql : {"SELECT n FROM names ORDER BY n", "SELECT n FROM names INDEXED BY names_n WHERE n > ''",
                            "SELECT n FROM names NOT INDEXED ORDER BY n"}) {
        QStringList order;
        Statement rows = db.query(QString::fromLatin1(sql));
        while (rows.next())
            order << rows.text(0);
        EXPECT_EQ(order, expected) << sql;
    }
    // Sorting, reversing, then stable-sorting only gives back the expected list if
    // TextCollation::compare never calls two of these names equal; a tie would keep the reversed
    // order of the pair.
    QStringList sorted = expected;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return TextCollation::compare(a, b) < 0; });
    std::reverse(sorted.begin(), sorted.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return TextCollation::compare(a, b) < 0; });
    EXPECT_EQ(sorted, expected);

    // a and b are compared once through SQL and once through TextCollation::compare; equal is the
    // expected SQL result, 1 or 0.
    struct Case { const char16_t *a; const char16_t *b; int equal; };
    for (const Case &c : {Case{u"ÁLVARO", u"álvaro", 1}, Case{u"alvaro", u"álvaro", 0}, Case{u"NÚÑEZ", u"núñez", 1},
                          Case{u"nunez", u"núñez", 0}, Case{u"Ñu", u"nu", 0}, Case{u"ANA ", u"ANA", 0}}) {
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT ? = ? COLLATE JET"), {QString::fromUtf16(c.a), QString::fromUtf16(c.b)}).toInt(),
                  c.equal) << QString::fromUtf16(c.a).toStdString() << " / " << QString::fromUtf16(c.b).toStdString();
        // The C++ comparison must agree with the collation SQLite uses.
        EXPECT_EQ(TextCollation::compare(QString::fromUtf16(c.a), QString::fromUtf16(c.b)) == 0, c.equal == 1);
    }
    // The unique index: the case of a letter makes no other name, its accent does.
    EXPECT_FALSE(db.exec(QStringLiteral("INSERT INTO names VALUES (?)"), {QStringLiteral(u"ÁLVARO")}));
    // ALVARO matches alvaro by case, but not álvaro, which differs by an accent; so exactly one
    // row.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM names WHERE n = ?"), {QStringLiteral(u"ALVARO")}).toInt(), 1);
}

// A file whose text indexes (names_n and the one of other.m) were built in the order of an
// earlier build: letters folded, then code points, so every accent after z.
QString earlierOrder(const QString &path, const QStringList &names)
{
    // A raw handle, so the file is built without Database's own JET collation or key.
    sqlite3 *raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr),
              SQLITE_OK);
    // Compares the decoded UTF-8 texts with QString::compare ignoring case.
    auto earlier = [](void *, int la, const void *a, int lb, const void *b) {
        return QString::compare(QString::fromUtf8(static_cast<const char *>(a), la),
                                QString::fromUtf8(static_cast<const char *>(b), lb), Qt::CaseInsensitive);
    };
    // Registered under the name JET, so every COLLATE JET index in the script is built in this
    // order.
    sqlite3_create_collation_v2(raw, "JET", SQLITE_UTF8, nullptr, earlier, nullptr);
    QByteArray script = "CREATE TABLE names (n TEXT COLLATE JET); CREATE UNIQUE INDEX names_n ON names (n);"
                        "CREATE TABLE other (m TEXT COLLATE JET UNIQUE, k INTEGER); CREATE INDEX other_k ON other (k);";
    // One row per name in both tables; every row of other gets k = 1, so the number index other_k
    // exists alongside the two text indexes.
    for (const QString &n : names)
        script += "INSERT INTO names VALUES ('" + n.toUtf8() + "'); INSERT INTO other VALUES ('" + n.toUtf8() + "', 1);";
    EXPECT_EQ(sqlite3_exec(raw, script.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    // user_version is never set here, so it stays 0; the tests below read 0 as not yet rebuilt.
    sqlite3_close(raw);
    return path;
}

// A file whose text indexes were built in another order (by an earlier build) has them rebuilt
// when it is opened: every name is found again through its index.
TEST_F(DatabaseTest, TextIndexesOfAnotherOrderAreRebuiltOnOpening)
{
    const QStringList names = {QStringLiteral(u"Zoe"), QStringLiteral(u"Ñu"), QStringLiteral(u"álvaro"),
                               QStringLiteral(u"Nuria"), QStringLiteral(u"alvaro"), QStringLiteral(u"Óscar"),
                               QStringLiteral(u"Oscar"), QStringLiteral(u"nube"), QStringLiteral(u"ángel")};
    // The file has no key, so it is opened with an empty password.
    const QString path = earlierOrder(file(QStringLiteral("antigua.mdb")), names);
    Database db;
    ASSERT_EQ(db.open(path, QString()), Result::Ok) << db.lastError().toStdString();
    // After the rebuild during open, the file must pass integrity_check and carry
    // TextCollation::kVersion in user_version.
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")).toInt(), TextCollation::kVersion);
    // INDEXED BY forces the lookup through names_n, so each name is found only if the index is in
    // the new order.
    for (const QString &n : names)
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM names INDEXED BY names_n WHERE n = ?"), {n}).toInt(), 1)
            << n.toStdString();
    QStringList order;
    Statement rows = db.query(QStringLiteral("SELECT n FROM names INDEXED BY names_n WHERE n > ''"));
    while (rows.next())
        order << rows.text(0);
    // Walking names_n gives the collation's order: accented names beside their plain forms, Ñu
    // after Nuria.
    EXPECT_EQ(order, (QStringList{QStringLiteral(u"alvaro"), QStringLiteral(u"álvaro"), QStringLiteral(u"ángel"),
                                  QStringLiteral(u"nube"), QStringLiteral(u"Nuria"), QStringLiteral(u"Ñu"),
                                  QStringLiteral(u"Oscar"), QStringLiteral(u"Óscar"), QStringLiteral(u"Zoe")}));
}

// Opened for later, such a file stays as it was until its rebuild runs. The rebuild goes index by
// index (the two on texts, not the one on numbers), telling the rows done before each; stopped,
// it changes nothing; let run, the file is current and every name is found.
TEST_F(DatabaseTest, TextIndexesRebuiltLaterIndexByIndexOrNotAtAll)
{
    const QStringList names = {QStringLiteral(u"Zoe"), QStringLiteral(u"Ñu"), QStringLiteral(u"álvaro"),
                               QStringLiteral(u"Óscar"), QStringLiteral(u"Oscar"), QStringLiteral(u"nube")};
    const QString path = earlierOrder(file(QStringLiteral("antigua.mdb")), names);
    Database db;
    // With Later, open leaves the indexes as they are: the file is marked stale and user_version
    // stays 0.
    ASSERT_EQ(db.open(path, QString(), Database::TextIndexes::Later), Result::Ok) << db.lastError().toStdString();
    EXPECT_TRUE(db.textIndexesStale());
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 0);

    QList<std::pair<qint64, qint64>> steps;
    // The callback returns false on its second call (steps.size() is then 2), which stops the
    // rebuild. Total 12 is 6 rows times the two text indexes; other_k is not counted.
    EXPECT_FALSE(db.rebuildTextIndexes([&](qint64 done, qint64 total) {
        steps.append({done, total});
        return steps.size() < 2;
    }));
    // Stopped, the rebuild reports SQLITE_INTERRUPT, leaves no transaction open and keeps the file
    // stale.
    EXPECT_EQ(db.lastErrorCode(), SQLITE_INTERRUPT);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_TRUE(db.textIndexesStale());
    // Progress is reported before each index, so the second call, at 6 of 12, is the one that
    // stopped it.
    EXPECT_EQ(steps, (QList<std::pair<qint64, qint64>>{{0, 12}, {6, 12}}));
    // Still in the earlier order: the accented name is not found through its index.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM names INDEXED BY names_n WHERE n = ?"),
                        {QStringLiteral(u"álvaro")}).toInt(), 0);

    steps.clear();
    // Let run, the callback fires before each of the two indexes and once more at the end: 0, 6
    // and 12 of 12.
    EXPECT_TRUE(db.rebuildTextIndexes([&](qint64 done, qint64 total) {
        steps.append({done, total});
        return true;
    })) << db.lastError().toStdString();
    EXPECT_EQ(steps, (QList<std::pair<qint64, qint64>>{{0, 12}, {6, 12}, {12, 12}}));
    EXPECT_FALSE(db.textIndexesStale());
    EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    for (const QString &n : names)
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM names INDEXED BY names_n WHERE n = ?"), {n}).toInt(), 1)
            << n.toStdString();
}

TEST_F(DatabaseTest, CaseFunctionsCoverEveryLetter)
{
    Database db;
    makeDatabase(db, QStringLiteral("case.mdb"), QString());
    // UCase and lcase must convert accented letters and ñ as well, and a NULL argument gives NULL
    // back.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT UCase(?)"), {QStringLiteral(u"árbol, ñu y çà")}).toString(),
              QStringLiteral(u"ÁRBOL, ÑU Y ÇÀ"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT lcase(?)"), {QStringLiteral(u"ÁRBOL Ñ")}).toString(),
              QStringLiteral(u"árbol ñ"));
    const QVariant none = db.scalar(QStringLiteral("SELECT UCase(NULL)"));
    EXPECT_TRUE(none.isNull());
}

TEST_F(DatabaseTest, BoundValuesComeBackUnchanged)
{
    Database db;
    makeDatabase(db, QStringLiteral("values.mdb"), kKey);
    QByteArray binary;
    for (int i = 1; i < 256; ++i)
        binary.append(char(i));
    // out is the value expected back; left invalid, it means the value must come back as it went
    // in.
    struct Case
    {
        QVariant in;
        QVariant out;
    };
    // Values that come back changed: a null QByteArray returns as an empty one, bool and int come
    // back as qlonglong, and 4000000000 keeps its value in the 64-bit integer.
    const Case cases[] = {
        {QStringLiteral(u"it's \"quoted\"\r\nnext\tline; DROP TABLE t; -- ñandú €"), {}},
        {QString(), QString()},
        {binary, {}},
        {QByteArray(), QByteArray("")},
        {true, qlonglong(1)},
        {false, qlonglong(0)},
        {int(-7), qlonglong(-7)},
        {uint(4000000000u), qlonglong(4000000000LL)},
        {qlonglong(9223372036854775807LL), {}},
        {2.5, {}},
        {QVariant(), {}},
    };
    for (const Case &c : cases) {
        // For cases without out, the bound value itself is expected, including an invalid QVariant
        // for NULL.
        const QVariant expected = c.out.isValid() ? c.out : c.in;
        // The table is emptied first so scalar reads only this case's row.
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM t")));
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {c.in})) << db.lastError().toStdString();
        const QVariant back = db.scalar(QStringLiteral("SELECT v FROM t"));
        // The type is checked on its own, so a number coming back as another numeric type fails
        // even where the values would compare equal.
        EXPECT_EQ(back.typeId(), expected.typeId()) << c.in.typeName();
        EXPECT_EQ(back, expected) << c.in.typeName();
        // A bound text is a value, never SQL: the table is still there.
        EXPECT_TRUE(db.hasTable(QStringLiteral("t")));
    }
}

TEST_F(DatabaseTest, StatementErrorsAreReported)
{
    Database db;
    makeDatabase(db, QStringLiteral("errors.mdb"), QString());
    const QString insert = QStringLiteral("INSERT INTO t VALUES (?)");
    // Refused in turn: a missing parameter, one too many, two statements in one text, an unknown
    // table, a QDate parameter, and a script whose second statement is bad.
    EXPECT_FALSE(db.exec(insert));
    EXPECT_FALSE(db.exec(insert, {1, 2}));
    EXPECT_FALSE(db.lastError().isEmpty());
    EXPECT_FALSE(db.exec(QStringLiteral("INSERT INTO t VALUES (1); DELETE FROM t")));
    EXPECT_FALSE(db.exec(QStringLiteral("SELECT * FROM nowhere")));
    EXPECT_FALSE(db.exec(insert, {QDate(2026, 12, 12)}));
    EXPECT_FALSE(db.execScript(QStringLiteral("CREATE TABLE u (x); bogus;")));
    bool ok = true;
    // With ok given, scalar reports failure through it and returns a null value.
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT nothing FROM t"), {}, &ok).isNull());
    EXPECT_FALSE(ok);
    // Bad SQL still yields a Statement; it reports not ok, yields no row and carries the error
    // text.
    Statement bad = db.query(QStringLiteral("SELEKT 1"));
    EXPECT_FALSE(bad.ok());
    EXPECT_FALSE(bad.next());
    EXPECT_FALSE(bad.error().isEmpty());

    // The statement refused for its parameters is usable again afterwards.
    EXPECT_TRUE(db.exec(insert, {1}));
    // A successful exec clears the error left by the refused ones.
    EXPECT_TRUE(db.lastError().isEmpty());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
}

TEST_F(DatabaseTest, SameStatementCanBeUsedWhileItIsOpen)
{
    Database db;
    makeDatabase(db, QStringLiteral("nested.mdb"), QString());
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO t VALUES (?)"), {i}));
    const QString sql = QStringLiteral("SELECT v FROM t WHERE v >= ? ORDER BY v");

    // The inner query uses the same SQL text while the outer one is still stepping; every pair
    // comes out, so the two are not the same running statement.
    QList<QPair<qint64, qint64>> pairs;
    Statement outer = db.query(sql, {1});
    while (outer.next()) {
        Statement inner = db.query(sql, {outer.intValue(0)});
        while (inner.next())
            pairs.append({outer.intValue(0), inner.intValue(0)});
    }
    EXPECT_TRUE(outer.ok());
    const QList<QPair<qint64, qint64>> expected{{1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 3}};
    EXPECT_EQ(pairs, expected);

    // A walk left half-way does not leak into the next use of the same text.
    {
        // Left after one row, then dropped at the end of the block.
        Statement partial = db.query(sql, {1});
        ASSERT_TRUE(partial.next());
    }
    // The same text with a new parameter must start from its first matching row, 2, not carry on
    // from the abandoned walk.
    Statement again = db.query(sql, {2});
    ASSERT_TRUE(again.next());
    EXPECT_EQ(again.intValue(0), 2);
    // value finds the column by name regardless of case: V reads the column v.
    EXPECT_EQ(again.value(QStringLiteral("V")).toLongLong(), 2);

    // A statement still held when the connection closes stops; it is finalized when it goes.
    db.close();
    EXPECT_FALSE(again.next());
    EXPECT_FALSE(again.ok());
}

TEST_F(DatabaseTest, TransactionsCommitOrLeaveNothing)
{
    Database db;
    const QString path = makeDatabase(db, QStringLiteral("tx.mdb"), kKey);
    const QString insert = QStringLiteral("INSERT INTO t VALUES (?)");
    const QString count = QStringLiteral("SELECT count(*) FROM t");
    {
        // A Transaction left without commit rolls back when it goes out of scope: the two inserts
        // are gone.
        Transaction tx(db);
        ASSERT_TRUE(tx.ok());
        EXPECT_TRUE(db.inTransaction());
        ASSERT_TRUE(db.exec(insert, {1}));
        ASSERT_TRUE(db.exec(insert, {2}));
    }
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.scalar(count).toInt(), 0);

    // begin, rollback and commit can also be called by hand.
    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(db.exec(insert, {3}));
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(db.scalar(count).toInt(), 0);

    {
        Transaction tx(db);
        ASSERT_TRUE(db.exec(insert, {4}));
        // t is empty after both rollbacks, so the first committed row gets rowid 1; changes counts
        // that one insert.
        EXPECT_EQ(db.lastInsertId(), 1);
        EXPECT_EQ(db.changes(), 1);
        EXPECT_TRUE(tx.commit());
    }
    // Reopening shows the committed row reached the keyed file.
    db.close();
    ASSERT_EQ(db.open(path, kKey), Result::Ok);
    EXPECT_EQ(db.scalar(count).toInt(), 1);
}

// A unit opened inside another is a savepoint of it: it goes back alone, or commits into the
// outer one, which still decides for both.
TEST_F(DatabaseTest, ANestedUnitIsASavepointOfTheOuterOne)
{
    Database db;
    makeDatabase(db, QStringLiteral("nested.mdb"), QString());
    const QString insert = QStringLiteral("INSERT INTO t VALUES (?)");
    const QString values = QStringLiteral("SELECT group_concat(v) FROM (SELECT v FROM t ORDER BY v)");
    {
        Transaction outer(db);
        ASSERT_TRUE(outer.ok());
        EXPECT_FALSE(outer.nested());
        ASSERT_TRUE(db.exec(insert, {1}));
        {
            // Not committed, this savepoint rolls back alone: 2 is gone while 1 stays.
            Transaction inner(db);
            ASSERT_TRUE(inner.ok());
            EXPECT_TRUE(inner.nested());
            ASSERT_TRUE(db.exec(insert, {2}));
        }
        {
            Transaction inner(db);
            ASSERT_TRUE(db.exec(insert, {3}));
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_TRUE(db.inTransaction());
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(db.scalar(values).toString(), QStringLiteral("1,3"));

    {
        // The inner commit only merges into the outer unit; the outer one is never committed, so 4
        // is discarded.
        Transaction outer(db);
        Transaction inner(db);
        ASSERT_TRUE(db.exec(insert, {4}));
        EXPECT_TRUE(inner.commit());
    }
    EXPECT_EQ(db.scalar(values).toString(), QStringLiteral("1,3"));

    // Inside a transaction the caller began by hand, too.
    ASSERT_TRUE(db.begin());
    {
        // A transaction begun by hand counts as the outer unit, so this one is nested and rolls
        // back 5 on its own.
        Transaction inner(db);
        EXPECT_TRUE(inner.nested());
        ASSERT_TRUE(db.exec(insert, {5}));
    }
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(db.scalar(values).toString(), QStringLiteral("1,3"));
}

// A statement that fails ends its unit at once: what the unit wrote is gone, every further
// statement of it is refused and its commit fails. The unit around it goes on.
TEST_F(DatabaseTest, AFailedStatementEndsItsUnit)
{
    Database db;
    makeDatabase(db, QStringLiteral("failed.mdb"), QString());
    // The primary key on u makes the second insert of 1 fail with a constraint error.
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE u (k PRIMARY KEY)")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO u VALUES (1)")));
    const QString insert = QStringLiteral("INSERT INTO t VALUES (?)");
    const QString count = QStringLiteral("SELECT count(*) FROM t");
    {
        Transaction unit(db);
        ASSERT_TRUE(db.exec(insert, {1}));
        // The failure ends the unit at once: its insert of 1 is undone and no transaction stays
        // open.
        EXPECT_FALSE(db.exec(QStringLiteral("INSERT INTO u VALUES (1)")));
        EXPECT_EQ(db.lastErrorCode(), kConstraint);
        EXPECT_FALSE(unit.ok());
        EXPECT_FALSE(db.inTransaction());
        EXPECT_FALSE(db.exec(insert, {2}));
        // The refusal keeps the failure that ended the unit in lastError, so it still reads
        // UNIQUE.
        EXPECT_TRUE(db.lastError().contains(QLatin1String("UNIQUE"))) << db.lastError().toStdString();
        // While the dead unit is in scope, even a new Transaction is refused.
        EXPECT_FALSE(Transaction(db).ok());
        EXPECT_FALSE(unit.commit());
    }
    EXPECT_EQ(db.scalar(count).toInt(), 0);

    {
        Transaction outer(db);
        ASSERT_TRUE(db.exec(insert, {1}));
        {
            Transaction inner(db);
            ASSERT_TRUE(db.exec(insert, {2}));
            // The failing statement ends only the inner unit; the outer unit survives, keeping 1
            // and later 4, so the sum is 5.
            EXPECT_FALSE(db.exec(QStringLiteral("SELEKT")));
            EXPECT_FALSE(inner.ok());
            EXPECT_TRUE(outer.ok());
            EXPECT_FALSE(db.exec(insert, {3}));
            EXPECT_FALSE(inner.commit());
        }
        ASSERT_TRUE(db.exec(insert, {4}));
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT sum(v) FROM t")).toInt(), 5);
    EXPECT_TRUE(db.exec(insert, {6}));   // outside any unit, nothing is refused
}

// A full disk: SQLite rolls the whole transaction back by itself. The data layer notices it,
// so nothing of the unit, nested or not, is written afterwards outside a transaction.
TEST_F(DatabaseTest, AnAutomaticRollbackEndsEveryOpenUnit)
{
    Database db;
    makeDatabase(db, QStringLiteral("full.mdb"), kKey);
    const QString insert = QStringLiteral("INSERT INTO t VALUES (?)");
    const QString count = QStringLiteral("SELECT count(*) FROM t");
    // The cap of four pages above the current size is too small for a megabyte zeroblob, so the
    // insert fails with SQLITE_FULL.
    const int pages = db.scalar(QStringLiteral("PRAGMA page_count")).toInt();
    ASSERT_TRUE(db.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 4)));
    const QString huge = QStringLiteral("INSERT INTO t VALUES (zeroblob(1000000))");
    {
        Transaction outer(db);
        ASSERT_TRUE(db.exec(insert, {1}));
        Transaction inner(db);
        ASSERT_TRUE(db.exec(insert, {2}));
        EXPECT_FALSE(db.exec(huge));
        EXPECT_EQ(db.lastErrorCode(), 13);   // SQLITE_FULL
        // SQLite rolled everything back, and both units notice it: every write and commit after it
        // is refused.
        EXPECT_FALSE(db.inTransaction());
        EXPECT_FALSE(inner.ok());
        EXPECT_FALSE(outer.ok());
        EXPECT_FALSE(db.exec(insert, {3}));
        EXPECT_FALSE(inner.commit());
        EXPECT_FALSE(db.exec(insert, {4}));
        EXPECT_FALSE(outer.commit());
        EXPECT_FALSE(db.lastError().isEmpty());
    }
    // Neither 1 nor 2 survived; once both units are gone, a plain write works again.
    EXPECT_EQ(db.scalar(count).toInt(), 0);
    EXPECT_TRUE(db.exec(insert, {5}));
    EXPECT_EQ(db.scalar(count).toInt(), 1);
}

// Reads against one snapshot: a read unit of its own, or nothing inside an open transaction.
TEST_F(DatabaseTest, AReadUnitHoldsOneSnapshotAndAddsNothingInsideATransaction)
{
    Database db;
    const QString path = makeDatabase(db, QStringLiteral("read.mdb"), QString());
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    Database other;
    ASSERT_EQ(other.open(path, QString()), Result::Ok);
    {
        // A read unit opens a transaction on db, so the count reads from one snapshot.
        const ReadTransaction read(db);
        EXPECT_TRUE(read.ok());
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
        EXPECT_TRUE(db.inTransaction());
        // The snapshot holds the file: a writer cannot commit meanwhile. Its refused commit
        // reports the failure and leaves nothing written and no transaction open.
        ASSERT_TRUE(other.exec(QStringLiteral("PRAGMA busy_timeout = 0")));
        // Begin and insert succeed; only the commit, which needs the file free of readers, is
        // refused.
        Transaction write(other);
        ASSERT_TRUE(write.ok());
        ASSERT_TRUE(other.exec(QStringLiteral("INSERT INTO t VALUES (9)")));
        EXPECT_FALSE(write.commit());
        EXPECT_FALSE(other.lastError().isEmpty());
        EXPECT_FALSE(other.inTransaction());
        EXPECT_FALSE(write.ok());
    }
    // The refused commit left no trace of 9 in the file.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t WHERE v = 9")).toInt(), 0);
    EXPECT_FALSE(db.inTransaction());
    // With the read unit gone, the other connection can write again.
    EXPECT_TRUE(other.exec(QStringLiteral("INSERT INTO t VALUES (2)")));
    {
        Transaction write(db);
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO t VALUES (3)")));
        {
            // Inside an open write transaction the read unit adds nothing, and its end must not
            // end the write.
            const ReadTransaction read(db);
            EXPECT_TRUE(read.ok());
        }
        EXPECT_TRUE(db.inTransaction());
        EXPECT_TRUE(write.commit());
    }
    // Rows 1, 2 and 3: the first insert, the other connection's and this transaction's.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 3);
}

// Another connection's write lock: a write waits for it up to the busy timeout, and the time
// slept is counted; under NoBusyWait it fails at once, waits nothing and tells the lock, and
// the timeout comes back afterwards.
TEST_F(DatabaseTest, AWriteWaitsForAnotherConnectionsLockUnlessToldNotTo)
{
    Database db;
    const QString path = makeDatabase(db, QStringLiteral("busy.mdb"), QString());
    // A new connection waits 5000 ms on a lock.
    EXPECT_EQ(db.busyTimeout(), 5000);
    Database other;
    ASSERT_EQ(other.open(path, QString()), Result::Ok);
    // BEGIN IMMEDIATE takes the write lock on the other connection and holds it until its
    // ROLLBACK.
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN IMMEDIATE")));

    db.setBusyTimeout(30);
    {
        Transaction write(db);
        EXPECT_FALSE(write.ok());
    }
    EXPECT_TRUE(db.lastErrorBusy());
    // Each refused write adds the full timeout to busyWaitedMs: 30 after the begin, 60 after the
    // insert.
    EXPECT_EQ(db.busyWaitedMs(), 30);
    EXPECT_FALSE(db.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    EXPECT_EQ(db.busyWaitedMs(), 60);
    {
        // NoBusyWait sets the timeout to 0 for its scope and puts back 30 on exit; its failures
        // add nothing to the 60 already waited.
        const NoBusyWait noWait(db);
        EXPECT_EQ(db.busyTimeout(), 0);
        Transaction write(db);
        EXPECT_FALSE(write.ok());
        EXPECT_TRUE(db.lastErrorBusy());
        EXPECT_FALSE(db.exec(QStringLiteral("INSERT INTO t VALUES (2)")));
        // Reading is not refused.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 0);
    }
    EXPECT_EQ(db.busyWaitedMs(), 60);
    EXPECT_EQ(db.busyTimeout(), 30);

    // With the lock released, a write succeeds even without waiting, and the busy flag clears.
    ASSERT_TRUE(other.exec(QStringLiteral("ROLLBACK")));
    {
        const NoBusyWait noWait(db);
        EXPECT_TRUE(db.exec(QStringLiteral("INSERT INTO t VALUES (3)")));
    }
    EXPECT_FALSE(db.lastErrorBusy());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
}

TEST_F(DatabaseTest, ListsTablesAndColumnsAsCreated)
{
    Database db;
    makeDatabase(db, QStringLiteral("tables.mdb"), QString());
    // AUTOINCREMENT makes SQLite add sqlite_sequence, which tables() must leave out; the doubled
    // quote inside the third name is a quote character in the name.
    ASSERT_TRUE(db.execScript(QStringLiteral(
        "CREATE TABLE Zeta (ID INTEGER PRIMARY KEY AUTOINCREMENT, Nombre TEXT COLLATE JET);"
        "CREATE TABLE alfa (x);"
        "CREATE TABLE \"odd \"\"name\" (Col);")));
    // Tables come back in creation order with their names as created, the quote unescaped.
    EXPECT_EQ(db.tables(), (QStringList{QStringLiteral("t"), QStringLiteral("Zeta"),
                                        QStringLiteral("alfa"), QStringLiteral("odd \"name")}));
    EXPECT_TRUE(db.hasTable(QStringLiteral("Zeta")));
    // hasTable matches the name exactly, case included.
    EXPECT_FALSE(db.hasTable(QStringLiteral("zeta")));
    EXPECT_FALSE(db.tables().contains(QStringLiteral("sqlite_sequence")));
    EXPECT_EQ(db.columns(QStringLiteral("Zeta")), (QStringList{QStringLiteral("ID"), QStringLiteral("Nombre")}));
    EXPECT_EQ(db.columns(QStringLiteral("odd \"name")), QStringList{QStringLiteral("Col")});
    // An unknown table gives an empty list, not an error.
    EXPECT_TRUE(db.columns(QStringLiteral("missing")).isEmpty());
}

} // namespace
