/*
 * Tests Replica. validar_nombre checks an archive name. Purga copies the working database into an
 * archive, removes the chosen tables' rows from the working one, then compacts it. ConHistoria
 * seeds six days of tickets, lines and movements. Registro records the lines reported through
 * Replica::Avisos, counts progress calls and can ask for cancellation. After ejecutar, each check
 * reopens the database files directly to count rows. The cases cover a full purge, a partial
 * purge, a purge by date, cancellation, a copy that cannot be made, names like compaction
 * temporaries and an archive that already exists.
 */
#include "ConnectedDatabase.h"

#include "DatabaseWork.h"
#include "Replica.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Builds a QStringList from UTF-8 literals, for comparing report lines and folder listings.
QStringList lista(std::initializer_list<const char *> textos)
{
    QStringList out;
    for (const char *t : textos)
        out << QString::fromUtf8(t);
    return out;
}

// The four tables a full purge empties; several tests check each of them.
const char *const kTablas[] = {"ticket", "lintick", "movcuentas", "movtpv"};

// Six tickets of the days 45000 to 45005, two lines each, and movements of the same days.
struct ConHistoria : ConnectedDatabase
{
    ConHistoria()
    {
        // Ticket i + 1 is dated 45000 + i and has two lines, so a full database holds 6 tickets,
        // 12 lines, 6 account movements and 6 movtpv rows.
        for (int i = 0; i < 6; ++i) {
            sql("INSERT INTO ticket (id_tick, fecha) VALUES (?, ?)", {i + 1, 45000 + i});
            sql("INSERT INTO lintick (id_tick) VALUES (?)", {i + 1});
            sql("INSERT INTO lintick (id_tick) VALUES (?)", {i + 1});
            sql("INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, HORA) VALUES ('a', 0, ?, 0)", {45000 + i});
            sql("INSERT INTO movtpv (fecha) VALUES (?)", {45000 + i});
        }
    }

    // Opens the file on its own connection, independent of base.datos, and returns -1 when it
    // cannot open. An unopenable file therefore fails both an EXPECT_EQ(..., 0) and an
    // EXPECT_GT(..., 0).
    qint64 filas(const char *tabla, const QString &fichero = QStringLiteral("Orvel.mdb"))
    {
        Database db;
        if (db.open(folder.databaseFolder() + QLatin1Char('/') + fichero, clave()) != Database::OpenResult::Ok)
            return -1;
        return db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(tabla))).toLongLong();
    }
};

struct Registro
{
    QStringList lineas;
    int cancelarEn = -1;   // the walked ticket after which Cancel is pressed
    // How many times progreso has been called.
    int vistos = 0;
    bool aplazadas = true;   // the room's saves waited at every line

    Replica::Avisos avisos()
    {
        Replica::Avisos a;
        // One line reported without deferred saves turns aplazadas false for the rest of the run.
        a.linea = [this](const QString &k) {
            lineas << k;
            aplazadas = aplazadas && BulkWrite::defersSaves();
        };
        a.progreso = [this](int) { ++vistos; };
        // With the default cancelarEn of -1 this never cancels. Otherwise it cancels once vistos
        // reaches cancelarEn.
        a.cancelado = [this] { return cancelarEn >= 0 && vistos >= cancelarEn; };
        return a;
    }
};

} // namespace

TEST(Replica, ArchiveNames)
{
    ConnectedDatabase base;
    const QString carpeta = base.folder.databaseFolder();
    const struct {
        const char *nombre;
        Replica::Nombre esperado;
    } cases[] = {
        {"", Replica::Nombre::Vacio},
        {"Orvel", Replica::Nombre::Existe},
        {"orvel", Replica::Nombre::Existe},
        {"copia 2024", Replica::Nombre::Valido},
        {"a/b", Replica::Nombre::FueraDeCarpeta},
        {"../fuera", Replica::Nombre::FueraDeCarpeta},
        {"..", Replica::Nombre::FueraDeCarpeta},
        {"/tmp/x", Replica::Nombre::FueraDeCarpeta},
        {"x\\y", Replica::Nombre::FueraDeCarpeta},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Replica::validar_nombre(QString::fromUtf8(c.nombre), carpeta), c.esperado) << c.nombre;
}

TEST(Replica, EveryRecordGoesFromTheWorkingDatabaseAndStaysInTheArchive)
{
    ConHistoria base;
    Registro registro;
    Replica::Purga purga(base.datos, registro.avisos());
    Replica::Opciones todas;
    ASSERT_EQ(purga.ejecutar(QStringLiteral("Orvel.mdb"), QStringLiteral("Archivo"), ConnectedDatabase::clave(), todas),
              Replica::Resultado::Completada) << purga.error().toStdString();
    EXPECT_TRUE(purga.compactada()) << purga.error().toStdString();
    // A completed purge leaves the working connection closed.
    EXPECT_FALSE(base.datos.conectado());
    EXPECT_EQ(registro.lineas, lista({"esp", "c0", "c1", "c21"}));
    EXPECT_TRUE(registro.aplazadas);
    // Deferral must be on during every reported line and off again once ejecutar returns.
    EXPECT_FALSE(BulkWrite::defersSaves());
    for (const char *t : kTablas) {
        EXPECT_EQ(base.filas(t), 0) << t;
        EXPECT_GT(base.filas(t, QStringLiteral("Archivo.mdb")), 0) << t;
    }
    // The mask covers the group and other permission bits, so the archive must be owner-only.
    EXPECT_EQ(QFileInfo(base.folder.databaseFolder() + QStringLiteral("/Archivo.mdb")).permissions() & 0x0077, 0);
    // Only the two databases remain, so no temporary from the copy or the compaction is left
    // behind.
    EXPECT_EQ(QDir(base.folder.databaseFolder()).entryList(QDir::Files),
              lista({"Archivo.mdb", "Orvel.mdb"}));
}

TEST(Replica, OnlyTheTickedTablesArePurged)
{
    ConHistoria base;
    Registro registro;
    Replica::Purga purga(base.datos, registro.avisos());
    Replica::Opciones opciones;
    // Only movcuentas is purged; the ticket tables and movtpv keep all their rows.
    opciones.tickets = false;
    opciones.movtpv = false;
    ASSERT_EQ(purga.ejecutar(QStringLiteral("Orvel.mdb"), QStringLiteral("A"), ConnectedDatabase::clave(), opciones),
              Replica::Resultado::Completada);
    EXPECT_EQ(registro.lineas, lista({"esp", "c1"}));
    EXPECT_EQ(base.filas("ticket"), 6);
    EXPECT_EQ(base.filas("lintick"), 12);
    EXPECT_EQ(base.filas("movcuentas"), 0);
    EXPECT_EQ(base.filas("movtpv"), 6);
}

// Rows dated before the day go, that day's stay: the day is compared as a day number.
TEST(Replica, TheDatedPurgeKeepsTheDayItself)
{
    ConHistoria base;
    Registro registro;
    Replica::Purga purga(base.datos, registro.avisos());
    Replica::Opciones opciones;
    opciones.porFecha = true;
    // Days 45000 to 45002 go and 45003 to 45005 stay: three of each row type.
    opciones.fecha = 45003;
    ASSERT_EQ(purga.ejecutar(QStringLiteral("Orvel.mdb"), QStringLiteral("A"), ConnectedDatabase::clave(), opciones),
              Replica::Resultado::Completada);
    EXPECT_EQ(registro.lineas, lista({"esp", "c00", "c0", "c1", "c21"}));
    EXPECT_EQ(registro.vistos, 4);   // three tickets, then the gauge filled
    EXPECT_EQ(base.filas("ticket"), 3);
    EXPECT_EQ(base.filas("lintick"), 6);
    EXPECT_EQ(base.filas("movcuentas"), 3);
    EXPECT_EQ(base.filas("movtpv"), 3);
    Database db;
    ASSERT_EQ(db.open(base.folder.databaseFolder() + QStringLiteral("/Orvel.mdb"), ConnectedDatabase::clave()),
              Database::OpenResult::Ok);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT min(fecha) FROM ticket")).toInt(), 45003);
    // Lines whose ticket went are gone too: the lowest ticket left, 4, is the first with date
    // 45003.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT min(id_tick) FROM lintick")).toInt(), 4);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT min(FECHA) FROM movcuentas")).toInt(), 45003);
}

// Cancel during the ticket walk: nothing of the walk stays, nothing else is purged, no compaction.
TEST(Replica, CancelDuringTheTicketWalkLeavesEveryTableWhole)
{
    ConHistoria base;
    // The connection is closed before reading so the bytes are the file as stored, for comparison
    // after the cancelled run.
    const QByteArray before = [&] {
        base.datos.desconectar();
        QFile f(base.folder.databaseFolder() + QStringLiteral("/Orvel.mdb"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    Registro registro;
    // Cancel is asked once two tickets have been walked, while five of them (up to 45005) were due
    // to go.
    registro.cancelarEn = 2;
    Replica::Purga purga(base.datos, registro.avisos());
    Replica::Opciones opciones;
    opciones.porFecha = true;
    opciones.fecha = 45005;
    EXPECT_EQ(purga.ejecutar(QStringLiteral("Orvel.mdb"), QStringLiteral("A"), ConnectedDatabase::clave(), opciones),
              Replica::Resultado::Cancelada);
    EXPECT_FALSE(purga.compactada());
    EXPECT_EQ(registro.lineas, lista({"esp", "c00"}));
    EXPECT_EQ(base.filas("ticket"), 6);
    EXPECT_EQ(base.filas("lintick"), 12);
    EXPECT_EQ(base.filas("movcuentas"), 6);
    EXPECT_EQ(base.filas("movtpv"), 6);
    QFile f(base.folder.databaseFolder() + QStringLiteral("/Orvel.mdb"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is byte for byte as before, so neither a partial purge nor a compaction was
    // written.
    EXPECT_EQ(f.readAll(), before);
}

// A copy that cannot be made purges nothing and leaves no partial archive.
TEST(Replica, AFailedCopyPurgesNothing)
{
    ConHistoria base;
    const QString archivo = base.folder.databaseFolder() + QStringLiteral("/A.mdb");
    // A directory, made non-empty, sits where A.mdb must go, so the copy cannot be written.
    ASSERT_TRUE(QDir().mkpath(archivo + QStringLiteral("/ocupado")));
    Registro registro;
    Replica::Purga purga(base.datos, registro.avisos());
    EXPECT_EQ(purga.ejecutar(QStringLiteral("Orvel.mdb"), QStringLiteral("A"), ConnectedDatabase::clave(), {}),
              Replica::Resultado::CopiaFallida);
    EXPECT_FALSE(purga.error().isEmpty());
    for (const char *t : kTablas)
        EXPECT_GT(base.filas(t), 0) << t;
    // QDir::Files skips the directory A.mdb, so this checks that no archive file or temporary
    // appeared.
    EXPECT_EQ(QDir(base.folder.databaseFolder()).entryList(QDir::Files), QStringList{QStringLiteral("Orvel.mdb")});
}

// An archive named as the compaction's temporary file of the working database: the replica is
// made whole and the compaction goes beside it; nothing else in the folder changes.
TEST(Replica, AnArchiveNamedLikeTheCompactionsTemporaryFileSurvives)
{
    for (const char *nombre : {"Orvel~1", "Orvel~2", "Orvel~act"}) {
        SCOPED_TRACE(nombre);
        ConHistoria base;
        Registro registro;
        // ejecutar is run here with the working connection already closed.
        base.datos.desconectar();
        Replica::Purga purga(base.datos, registro.avisos());
        const QString archivo = QString::fromUtf8(nombre);
        ASSERT_EQ(Replica::validar_nombre(archivo, base.folder.databaseFolder()), Replica::Nombre::Valido);
        ASSERT_EQ(purga.ejecutar(QStringLiteral("Orvel.mdb"), archivo, ConnectedDatabase::clave(), {}),
                  Replica::Resultado::Completada) << purga.error().toStdString();
        EXPECT_TRUE(purga.compactada()) << purga.error().toStdString();
        for (const char *t : kTablas) {
            EXPECT_EQ(base.filas(t), 0) << t;
            EXPECT_GT(base.filas(t, archivo + QStringLiteral(".mdb")), 0) << t;
        }
        // Hidden files are listed too, so a leftover temporary would show up.
        EXPECT_EQ(QDir(base.folder.databaseFolder()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({QStringLiteral("Orvel.mdb"), archivo + QStringLiteral(".mdb")}));
    }
}

// An archive that appears under the chosen name after page 1 is never replaced.
TEST(Replica, AnArchiveThatAppearedMeanwhileIsNotReplaced)
{
    ConHistoria base;
    const QString archivo = base.folder.databaseFolder() + QStringLiteral("/A.mdb");
    {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("otro archivo");
    }
    Registro registro;
    Replica::Purga purga(base.datos, registro.avisos());
    // ejecutar refuses to write over a file already under the archive's name, whatever an earlier
    // name check returned.
    EXPECT_EQ(purga.ejecutar(QStringLiteral("Orvel.mdb"), QStringLiteral("A"), ConnectedDatabase::clave(), {}),
              Replica::Resultado::CopiaFallida);
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("otro archivo"));
    for (const char *t : kTablas)
        EXPECT_GT(base.filas(t), 0) << t;
    EXPECT_EQ(QDir(base.folder.databaseFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("A.mdb"), QStringLiteral("Orvel.mdb")}));
}
