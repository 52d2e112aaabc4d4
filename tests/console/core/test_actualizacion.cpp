/*
 * Checks how a database's schema version is recognised and how the upgrade chain ActualizacionBD
 * brings each older version to the current one. Small schemas for each version are assembled from
 * SQL fragments and written to new databases. The chain then runs with a step library, and the
 * test reads its calls back from the file named in QUERLAN_REGISTRO. Each upgrade reports one line
 * per step through alLinea, which the fixture records together with whether saves were deferred at
 * that moment. The tests compare the steps called, the resulting tables and rows, and the file's
 * bytes and neighbours after success, failure or cancellation.
 */
#include "ProgramFolderFixture.h"

#include "ActualizacionBD.h"
#include "Database.h"
#include "DatabaseWork.h"
#include "PasswordHash.h"
#include "Schema.h"
#include "Umdatos.h"
#include "VersionBD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Turns C strings into a QStringList, so expected step names compare directly with what
// leerRegistro returns.
QStringList lista(std::initializer_list<const char *> textos)
{
    QStringList out;
    for (const char *t : textos)
        out << QString::fromUtf8(t);
    return out;
}

// Key of every database built by crearBase unless another is passed; detectar passes an empty one.
const QString kClave = QStringLiteral("clave de prueba");

// Small schemas of each older version, with what the chain needs to reach the current one.
const char *const kCuentas = "CREATE TABLE cuentas (Login TEXT, Pass TEXT, Escritorio INTEGER);";
// kCuentas plus BonoTiempo; the detection cases use this column to tell 3.21 from 3.2.
const char *const kCuentasBono = "CREATE TABLE cuentas (Login TEXT, Pass TEXT, Escritorio INTEGER, BonoTiempo INTEGER);";
const char *const kFranjas = "CREATE TABLE franjas (id_fran INTEGER PRIMARY KEY AUTOINCREMENT, franja_ini INTEGER, "
                             "franja_fin INTEGER, tarifa TEXT);";
// kFranjas plus dia; its presence separates 4.0007 and Dynamic 0007 from the versions without it.
const char *const kFranjasDia = "CREATE TABLE franjas (id_fran INTEGER PRIMARY KEY AUTOINCREMENT, franja_ini INTEGER, "
                                "franja_fin INTEGER, tarifa TEXT, dia INTEGER);";
// Two operators with plain passwords; the upgrade is expected to store them as hashes that still
// log in.
const char *const kOperadores = "CREATE TABLE operadores (ID INTEGER PRIMARY KEY AUTOINCREMENT, NOMBRE TEXT, PASS TEXT);"
                                "INSERT INTO operadores (NOMBRE, PASS) VALUES ('ADMIN', 'viejo'), ('PEPE', 'pepe1');";
const char *const kTasas = "CREATE TABLE tasas (IdTax INTEGER PRIMARY KEY AUTOINCREMENT, Nombre TEXT, valor REAL);";
const char *const kTareocupacion = "CREATE TABLE tareocupacion (id_tarocup INTEGER PRIMARY KEY AUTOINCREMENT, "
                                   "npuestosocup INTEGER, id_tar INTEGER, tarifa TEXT);";
const char *const kCategorias = "CREATE TABLE categorias (ID INTEGER PRIMARY KEY AUTOINCREMENT, des TEXT, menus TEXT);";
const char *const kImpresoras = "CREATE TABLE impresoras (ID INTEGER PRIMARY KEY AUTOINCREMENT, Nom TEXT);";
// Used only by the detection cases. It changes nothing by itself, and with impresoras, or with
// tareocupacion and categorias, the expected version is Menhirvista 2008.
const char *const kEsquemas = "CREATE TABLE esquemas (ID_ESQ INTEGER PRIMARY KEY AUTOINCREMENT, NOM TEXT);";

QString unidos(std::initializer_list<const char *> partes)
{
    QString sql;
    for (const char *p : partes)
        sql += QString::fromUtf8(p);
    return sql;
}

// Names not listed, such as 5.0, fall through to the fullest schema, the only one with impresoras.
QString esquemaVersion(const QString &version)
{
    if (version == QLatin1String("3.2"))
        return unidos({kCuentas, kFranjas, kOperadores});
    if (version == QLatin1String("3.21"))
        return unidos({kCuentasBono, kFranjas, kOperadores});
    if (version == QLatin1String("4.0"))
        return unidos({kCuentasBono, kFranjas, kOperadores, kTasas});
    if (version == QLatin1String("4.0007"))
        return unidos({kCuentasBono, kFranjasDia, kOperadores, kTasas, kCategorias});
    if (version == QLatin1String("Dynamic"))
        return unidos({kCuentasBono, kFranjas, kOperadores, kTasas, kTareocupacion});
    if (version == QLatin1String("SmartCard"))
        return unidos({kCuentasBono, kFranjas, kOperadores, kTasas, kTareocupacion, kCategorias});
    if (version == QLatin1String("Dynamic 0007"))
        return unidos({kCuentasBono, kFranjasDia, kOperadores, kTasas, kTareocupacion, kCategorias});
    return unidos({kCuentasBono, kFranjasDia, kOperadores, kTasas, kTareocupacion, kCategorias, kImpresoras});
}

// Uses EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value; a
// failure is reported and the path is still returned.
QString crearBase(const QString &path, const QString &sql, const QString &clave = kClave)
{
    QString error;
    EXPECT_TRUE(Database::create(path, clave, &error)) << error.toStdString();
    Database db;
    EXPECT_EQ(db.open(path, clave), Database::OpenResult::Ok);
    EXPECT_TRUE(db.execScript(sql)) << db.lastError().toStdString();
    return path;
}

// db is declared after dir, so it is destroyed first, and the database is closed before the
// temporary directory is removed at return.
QString detectar(const QString &sql)
{
    QTemporaryDir dir;
    const QString path = crearBase(dir.filePath(QStringLiteral("v.mdb")), sql, QString());
    Database db;
    db.open(path, QString());
    return VersionBD::detectar_version_bd(db);
}

// A missing or unreadable file gives an empty array, which still compares with a copy of the bytes
// taken earlier.
QByteArray contenido(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is removed after reading, so each upgrade in a loop is checked against its own calls
// only; empty lines such as a trailing newline are dropped.
QStringList leerRegistro(const QString &path)
{
    QStringList calls = QString::fromUtf8(contenido(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QFile::remove(path);
    return calls;
}

} // namespace

TEST(VersionBD, OneSmallSchemaPerRule)
{
    const struct {
        const char *nombre;
        QString sql;
        const char *version;
    } cases[] = {
        {"none of T C X, no bonus column", QString::fromUtf8(kCuentas), "3.2"},
        {"no accounts table at all", QStringLiteral("CREATE TABLE otra (a);"), "3.2"},
        {"the bonus column", QString::fromUtf8(kCuentasBono), "3.21"},
        {"the bonus column as part of a longer name", QStringLiteral("CREATE TABLE Cuentas (xBonoTiempoX);"), "3.21"},
        {"esquemas alone is not enough", unidos({kCuentas, kEsquemas}), "3.2"},
        {"X", unidos({kCuentas, kTasas}), "4.0"},
        {"X in a longer name, any case", QStringLiteral("CREATE TABLE misTasasViejas (a);"), "4.0"},
        {"C and X", unidos({kTasas, kCategorias}), "4.0007"},
        {"C alone", QString::fromUtf8(kCategorias), ""},
        {"T and X", unidos({kTasas, kTareocupacion}), "Dynamic"},
        {"T, C, X without dia", unidos({kTasas, kTareocupacion, kCategorias, kFranjas}), "SmartCard"},
        {"T, C, X without franjas", unidos({kTasas, kTareocupacion, kCategorias}), "SmartCard"},
        {"T, C, X with dia", unidos({kTasas, kTareocupacion, kCategorias, kFranjasDia}), "Dynamic 0007"},
        {"T, C, X, E without I", unidos({kTasas, kTareocupacion, kCategorias, kFranjasDia, kEsquemas}), "Dynamic 0007"},
        {"I without E", unidos({kTasas, kTareocupacion, kCategorias, kImpresoras}), "5.0"},
        {"I and E", unidos({kTasas, kTareocupacion, kCategorias, kImpresoras, kEsquemas}), "Menhirvista 2008"},
        {"T, C and E, no X", unidos({kTareocupacion, kCategorias, kEsquemas}), "Menhirvista 2008"},
        {"T and C only", unidos({kTareocupacion, kCategorias}), ""},
    };
    // Each schema gets its own temporary database with an empty key.
    for (const auto &c : cases)
        EXPECT_EQ(detectar(c.sql), QString::fromUtf8(c.version)) << c.nombre;
}

TEST(VersionBD, TheCurrentSchemaIsCurrent)
{
    // The fixture's database is the current schema, so it must detect as kActual.
    ProgramFolderFixture folder;
    const QString path = folder.makeDatabase();
    Database db;
    ASSERT_EQ(db.open(path, QString()), Database::OpenResult::Ok);
    EXPECT_EQ(VersionBD::detectar_version_bd(db), VersionBD::kActual);
}

class Actualizacion : public ::testing::Test
{
protected:
    // Points the step library at the record file and removes any earlier record, so the first
    // leerRegistro sees only this test's calls.
    void SetUp() override
    {
        qputenv("QUERLAN_REGISTRO", QFile::encodeName(m_registro));
        QFile::remove(m_registro);
    }
    void TearDown() override { qunsetenv("QUERLAN_REGISTRO"); }

    // Always Viejo.mdb in the fixture's database folder; tests that build several in a loop remove
    // it between iterations.
    QString base(const QString &version, const QString &extra = {})
    {
        return crearBase(m_folder.databaseFolder() + QStringLiteral("/Viejo.mdb"), esquemaVersion(version) + extra);
    }

    bool actualizar(const QString &path, const QString &libreria = QStringLiteral(MV_QUERLAN_REGISTRO))
    {
        ActualizacionBD chain(libreria, QStringLiteral("/nonexistent/menhirvista-jet"));
        chain.iteracionesHash = 2;
        // Records every line, and keeps m_aplazadas true only if BulkWrite was deferring saves
        // each time a line arrived.
        chain.alLinea = [this](const ActualizacionBD::Linea &l) {
            m_lineas.append(l);
            m_aplazadas = m_aplazadas && BulkWrite::defersSaves();
        };
        // Cleared on each call so a message from an earlier upgrade is not read as this one's.
        m_error.clear();
        return chain.actualizar(path, kClave, &m_error);
    }

    ProgramFolderFixture m_folder;
    // Built from m_folder, which is declared just above and so is constructed first.
    QString m_registro = m_folder.path() + QStringLiteral("/llamadas.txt");
    QList<ActualizacionBD::Linea> m_lineas;
    bool m_aplazadas = true;   // the room's saves waited at every line
    QString m_error;
};

// Each version runs its own steps, in order, and ends with the current schema.
TEST_F(Actualizacion, TheChainOfEachVersion)
{
    // Expected calls for each version, in order. A version enters the chain partway: 4.0007 leaves
    // out TRANS_40, which 4.0 runs, and Dynamic runs TRANS_40 but not DYNAMIC_BD.
    const struct {
        const char *version;
        std::initializer_list<const char *> llamadas;
    } cases[] = {
        {"3.2", {"TRANSFORMAR_BD", "MIGRACION_BD", "DYNAMIC_BD", "TRANS_40", "TRANS_50", "TRANS_MENHIRVISTA2008"}},
        {"3.21", {"MIGRACION_BD", "DYNAMIC_BD", "TRANS_40", "TRANS_50", "TRANS_MENHIRVISTA2008"}},
        {"4.0", {"DYNAMIC_BD", "TRANS_40", "TRANS_50", "TRANS_MENHIRVISTA2008"}},
        {"4.0007", {"DYNAMIC_BD", "TRANS_50", "TRANS_MENHIRVISTA2008"}},
        {"Dynamic", {"TRANS_40", "TRANS_50", "TRANS_MENHIRVISTA2008"}},
        {"SmartCard", {"TRANS_50", "TRANS_MENHIRVISTA2008"}},
        {"Dynamic 0007", {"TRANS_50", "TRANS_MENHIRVISTA2008"}},
        {"5.0", {"TRANS_MENHIRVISTA2008"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        const QString path = base(QString::fromUtf8(c.version));
        {
            Database db;
            ASSERT_EQ(db.open(path, kClave), Database::OpenResult::Ok);
            // The schema must first detect as the version named, so a wrong fragment set fails
            // here rather than showing up as a wrong chain.
            ASSERT_EQ(VersionBD::detectar_version_bd(db), QString::fromUtf8(c.version));
        }
        ASSERT_TRUE(actualizar(path)) << m_error.toStdString();
        // Saves were deferred at every line, and the deferral is over once actualizar returns.
        EXPECT_TRUE(m_aplazadas);
        EXPECT_FALSE(BulkWrite::defersSaves());
        EXPECT_EQ(leerRegistro(m_registro), lista(c.llamadas));
        Database db;
        ASSERT_EQ(db.open(path, kClave), Database::OpenResult::Ok);
        EXPECT_EQ(VersionBD::detectar_version_bd(db), VersionBD::kActual);
        QString error;
        EXPECT_TRUE(TDatos::comprobar_tablas(db, &error)) << error.toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM opciones")).toInt(), 1);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM webconfig")).toInt(), 1);
        EXPECT_TRUE(db.hasTable(QStringLiteral("impresoras")));
        // The print monitor's jobs have their table too.
        EXPECT_TRUE(db.hasTable(QStringLiteral("trabajos_impresion")));
        db.close();
        // No file remains at the copy path after a successful upgrade.
        EXPECT_FALSE(QFileInfo::exists(ActualizacionBD::ruta_copia(path)));
        // Removed so the next case's base creates Viejo.mdb again.
        QFile::remove(path);
    }
}

TEST_F(Actualizacion, OldOperatorPasswordsStillLogIn)
{
    const QString path = base(QStringLiteral("5.0"));
    ASSERT_TRUE(actualizar(path)) << m_error.toStdString();
    TDatos datos;
    ASSERT_EQ(datos.conectar(QStringLiteral("Viejo.mdb"), kClave), Database::OpenResult::Ok);
    // Both old plain passwords still log in. The check is case-sensitive, so PEPE1 fails where
    // pepe1 passes, and the stored value is now a hash.
    EXPECT_TRUE(datos.comprobar_pass_operador(QStringLiteral("ADMIN"), QStringLiteral("viejo")));
    EXPECT_TRUE(datos.comprobar_pass_operador(QStringLiteral("PEPE"), QStringLiteral("pepe1")));
    EXPECT_FALSE(datos.comprobar_pass_operador(QStringLiteral("PEPE"), QStringLiteral("PEPE1")));
    EXPECT_TRUE(PasswordHash::isHash(datos.db().scalar(QStringLiteral("SELECT PASS FROM operadores WHERE NOMBRE = 'PEPE'")).toString()));
    QString error;
    EXPECT_TRUE(datos.abrir_tablas(&error)) << error.toStdString();
}

TEST_F(Actualizacion, SmartCardCopiesTheBandsPerWeekday)
{
    // Two bands without dia, two accounts (one with a NULL password) and an old category are the
    // input of the SmartCard steps.
    const QString path = base(QStringLiteral("SmartCard"),
        QStringLiteral("INSERT INTO franjas (franja_ini, franja_fin, tarifa) VALUES (0, 36000, 'A'), (36000, 86400, 'B');"
                       "INSERT INTO cuentas (Login, Pass, Escritorio) VALUES ('ana', 'señal', 0), ('luis', NULL, 0);"
                       "INSERT INTO categorias (des, menus) VALUES ('Vieja', '1');"));
    ASSERT_TRUE(actualizar(path)) << m_error.toStdString();
    Database db;
    ASSERT_EQ(db.open(path, kClave), Database::OpenResult::Ok);
    // 18 rows: the two original bands keep dia NULL, and each is copied for dia 0 through 7, so 2
    // + 2 × 8 = 18.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM franjas")).toInt(), 18);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM franjas WHERE dia IS NULL")).toInt(), 2);
    for (int dia = 0; dia <= 7; ++dia)
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM franjas WHERE dia = ? AND "
                                           "((franja_ini = 0 AND franja_fin = 36000 AND tarifa = 'A') OR "
                                           "(franja_ini = 36000 AND franja_fin = 86400 AND tarifa = 'B'))"), {dia}).toInt(), 2)
            << dia;
    // A category All with menus 0123456789 is added beside the old one, making two.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM categorias WHERE des = 'All' AND menus = '0123456789'")).toInt(), 1);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM categorias")).toInt(), 2);
    // Both accounts end with escritorio 1. The password is upper-cased, ñ included, and a NULL
    // password stays NULL.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM cuentas WHERE escritorio = 1")).toInt(), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT Pass FROM cuentas WHERE Login = 'ana'")).toString(), QStringLiteral("SEÑAL"));
    EXPECT_TRUE(db.scalar(QStringLiteral("SELECT Pass FROM cuentas WHERE Login = 'luis'")).isNull());
}

TEST_F(Actualizacion, DynamicCopiesTheBandsAfterTheLibraryStep)
{
    const QString path = base(QStringLiteral("Dynamic"),
        QStringLiteral("INSERT INTO franjas (franja_ini, franja_fin, tarifa) VALUES (0, 86400, 'T1');"));
    ASSERT_TRUE(actualizar(path)) << m_error.toStdString();
    Database db;
    ASSERT_EQ(db.open(path, kClave), Database::OpenResult::Ok);
    // One band plus a copy for each dia from 0 to 7 gives 9, and group_concat shows each day
    // exactly once.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM franjas")).toInt(), 9);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT group_concat(dia) FROM (SELECT dia FROM franjas WHERE dia IS NOT NULL ORDER BY dia)")).toString(),
              QStringLiteral("0,1,2,3,4,5,6,7"));
}

// A missing library, or one without the exports: each step gets its line, nothing is replaced.
TEST_F(Actualizacion, WithoutTheLibraryEveryStepIsSkippedAndTheFileStays)
{
    // One path where no library exists, and one library that loads but lacks the step exports;
    // each is tried on two versions.
    const QString sinLibreria = m_folder.path() + QStringLiteral("/libquerlan.so");
    const QString sinPasos = QStringLiteral(MV_QUERLAN_SIN_PASOS);
    for (const auto &[version, libreria] : {std::pair{"3.2", sinLibreria}, std::pair{"5.0", sinLibreria},
                                            std::pair{"3.2", sinPasos}, std::pair{"SmartCard", sinPasos}}) {
        SCOPED_TRACE(version);
        SCOPED_TRACE(libreria.toStdString());
        m_lineas.clear();
        const QString path = base(QString::fromUtf8(version));
        const QByteArray before = contenido(path);
        // The upgrade fails with a message, and leaves the file's bytes unchanged and no copy.
        EXPECT_FALSE(actualizar(path, libreria));
        EXPECT_FALSE(m_error.isEmpty());
        EXPECT_EQ(contenido(path), before);
        EXPECT_FALSE(QFileInfo::exists(ActualizacionBD::ruta_copia(path)));
        // One line for each step of that version's chain, in the same order.
        const QList<VersionBD::Paso> pasos = VersionBD::pasos(QString::fromUtf8(version));
        ASSERT_EQ(m_lineas.size(), pasos.size());
        for (qsizetype i = 0; i < pasos.size(); ++i) {
            EXPECT_EQ(m_lineas[i].paso, VersionBD::nombre(pasos[i]));
            // The console's own step runs; every library step is skipped.
            EXPECT_EQ(m_lineas[i].tipo, pasos[i] == VersionBD::Paso::FranjasPorDia ? ActualizacionBD::Linea::Tipo::Hecho
                                                                                    : ActualizacionBD::Linea::Tipo::Omitido);
            // When the library loads but lacks a step, that line's detail names the step's export.
            if (libreria == sinPasos && pasos[i] != VersionBD::Paso::FranjasPorDia) {
                EXPECT_EQ(m_lineas[i].detalle, QLatin1String(VersionBD::exportacion(pasos[i])));
            }
        }
        QFile::remove(path);
    }
}

// A step that fails leaves nothing of the steps before it: the file stays byte for byte.
TEST_F(Actualizacion, AFailingStepRollsEverythingBack)
{
    const QString path = crearBase(m_folder.databaseFolder() + QStringLiteral("/Viejo.mdb"),
                                   unidos({kCuentas, kOperadores}));   // "3.2" without franjas
    const QByteArray before = contenido(path);
    // The chain fails partway, and its last line reports a failure at paso_trans_40, yet the file
    // keeps the bytes it had before the chain ran.
    EXPECT_FALSE(actualizar(path));
    EXPECT_EQ(contenido(path), before);
    EXPECT_FALSE(QFileInfo::exists(ActualizacionBD::ruta_copia(path)));
    ASSERT_FALSE(m_lineas.isEmpty());
    EXPECT_EQ(m_lineas.last().tipo, ActualizacionBD::Linea::Tipo::Fallido);
    EXPECT_EQ(m_lineas.last().paso, QStringLiteral("paso_trans_40"));
}

TEST_F(Actualizacion, ADatabaseWithoutOperatorsIsRefused)
{
    // An otherwise valid 5.0 schema with every operator deleted; the upgrade refuses with that
    // exact message and leaves the file as it was.
    const QString path = base(QStringLiteral("5.0"), QStringLiteral("DELETE FROM operadores;"));
    const QByteArray before = contenido(path);
    EXPECT_FALSE(actualizar(path));
    EXPECT_EQ(contenido(path), before);
    EXPECT_EQ(m_error, QStringLiteral("La base de datos no tiene ningún operador.")) << m_error.toStdString();
}

// Files under the copy's name (an archive the operator called so, a journal left by a killed
// upgrade) are never taken nor removed, whether the upgrade succeeds or fails: it copies beside
// them.
TEST_F(Actualizacion, FilesUnderTheCopysNameAreNeverTouched)
{
    // Three sets of files placed beforehand: the copy's name, a journal beside it, or both plus
    // Viejo~act2.mdb.
    const std::initializer_list<const char *> ocupantes[] = {
        {"Viejo~act.mdb"}, {"Viejo~act.mdb-journal"}, {"Viejo~act.mdb", "Viejo~act.mdb-journal", "Viejo~act2.mdb"}};
    for (const auto &ajenos : ocupantes) {
        for (const bool exito : {true, false}) {
            SCOPED_TRACE(exito ? "upgraded" : "failed");
            SCOPED_TRACE(*ajenos.begin());
            // Success uses a 5.0 schema; failure uses the 3.2 schema without franjas that fails at
            // paso_trans_40.
            const QString path = exito ? base(QStringLiteral("5.0"))
                                       : crearBase(m_folder.databaseFolder() + QStringLiteral("/Viejo.mdb"),
                                                   unidos({kCuentas, kOperadores}));
            const QString carpeta = m_folder.databaseFolder();
            QStringList esperados{QStringLiteral("Viejo.mdb")};
            for (const char *nombre : ajenos) {
                QFile f(carpeta + QLatin1Char('/') + QLatin1String(nombre));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(QByteArray("ajeno: ") + nombre);
                esperados << QLatin1String(nombre);
            }
            esperados.sort();
            EXPECT_EQ(actualizar(path), exito) << m_error.toStdString();
            // Hidden files are listed too, so any journal or copy left by the upgrade would show.
            // The folder must hold exactly Viejo.mdb and the files placed beforehand, with their
            // contents unchanged.
            const QStringList quedan = QDir(carpeta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
            EXPECT_EQ(quedan, esperados);
            for (const char *nombre : ajenos)
                EXPECT_EQ(contenido(carpeta + QLatin1Char('/') + QLatin1String(nombre)), QByteArray("ajeno: ") + nombre);
            Database db;
            ASSERT_EQ(db.open(path, kClave), Database::OpenResult::Ok);
            EXPECT_EQ(VersionBD::detectar_version_bd(db) == VersionBD::kActual, exito);
            db.close();
            // Every file is removed so the next combination starts from an empty folder.
            for (const QString &f : quedan)
                QFile::remove(carpeta + QLatin1Char('/') + f);
        }
    }
}

// Cancelled before a step: nothing changes and no copy is left.
TEST_F(Actualizacion, ACancelledUpgradeLeavesTheFile)
{
    const QString path = base(QStringLiteral("3.2"));
    const QByteArray before = contenido(path);
    // Built here instead of through actualizar so cancelado can be set; it turns true once two
    // lines have been reported.
    ActualizacionBD chain(QStringLiteral(MV_QUERLAN_REGISTRO), QStringLiteral("/nonexistent/menhirvista-jet"));
    chain.iteracionesHash = 2;
    int pasos = 0;
    chain.alLinea = [&pasos](const ActualizacionBD::Linea &) { ++pasos; };
    chain.cancelado = [&pasos] { return pasos >= 2; };
    QString error;
    EXPECT_FALSE(chain.actualizar(path, kClave, &error));
    EXPECT_TRUE(chain.cancelada());
    // Exactly two lines: once cancelado answers true, no further line is reported, and the chain
    // reports itself cancelled.
    EXPECT_EQ(pasos, 2);
    EXPECT_EQ(contenido(path), before);
    // Only the original file remains in the database folder, with no copy and no journal.
    EXPECT_EQ(QDir(m_folder.databaseFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Viejo.mdb")});
}
