/*
 * Tests the data module TDatos and the DatabaseName helpers against a real database made by
 * ProgramFolderFixture or ConnectedDatabase. A TDatos is connected with conectar, and then
 * abrir_tablas opens and checks the tables. It reconnects when needed and adds later columns to
 * older databases. Reads, settings, vouchers, occupancy rates and the accounts query all work on
 * what it opened. Several tests first change the schema with raw SQL through db() to check the
 * failures. Others check that errors come from the Datos language file and that the database file
 * ends up owner-only.
 */
#include "ConnectedDatabase.h"
#include "ProgramFolderFixture.h"

#include "DatabaseName.h"
#include "LanguageFile.h"
#include "Umdatos.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <vector>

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
    // withMdb appends .mdb unless the name already ends in lowercase .mdb. So "Orvel.MDB" gets a
    // second suffix, an inner ".mdb" does not count, and the empty name becomes ".mdb".
    for (const auto &c : cases)
        EXPECT_EQ(DatabaseName::withMdb(QString::fromUtf8(c.given)), QString::fromUtf8(c.expected))
            << c.given;
}

TEST(DatabaseName, ImportedCopyTakesTheFirstFreeNumber)
{
    ProgramFolderFixture folder;
    const QString dir = folder.databaseFolder();
    // The copy's name is BD~, a number, then the given name; with no copies present the number is
    // 0.
    EXPECT_EQ(DatabaseName::importedCopyName(dir, QStringLiteral("x.mdb")), QStringLiteral("BD~0x.mdb"));
    for (const char *name : {"BD~0x.mdb", "BD~1x.mdb"}) {
        QFile file(dir + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // With BD~0x.mdb and BD~1x.mdb present, the first free number is 2.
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
    // A new database holds a single operator, ADMIN.
    EXPECT_EQ(datos.operadores(), QStringList{QStringLiteral("ADMIN")});
    EXPECT_TRUE(datos.comprobar_pass_operador(QStringLiteral("ADMIN"), QStringLiteral("admin")));
    // Passwords and operator names are both compared case-sensitively, so "Admin" as password and
    // "admin" as login both fail.
    EXPECT_FALSE(datos.comprobar_pass_operador(QStringLiteral("ADMIN"), QStringLiteral("Admin")));
    EXPECT_FALSE(datos.comprobar_pass_operador(QStringLiteral("admin"), QStringLiteral("admin")));
    // An unknown operator is refused even with an empty password.
    EXPECT_FALSE(datos.comprobar_pass_operador(QStringLiteral("nobody"), QString()));
}

TEST(DataModule, ReopensAfterTheToolsPanelClosedTheConnection)
{
    ProgramFolderFixture folder;
    folder.makeDatabase();
    TDatos datos;
    ASSERT_EQ(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
    // After desconectar, abrir_tablas connects again by itself before opening the tables.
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
        // The schema is damaged through the live connection before abrir_tablas, which must then
        // fail and name the table it lacks.
        ASSERT_TRUE(datos.db().exec(QString::fromUtf8(c.sql))) << datos.ultimoError().toStdString();
        QString error;
        EXPECT_FALSE(datos.abrir_tablas(&error));
        EXPECT_TRUE(error.contains(QLatin1String(c.named))) << error.toStdString();
    }
}

// A database made before the console kept a stopped use's state, its charged seconds, the
// moment of a use's stored time and the supervision's last count gets them when it is opened,
// as the schema declares them, and keeps its rows.
TEST(DataModule, ADatabaseWithoutTheLaterColumnsGetsThemWhenOpened)
{
    ProgramFolderFixture folder;
    folder.makeDatabase();
    TDatos datos;
    ASSERT_EQ(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
    Database &db = datos.db();
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO puestos (npuesto, ip, tiempo) VALUES (4, '10.0.0.4', 77)")));
    // The current column list, minus the three later columns, is used to rebuild puestos. If
    // removeOne fails, that column is missing from the schema.
    QStringList viejas = db.columns(QStringLiteral("puestos"));
    for (const char *nueva : {"segundos_cobrados", "estado_uso", "instante_tiempo"})
        ASSERT_TRUE(viejas.removeOne(QLatin1String(nueva))) << nueva;
    // The copy holds only the kept columns and their rows, and then it replaces puestos. Dropping
    // supervision leaves that table missing too.
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE viejo AS SELECT %1 FROM puestos").arg(viejas.join(QLatin1Char(',')))));
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE puestos")));
    ASSERT_TRUE(db.exec(QStringLiteral("ALTER TABLE viejo RENAME TO puestos")));
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE supervision")));

    QString error;
    ASSERT_TRUE(datos.abrir_tablas(&error)) << error.toStdString();
    // Station 4's row keeps tiempo 77, and each added column reads 0, so the concatenation is
    // "77/0/0/0".
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT tiempo || '/' || segundos_cobrados || '/' || estado_uso || '/' || "
                                       "instante_tiempo FROM puestos WHERE npuesto = 4")).toString(),
              QStringLiteral("77/0/0/0"));
    // A row with vivo_hasta 5 in the recreated supervision table shows whether a second opening
    // recreates it.
    EXPECT_TRUE(db.exec(QStringLiteral("INSERT OR REPLACE INTO supervision (ID, vivo_hasta) VALUES (1, 5)")));
    // Opened again, nothing more is added.
    EXPECT_TRUE(datos.abrir_tablas(&error)) << error.toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT vivo_hasta FROM supervision")).toInt(), 5);
}

TEST(DataModule, ReadsTheSingleRows)
{
    ProgramFolderFixture folder;
    folder.makeDatabase();
    TDatos datos;
    ASSERT_EQ(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
    // opcion and webconfig read one column of a single settings row; an unknown column gives a
    // null value rather than an error.
    EXPECT_GT(datos.opcion(QStringLiteral("ping")).toInt(), 0);
    EXPECT_FALSE(datos.webconfig(QStringLiteral("fin")).isNull());
    EXPECT_TRUE(datos.opcion(QStringLiteral("no_such_column")).isNull());
}

TEST(DataModule, VoucherDurationText)
{
    const struct {
        qint32 minutos;
        const char *texto;
    } cases[] = {{0, "0:00:00"}, {1, "0:01:00"}, {90, "1:30:00"}, {600, "10:00:00"}, {1501, "25:01:00"},
                   {INT32_MAX, "596523:14:07"}};
    for (const auto &c : cases) {
        TBono bono;
        bono.tiempo_bono = c.minutos;
        // BonosCalcFields is static and fills tiempo_bono_str from tiempo_bono alone.
        TDatos::BonosCalcFields(bono);
        EXPECT_EQ(bono.tiempo_bono_str, QString::fromUtf8(c.texto)) << c.minutos;
    }
}

// A voucher whose code is taken is refused with "CodigoDup" under "Atencion" and changes nothing.
TEST(DataModule, VoucherWithATakenCodeIsRefused)
{
    ConnectedDatabase bd;
    TMensajeDatos mensaje;
    // The fourth field is the voucher's minutes; 60 shows below as 1:00:00.
    ASSERT_TRUE(bd.datos.guardar_bono({QStringLiteral("B1"), QStringLiteral("Hora"), 20000, 60, {}}, {}, &mensaje));
    ASSERT_TRUE(bd.datos.guardar_bono({QStringLiteral("B2"), QStringLiteral("Dos"), 30000, 120, {}}, {}, &mensaje));
    EXPECT_TRUE(mensaje.texto.isEmpty());

    // "b1" collides with "B1", so the taken-code check ignores case.
    EXPECT_FALSE(bd.datos.guardar_bono({QStringLiteral("b1"), QStringLiteral("Otra"), 1, 5, {}}, {}, &mensaje));
    EXPECT_EQ(mensaje.titulo, QStringLiteral("Atención"));
    EXPECT_EQ(mensaje.texto, LanguageFile(QStringLiteral("Datos")).text(QStringLiteral("CodigoDup"), 1));
    // mensaje is reset so that the next refusal has to fill it again.
    mensaje = {};
    // Saving code B1 with B2 as the second argument is blocked by the existing B1.
    EXPECT_FALSE(bd.datos.guardar_bono({QStringLiteral("B1"), QStringLiteral("Dos"), 30000, 120, {}},
                                       QStringLiteral("B2"), &mensaje));
    EXPECT_FALSE(mensaje.texto.isEmpty());

    // Both vouchers are listed in code order, unchanged by the refused saves.
    const QList<TBono> bonos = bd.datos.bonos();
    ASSERT_EQ(bonos.size(), 2);
    EXPECT_EQ(bonos.at(0).CODIGO, QStringLiteral("B1"));
    EXPECT_EQ(bonos.at(0).tiempo_bono_str, QStringLiteral("1:00:00"));
    EXPECT_EQ(bonos.at(1).CODIGO, QStringLiteral("B2"));
    EXPECT_EQ(bonos.at(1).tiempo_bono_str, QStringLiteral("2:00:00"));
}

// Each rate's label runs to the next rate's start minus one; the last one to the number of
// stations; the column holds 15 characters.
TEST(DataModule, OccupancyRateLabels)
{
    const struct {
        std::vector<int> desde;
        int puestos;
        std::vector<const char *> labels;
    } cases[] = {
        {{}, 4, {}},
        {{1}, 4, {"From 1 to 4"}},
        {{5, 1, 10}, 12, {"From 1 to 4", "From 5 to 9", "From 10 to 12"}},
        {{10000, 100000}, 3, {"From 10000 to 9", "From 100000 to "}},
    };
    // Rows are inserted in the given order, but labels come back sorted by start. For example, {5,
    // 1, 10} with 12 stations gives 1–4, 5–9 and 10–12, and an empty table gives no labels.
    for (const auto &c : cases) {
        ConnectedDatabase bd;
        for (int n : c.desde)
            ASSERT_TRUE(bd.sql("INSERT INTO tareocupacion (npuestosocup, id_tar, tarifa) VALUES (?, 1, 't')", {n}));
        // The last label's end is the count of stations that puesto_en_bd adds to puestos.
        for (int n = 1; n <= c.puestos; ++n)
            ASSERT_TRUE(bd.puesto_en_bd(n, QStringLiteral("10.0.0.%1").arg(n)));
        // In the last case the full labels "From 10000 to 99999" and "From 100000 to 3" are cut to
        // their first 15 characters.
        const QList<TTarOcup> filas = bd.datos.tareocupacion();
        ASSERT_EQ(filas.size(), qsizetype(c.labels.size()));
        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ(filas.at(qsizetype(i)).label, QString::fromUtf8(c.labels[i]));
    }
}

// The accounts query is opened at loading, between contador and limites: an accounts table
// that lacks one of its columns fails the loading; it lists every account but those of type 9.
TEST(DataModule, AccountsQueryIsOpenedAtLoading)
{
    {
        ConnectedDatabase bd;
        ASSERT_TRUE(bd.cuenta_en_bd(QStringLiteral("zoe"), QStringLiteral("p"), "1", 0));
        ASSERT_TRUE(bd.cuenta_en_bd(QStringLiteral("ana"), QStringLiteral("p"), "2", 0));
        ASSERT_TRUE(bd.cuenta_en_bd(QStringLiteral("tec"), QStringLiteral("p"), "9", 0));
        QString error;
        // The accounts are inserted before abrir_tablas, which runs the query that QSQLCuentas
        // then hands back for stepping.
        ASSERT_TRUE(bd.datos.abrir_tablas(&error)) << error.toStdString();
        QStringList logins;
        Statement q = bd.datos.QSQLCuentas();
        while (q.next())
            logins << q.text(0);
        // The type 9 account is left out, and the rest come sorted by login: ana comes before zoe
        // although it was inserted after.
        EXPECT_EQ(logins, (QStringList{QStringLiteral("ana"), QStringLiteral("zoe")}));
    }
    ConnectedDatabase bd;
    ASSERT_TRUE(bd.sql("ALTER TABLE cuentas RENAME TO cuentas_viejas"));
    // A cuentas table with only four of its columns makes the query fail during loading, with a
    // Spanish message.
    ASSERT_TRUE(bd.sql("CREATE TABLE cuentas (Login TEXT, Nombre TEXT, Tipo TEXT, Tarifa TEXT)"));
    QString error;
    EXPECT_FALSE(bd.datos.abrir_tablas(&error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("No se pueden leer las cuentas"))) << error.toStdString();
}

// Once opciones is open the settings write straight into its one row; a table with no row
// gets it with the first setting.
TEST(DataModule, SettingsWriteIntoTheOneOptionsRow)
{
    for (const bool vacia : {false, true}) {
        ConnectedDatabase bd;
        // Deleting the only row checks that the first setting written inserts it.
        if (vacia) {
            ASSERT_TRUE(bd.sql("DELETE FROM opciones"));
        }
        QString error;
        ASSERT_TRUE(bd.datos.abrir_tablas(&error)) << error.toStdString();
        EXPECT_TRUE(bd.datos.poner_opcion(QStringLiteral("ping"), 7));
        EXPECT_TRUE(bd.datos.poner_opcion(QStringLiteral("alarmaprepago"), 120));
        // An unknown setting name fails instead of writing anywhere.
        EXPECT_FALSE(bd.datos.poner_opcion(QStringLiteral("no_such_column"), 1));
        // On either path, two settings leave exactly one row.
        EXPECT_EQ(bd.valor("SELECT count(*) FROM opciones").toInt(), 1);
        EXPECT_EQ(bd.datos.opcion(QStringLiteral("ping")).toInt(), 7);
        EXPECT_EQ(bd.datos.opcion(QStringLiteral("alarmaprepago")).toInt(), 120);
    }
}

namespace {

void corromper(const QString &path)
{
    QFile f(path);
    // ReadWrite keeps the file's length, so the 200 bytes of 0xff overwrite in place.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(100);   // the first page's tree, right after the file header
    f.write(QByteArray(200, '\xff'));
}

} // namespace

// The data module's failures are told in the console's language (Spanish here), not in the
// engine's English; a database left readable by others is closed to them when opened.
TEST(DataModule, FailuresAreToldInTheConsolesLanguage)
{
    ProgramFolderFixture folder;
    const LanguageFile textos(QStringLiteral("Datos"));
    const QString ruta = folder.makeDatabase();
    TDatos datos;
    // A name with no file gives Missing, and the message ends with the path in the database
    // folder.
    EXPECT_EQ(datos.conectar(QStringLiteral("Otra.mdb"), QString()), Database::OpenResult::Missing);
    EXPECT_TRUE(datos.ultimoError().startsWith(QStringLiteral("No se encuentra el fichero ")));
    EXPECT_TRUE(datos.ultimoError().endsWith(QStringLiteral("database/Otra.mdb.")));

    // When the file is read-only for everyone, opening fails with the BDSoloLectura text instead
    // of an engine message.
    ASSERT_EQ(::chmod(QFile::encodeName(ruta).constData(), 0444), 0);
    EXPECT_EQ(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Failed);
    EXPECT_EQ(datos.ultimoError(), textos.text(QStringLiteral("BDSoloLectura"), 1));

    ASSERT_EQ(::chmod(QFile::encodeName(ruta).constData(), 0644), 0);
    // Opening at 0644 succeeds and narrows the mode to 0600.
    ASSERT_EQ(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ruta).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode_t(0600));
    // Disconnecting first makes abrir_tablas reopen the file after it has been damaged.
    datos.desconectar();

    corromper(ruta);
    QString error;
    EXPECT_FALSE(datos.abrir_tablas(&error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("No se puede abrir la base de datos "))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(textos.text(QStringLiteral("BDDanada"), 1))) << error.toStdString();
    // None of the engine's English message appears in the error.
    EXPECT_FALSE(error.contains(QStringLiteral("malformed")));
}

// A change that an earlier failure rolled back is refused in the console's language, naming
// that failure, with no English words of the engine.
TEST(DataModule, ARolledBackChangeIsToldInTheConsolesLanguage)
{
    ProgramFolderFixture folder;
    folder.makeDatabase();
    const LanguageFile textos(QStringLiteral("Datos"));
    TDatos datos;
    ASSERT_EQ(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
    // Inserted before the transaction, so the same insert inside it fails with ValorNoPermitido.
    ASSERT_TRUE(datos.db().exec(QStringLiteral("INSERT INTO cuentas (Login, Tipo) VALUES ('ana', '0')")));
    const QString esperado = textos.text(QStringLiteral("CambioDeshecho"), 1)
                                 .arg(textos.text(QStringLiteral("ValorNoPermitido"), 1));
    // The transaction holds the changes open until commit; the first update inside it succeeds.
    Transaction cambio(datos.db());
    EXPECT_TRUE(datos.db().exec(QStringLiteral("UPDATE cuentas SET Tipo = '1'")));
    EXPECT_FALSE(datos.db().exec(QStringLiteral("INSERT INTO cuentas (Login, Tipo) VALUES ('ana', '0')")));
    EXPECT_EQ(datos.ultimoError(), textos.text(QStringLiteral("ValorNoPermitido"), 1));
    // After that failure, any further statement in the same transaction is refused with
    // CambioDeshecho, which embeds the earlier failure's text.
    EXPECT_FALSE(datos.db().exec(QStringLiteral("UPDATE cuentas SET Tipo = '2'")));
    EXPECT_EQ(datos.ultimoError(), esperado);
    // commit fails with the same message, and Tipo reads '0' afterwards, so the first update was
    // undone too.
    EXPECT_FALSE(cambio.commit());
    EXPECT_EQ(datos.ultimoError(), esperado);
    EXPECT_EQ(esperado, QStringLiteral("No se ha guardado nada del cambio: Un valor está repetido o no está permitido."));
    EXPECT_EQ(datos.db().scalar(QStringLiteral("SELECT Tipo FROM cuentas WHERE Login = 'ana'")).toString(),
              QStringLiteral("0"));
}
