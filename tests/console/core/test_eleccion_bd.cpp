/*
 * Tests EleccionBD, which decides which database the console opens. The Config.ini key Empresa/ID
 * becomes a file name that must stay inside the database folder. Reading or writing Config.ini
 * narrows its mode to 0600. The .mdb files of the database folder are listed and matched ignoring
 * case, and a file from elsewhere is copied in under a free "BD~n" prefix. A database without the
 * esquemas table counts as older. Every case builds its own ProgramFolderFixture before touching
 * Config.ini or the database folder, so no case sees another's files.
 */
#include "ConnectedDatabase.h"

#include "EleccionBD.h"
#include "IniFile.h"
#include "Paths.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

// Which database the console opens: the one Config.ini names, a file of the database folder,
// or a copy of one from elsewhere.
namespace {

// Creates or truncates ruta and returns true only when the open succeeds and every byte is
// written; an empty array gives a 0-byte file and true, since 0 == 0.
bool escribir(const QString &ruta, const QByteArray &bytes)
{
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns only the permission bits (mask 0777) from stat(), or 0 when stat fails, so a missing
// file can never match an expected 0600.
mode_t modo(const QString &ruta)
{
    struct stat st {};
    return ::stat(QFile::encodeName(ruta).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST(EleccionBD, LaBaseQueNombraConfigIni)
{
    struct Caso
    {
        const char *id;   // nullptr: no key
        const char *fichero;
        bool valida;
    };
    // "SALA.MDB" still gets ".mdb" while "sala.mdb" does not, so only a lower-case ".mdb" suffix
    // counts; "Sala.v2" shows that a full stop alone does not stop the suffix; a "..", "/" or "\\"
    // keeps the name as written but marks it not valid.
    const Caso casos[] = {
        {nullptr, "Orvel.mdb", true},
        {"Sala", "Sala.mdb", true},
        {"SALA.MDB", "SALA.MDB.mdb", true},
        {"sala.mdb", "sala.mdb", true},
        {"Sala.v2", "Sala.v2.mdb", true},
        {"../Sala.mdb", "../Sala.mdb", false},
        {"otra/Sala.mdb", "otra/Sala.mdb", false},
        {"otra\\Sala.mdb", "otra\\Sala.mdb", false},
    };
    for (const Caso &c : casos) {
        // A new fixture per case, so a key written for one case is gone when the next case runs
        // without a key.
        ProgramFolderFixture carpeta;
        if (c.id) {
            ASSERT_TRUE(IniFile(Paths::configIni()).writeString(QStringLiteral("Empresa"), QStringLiteral("ID"),
                                                               QString::fromUtf8(c.id)));
        }
        const EleccionBD::Configurada bd = EleccionBD::configurada();
        // With no key the id falls back to "Orvel.mdb", the same name as the file.
        const QString id = QString::fromUtf8(c.id ? c.id : "Orvel.mdb");
        EXPECT_EQ(bd.id, id);
        EXPECT_EQ(bd.fichero, QString::fromUtf8(c.fichero)) << c.fichero;
        EXPECT_EQ(bd.valida, c.valida) << c.fichero;
        EXPECT_EQ(bd.ruta_config, Paths::configIni());
    }
}

// Config.ini holds the viewers' passwords: left readable by others or read-only, it is closed
// to them and written as asked.
TEST(EleccionBD, ConfigIniSeCierraYSeEscribe)
{
    ProgramFolderFixture carpeta;
    ASSERT_TRUE(IniFile(Paths::configIni()).writeString(QStringLiteral("Empresa"), QStringLiteral("ID"),
                                                       QStringLiteral("Sala.mdb")));
    // The file is opened to others before reading, so the next check shows configurada() closing
    // it even when it only reads.
    ASSERT_EQ(::chmod(QFile::encodeName(Paths::configIni()).constData(), 0644), 0);
    EXPECT_EQ(EleccionBD::configurada().fichero, QStringLiteral("Sala.mdb"));
    EXPECT_EQ(modo(Paths::configIni()), mode_t(0600));
    // Read-only for everyone, yet recordar() must still store the new id and leave the file at
    // 0600 again.
    ASSERT_EQ(::chmod(QFile::encodeName(Paths::configIni()).constData(), 0444), 0);
    ASSERT_TRUE(EleccionBD::recordar(QStringLiteral("Otra")));
    EXPECT_EQ(IniFile(Paths::configIni()).readString(QStringLiteral("Empresa"), QStringLiteral("ID")),
              QStringLiteral("Otra"));
    // "Otra" was stored without an extension, and configurada() adds ".mdb" when reading it back.
    EXPECT_EQ(EleccionBD::configurada().fichero, QStringLiteral("Otra.mdb"));
    EXPECT_EQ(modo(Paths::configIni()), mode_t(0600));
}

TEST(EleccionBD, FicherosDeLaCarpeta)
{
    ProgramFolderFixture carpeta;
    const QString bd = carpeta.makeDatabase();
    // 1025 bytes is one byte past 1 KB and is expected as "2 KB", so sizes round up to whole
    // kilobytes; the empty file below stays "0 KB".
    ASSERT_TRUE(escribir(carpeta.databaseFolder() + QStringLiteral("/Sala.mdb"), QByteArray(1025, 'x')));
    ASSERT_TRUE(escribir(carpeta.databaseFolder() + QStringLiteral("/Vacia.mdb"), {}));
    // An empty name lists every file of the folder, sorted by name.
    const QList<EleccionBD::Fichero> todos = EleccionBD::ficheros({});
    QStringList nombres;
    for (const EleccionBD::Fichero &f : todos)
        nombres << f.nombre;
    EXPECT_EQ(nombres, (QStringList{QStringLiteral("Orvel.mdb"), QStringLiteral("Sala.mdb"), QStringLiteral("Vacia.mdb")}));
    ASSERT_EQ(todos.size(), 3);
    EXPECT_EQ(todos[0].tamano, EleccionBD::tamano_fichero(bd));
    EXPECT_EQ(todos[1].tamano, QStringLiteral("2 KB"));
    EXPECT_EQ(todos[2].tamano, QStringLiteral("0 KB"));
    // A name picks its file whatever its letter case.
    const QList<EleccionBD::Fichero> uno = EleccionBD::ficheros(QStringLiteral("SALA.MDB"));
    ASSERT_EQ(uno.size(), 1);
    EXPECT_EQ(uno[0].nombre, QStringLiteral("Sala.mdb"));
    // A name with no file gives an empty list, not an error.
    EXPECT_TRUE(EleccionBD::ficheros(QStringLiteral("Otra.mdb")).isEmpty());
    EXPECT_TRUE(EleccionBD::existe(QStringLiteral("sala.MDB")));
    EXPECT_FALSE(EleccionBD::existe(QStringLiteral("Otra.mdb")));
    // The tools' names: ".mdb" only where there is no full stop at all.
    EXPECT_EQ(EleccionBD::con_extension(QStringLiteral("Sala")), QStringLiteral("Sala.mdb"));
    // Unlike configurada(), which made "Sala.v2.mdb", con_extension leaves any name with a full
    // stop alone.
    EXPECT_EQ(EleccionBD::con_extension(QStringLiteral("Sala.bak")), QStringLiteral("Sala.bak"));
}

// A file from elsewhere is copied under the first free "BD~n" name, never over a copy there.
TEST(EleccionBD, ImportarUnaCopia)
{
    ProgramFolderFixture carpeta;
    QTemporaryDir fuera;
    const QString origen = fuera.filePath(QStringLiteral("Lejos.mdb"));
    ASSERT_TRUE(escribir(origen, "contenido de Lejos"));
    // "BD~0" is already taken, so the copy must take the next number rather than overwrite it.
    const QString ocupada = carpeta.databaseFolder() + QStringLiteral("/BD~0Lejos.mdb");
    ASSERT_TRUE(escribir(ocupada, "otra"));
    QString error;
    // The result is the copy's bare name inside the database folder: the prefix followed by the
    // source's own file name.
    EXPECT_EQ(EleccionBD::importar(origen, &error), QStringLiteral("BD~1Lejos.mdb"));
    QFile copia(carpeta.databaseFolder() + QStringLiteral("/BD~1Lejos.mdb"));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), QByteArray("contenido de Lejos"));
    QFile vieja(ocupada);
    ASSERT_TRUE(vieja.open(QIODevice::ReadOnly));
    EXPECT_EQ(vieja.readAll(), QByteArray("otra"));
    // A source that does not exist yields an empty name and a filled error text.
    EXPECT_EQ(EleccionBD::importar(fuera.filePath(QStringLiteral("Nada.mdb")), &error), QString());
    EXPECT_FALSE(error.isEmpty());
}

// A file whose name does not end in ".mdb" is copied under the name that is then opened.
TEST(EleccionBD, ImportarSinExtensionAbreLaCopia)
{
    ProgramFolderFixture carpeta;
    QTemporaryDir fuera;
    // No extension, another extension and an upper-case ".MDB": each must still give a name under
    // which the copied bytes are found.
    for (const char *nombre : {"Lejos", "Lejos.bak", "Lejos.MDB"}) {
        SCOPED_TRACE(nombre);
        const QString origen = fuera.filePath(QString::fromUtf8(nombre));
        ASSERT_TRUE(escribir(origen, nombre));
        QString error;
        const QString abierto = EleccionBD::importar(origen, &error);
        ASSERT_FALSE(abierto.isEmpty()) << error.toStdString();
        // The returned name is joined to the folder exactly as given, so whatever suffix importar
        // adds must be part of that name.
        QFile copia(carpeta.databaseFolder() + QLatin1Char('/') + abierto);
        ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
        EXPECT_EQ(copia.readAll(), QByteArray(nombre));
    }
}

// An open database without the table esquemas is of an older version.
TEST(EleccionBD, SinEsquemasEsAnterior)
{
    // A fresh connected database has the esquemas table, so it is not older until the table is
    // dropped.
    ConnectedDatabase bd;
    ASSERT_TRUE(bd.datos.conectado());
    EXPECT_FALSE(EleccionBD::es_anterior(bd.db()));
    ASSERT_TRUE(bd.sql("DROP TABLE esquemas"));
    EXPECT_TRUE(EleccionBD::es_anterior(bd.db()));
}

} // namespace
