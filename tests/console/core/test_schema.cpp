/*
 * Tests Schema::createDatabase for a plain database and one with a key holding quote characters.
 * It checks that every table of TDatos::tablas is made, that operadores has ID, NOMBRE and PASS
 * followed by the forty right columns in order, and that the single-row tables hold their
 * defaults. The admin operator must hold every right and a hashed password, and the file must be
 * owner-only. A failed creation must leave no new file behind and must not touch a file already
 * there.
 */
#include "Database.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "Umdatos.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Googletest picks up this overload for QString values, so failed comparisons print the text in
// quotes instead of raw bytes.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Passed as the last argument of every createDatabase call in these tests.
const int kFewIterations = 1000;
// Holds a quote, a double quote, a space and a non-ASCII letter, so any quoting or encoding slip
// when storing it makes verify fail.
const QString kAdminPassword = QStringLiteral(u"Ad'min \"ñ\"");

// The forty right columns of operadores, in the exact order they must follow ID, NOMBRE and PASS.
const QStringList kRights = {
    QStringLiteral("CONFPUE"), QStringLiteral("CONFOP"), QStringLiteral("CONFCUE"),
    QStringLiteral("CONFESQ"), QStringLiteral("CONFCON"), QStringLiteral("CONFBON"),
    QStringLiteral("CONFTIC"), QStringLiteral("CONFLOGS"), QStringLiteral("CONFPRINTER"),
    QStringLiteral("CUEADD"), QStringLiteral("CUEMOD"), QStringLiteral("CUEELI"),
    QStringLiteral("CUECRE"), QStringLiteral("CUEGES"), QStringLiteral("CUEIMP"),
    QStringLiteral("EDITCAT"), QStringLiteral("PRINTLABEL1"), QStringLiteral("READTAR"),
    QStringLiteral("RECORDTAR"), QStringLiteral("IMPLOGPAS"), QStringLiteral("DELCUECAD"),
    QStringLiteral("MODFECHACAD"), QStringLiteral("APAGA1"), QStringLiteral("APAGA2"),
    QStringLiteral("APAGA3"), QStringLiteral("DESADM"), QStringLiteral("DETCONT"),
    QStringLiteral("OCULARO"), QStringLiteral("APAGATODOS"), QStringLiteral("DESACTIVA"),
    QStringLiteral("ACTIVA"), QStringLiteral("LISTACT"), QStringLiteral("LISTCUE"),
    QStringLiteral("LISTMOV"), QStringLiteral("INFESTCLI"), QStringLiteral("INFESTPUE"),
    QStringLiteral("DISINFORMES"), QStringLiteral("GRUPOS"), QStringLiteral("CONFBONCOPIAS"),
    QStringLiteral("CUECOP"),
};

// The parameter is the database key: empty for the "Plain" run, quoted characters for the "Keyed"
// one.
class SchemaTest : public ::testing::TestWithParam<QString>
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("Orvel.mdb")); }

    void createAndOpen()
    {
        QString error;
        ASSERT_TRUE(Schema::createDatabase(path(), GetParam(), kAdminPassword, &error, kFewIterations))
            << error.toStdString();
        ASSERT_EQ(m_db.open(path(), GetParam()), Database::OpenResult::Ok) << m_db.lastError().toStdString();
    }

    // Declared before m_db, so m_db is destroyed first and its file is closed before the directory
    // is removed.
    QTemporaryDir m_dir;
    Database m_db;
};

TEST_P(SchemaTest, CreatesEveryTableOfTheDataModule)
{
    createAndOpen();
    for (const QString &table : TDatos::tablas())
        EXPECT_TRUE(m_db.hasTable(table)) << table.toStdString();
    EXPECT_EQ(m_db.columns(QStringLiteral("operadores")),
              QStringList({QStringLiteral("ID"), QStringLiteral("NOMBRE"), QStringLiteral("PASS")}) + kRights);
    // Exact column counts, so a column added or lost in these tables fails here.
    EXPECT_EQ(m_db.columns(QStringLiteral("opciones")).size(), 98);
    EXPECT_EQ(m_db.columns(QStringLiteral("webconfig")).size(), 28);
    EXPECT_EQ(m_db.columns(QStringLiteral("Grids")).size(), 26);
    // The mask covers the owner's, group's and others' bits but not the user bits, so only read
    // and write for the owner may be set.
    EXPECT_EQ(QFileInfo(path()).permissions() & QFileDevice::Permissions(0x7077),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_P(SchemaTest, AdminHoldsEveryRightAndAHashedPassword)
{
    createAndOpen();
    EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT count(*) FROM operadores")).toInt(), 1);
    // Asked for "admin" but stored as "ADMIN": the lookup ignores case.
    Statement admin = m_db.query(QStringLiteral("SELECT * FROM operadores WHERE NOMBRE = ?"),
                                 {QStringLiteral("admin")});
    ASSERT_TRUE(admin.next());
    EXPECT_EQ(admin.value(QStringLiteral("NOMBRE")).toString(), QStringLiteral("ADMIN"));
    for (const QString &right : kRights)
        EXPECT_EQ(admin.value(right), QVariant(qlonglong(1))) << right.toStdString();
    const QString stored = admin.value(QStringLiteral("PASS")).toString();
    EXPECT_TRUE(PasswordHash::isHash(stored));
    EXPECT_TRUE(PasswordHash::verify(kAdminPassword, stored));
    // The stored hash matches the chosen password and not the operator's name.
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("admin"), stored));

    // Operator names are unique ignoring case; a new operator's rights default to false.
    EXPECT_FALSE(m_db.exec(QStringLiteral("INSERT INTO operadores (NOMBRE) VALUES (?)"),
                           {QStringLiteral("Admin")}));
    ASSERT_TRUE(m_db.exec(QStringLiteral("INSERT INTO operadores (NOMBRE) VALUES (?)"),
                          {QStringLiteral("ana")}));
    EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT EDITCAT + CUECOP FROM operadores WHERE NOMBRE = 'ANA'")),
              QVariant(qlonglong(0)));
}

TEST_P(SchemaTest, WritesTheSingleRowsWithTheirDefaults)
{
    createAndOpen();
    // Each single-row table holds exactly one row, so SELECT without WHERE below reads that row.
    for (const char *table : {"opciones", "webconfig", "contador"}) {
        EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(), 1)
            << table;
    }
    const struct
    {
        const char *table;
        const char *column;
        QVariant value;
    } cases[] = {
        {"opciones", "ping", qlonglong(5)},
        {"opciones", "alarmaprepago", qlonglong(300)},
        {"opciones", "impresoratick", QStringLiteral("NoPrinter")},
        {"opciones", "pass_ini", QStringLiteral("          ")},
        {"opciones", "ini_time", QStringLiteral("     ")},
        {"opciones", "ini_copias", QStringLiteral("     ")},
        {"opciones", "ini_esquema", QStringLiteral("     ")},
        {"opciones", "ini_control", QStringLiteral("     ")},
        {"opciones", "Apertura_Modo", qlonglong(0)},
        {"opciones", "Apertura_Tiempo", qlonglong(0)},
        {"opciones", "cmb_1_val", qlonglong(4)},
        {"opciones", "contador", qlonglong(0)},
        {"opciones", "Host", qlonglong(0)},
        {"opciones", "porfranjas", qlonglong(0)},
        {"webconfig", "frecuencia", qlonglong(60)},
        {"webconfig", "smtp", QStringLiteral(" ")},
        {"webconfig", "port", QStringLiteral(" ")},
        {"webconfig", "de", QStringLiteral(" ")},
        {"webconfig", "to1", QStringLiteral(" ")},
        {"webconfig", "to2", QStringLiteral(" ")},
        {"webconfig", "inicio", qlonglong(0)},
        {"webconfig", "cada", qlonglong(0)},
        {"contador", "num_ticket", qlonglong(0)},
    };
    for (const auto &c : cases) {
        const QVariant value = m_db.scalar(
            QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(c.column), QLatin1String(c.table)));
        EXPECT_EQ(value, c.value) << c.table << "." << c.column;
    }
}

// The name generator labels the runs "Plain" and "Keyed".
INSTANTIATE_TEST_SUITE_P(Keys, SchemaTest, ::testing::Values(QString(), QStringLiteral("db'key\"")),
                         [](const auto &info) { return info.param.isEmpty() ? "Plain" : "Keyed"; });

TEST(SchemaFailure, LeavesNoFileBehind)
{
    QTemporaryDir dir;
    QString error;
    const QString file = dir.filePath(QStringLiteral("a.mdb"));
    // An empty admin password makes creation fail, and no file may be left.
    EXPECT_FALSE(Schema::createDatabase(file, QString(), QString(), &error, kFewIterations));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));

    const QString inMissingFolder = dir.filePath(QStringLiteral("absent/a.mdb"));
    error.clear();
    // A folder that does not exist must also fail without creating the file or the folder.
    EXPECT_FALSE(Schema::createDatabase(inMissingFolder, QString(), kAdminPassword, &error, kFewIterations));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(inMissingFolder));
}

TEST(SchemaFailure, LeavesAnExistingFileAlone)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("taken.mdb"));
    QFile taken(file);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("mine");
    taken.close();
    QString error;
    // An existing file is refused with an error mentioning "exists", and its bytes stay as
    // written.
    EXPECT_FALSE(Schema::createDatabase(file, QString(), kAdminPassword, &error, kFewIterations));
    EXPECT_TRUE(error.contains(QStringLiteral("exists"))) << error.toStdString();
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), QByteArray("mine"));
}

} // namespace
