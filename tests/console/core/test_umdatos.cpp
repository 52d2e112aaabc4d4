#include "ProgramFolderFixture.h"

#include "DatabaseName.h"
#include "Umdatos.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(DatabaseName, MdbRule)
{
    const struct {
        const char *given;
        const char *expected;
    } cases[] = {
        {"Orvel.mdb", "Orvel.mdb"},   {"Orvel", "Orvel.mdb"},
        {"Orvel.MDB", "Orvel.MDB.mdb"}, {"copia.2024", "copia.2024.mdb"},
        {"a.mdb.bak", "a.mdb.bak.mdb"}, {"", ".mdb"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DatabaseName::withMdb(QString::fromUtf8(c.given)), QString::fromUtf8(c.expected))
            << c.given;
}

TEST(DatabaseName, ImportedCopyTakesTheFirstFreeNumber)
{
    ProgramFolderFixture folder;
    const QString dir = folder.databaseFolder();
    EXPECT_EQ(DatabaseName::importedCopyName(dir, QStringLiteral("x.mdb")), QStringLiteral("BD~0x.mdb"));
    for (const char *name : {"BD~0x.mdb", "BD~1x.mdb"}) {
        QFile file(dir + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(DatabaseName::importedCopyName(dir, QStringLiteral("x.mdb")), QStringLiteral("BD~2x.mdb"));
}

TEST(DataModule, OpensTablesOfANewDatabase)
{
    ProgramFolderFixture folder;
    folder.makeDatabase();
    TDatos datos;
    ASSERT_EQ(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
    QString error;
    EXPECT_TRUE(datos.abrir_tablas(&error)) << error.toStdString();
    EXPECT_EQ(datos.operadores(), QStringList{QStringLiteral("ADMIN")});
    EXPECT_TRUE(datos.comprobar_pass_operador(QStringLiteral("ADMIN"), QStringLiteral("admin")));
    EXPECT_FALSE(datos.comprobar_pass_operador(QStringLiteral("ADMIN"), QStringLiteral("Admin")));
    EXPECT_FALSE(datos.comprobar_pass_operador(QStringLiteral("admin"), QStringLiteral("admin")));
    EXPECT_FALSE(datos.comprobar_pass_operador(QStringLiteral("nobody"), QString()));
}

TEST(DataModule, ReopensAfterTheToolsPanelClosedTheConnection)
{
    ProgramFolderFixture folder;
    folder.makeDatabase();
    TDatos datos;
    ASSERT_EQ(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
    datos.desconectar();
    QString error;
    EXPECT_TRUE(datos.abrir_tablas(&error)) << error.toStdString();
    EXPECT_TRUE(datos.conectado());
}

TEST(DataModule, MissingTableOrColumnFailsTheOpening)
{
    const struct {
        const char *sql;
        const char *named;
    } cases[] = {
        {"DROP TABLE tasas", "tasas"},
        {"ALTER TABLE contador RENAME TO contador_viejo", "contador"},
    };
    for (const auto &c : cases) {
        ProgramFolderFixture folder;
        folder.makeDatabase();
        TDatos datos;
        ASSERT_EQ(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        ASSERT_TRUE(datos.db().exec(QString::fromUtf8(c.sql))) << datos.ultimoError().toStdString();
        QString error;
        EXPECT_FALSE(datos.abrir_tablas(&error));
        EXPECT_TRUE(error.contains(QLatin1String(c.named))) << error.toStdString();
    }
}

TEST(DataModule, ReadsTheSingleRows)
{
    ProgramFolderFixture folder;
    folder.makeDatabase();
    TDatos datos;
    ASSERT_EQ(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
    EXPECT_GT(datos.opcion(QStringLiteral("ping")).toInt(), 0);
    EXPECT_FALSE(datos.webconfig(QStringLiteral("fin")).isNull());
    EXPECT_TRUE(datos.opcion(QStringLiteral("no_such_column")).isNull());
}
