/*
 * Tests the Jet importer at three levels: JetValores' text-to-value conversions,
 * ImportadorJet::importar running the external importer on the kept fixture or on damaged copies,
 * and that importer run by hand with its exit code and error output checked. Damaged inputs come
 * from escribir_jet_danado or from single bytes changed in the fixture. Expected error lines are
 * regular expressions built from the language file's texts through frase and tal, so each check
 * holds in both languages tried. SalidaImportador is tested alone for how it bounds what the
 * importer writes.
 */
#include "Database.h"
#include "ImportadorJet.h"
#include "JetDanado.h"
#include "JetValores.h"
#include "LanguageFile.h"
#include "ProgramFolderFixture.h"
#include "Schema.h"
#include "TestPaths.h"
#include "TextosConsola.h"

#include <mdbtools.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A real Jet 4 file, kept with the tests.
const QString kFixture = QStringLiteral(MV_FIXTURES_DIR "/jet/testV2000.mdb");

// Waits with QProcess's default timeout; gives only standard output, empty when the tool is
// missing.
QString mdbTool(const char *name, const QStringList &args)
{
    QProcess p;
    p.start(QString::fromLatin1(name), args);
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Writes the damaged copy as danado.mdb in carpeta; an empty path when writing fails, which
// callers assert against.
QString danado(const QString &carpeta, const CambioJet &cambio)
{
    const QString ruta = carpeta + QStringLiteral("/danado.mdb");
    return escribir_jet_danado(ruta, cambio) ? ruta : QString();
}

// The importer as an operator runs it: its exit code and what it writes to its error output.
struct Ejecucion
{
    // Stays -1 unless the run finishes.
    int salida = -1;
    QString errores;
};

Ejecucion aMano(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(MV_JET_EXE), args);
    // Any read of standard input then meets end of file at once.
    p.closeWriteChannel();
    // Its own limits stop it: the test only waits for it.
    p.waitForFinished(-1);
    // A crash (CrashExit, 1) is reported as -1 rather than as an exit code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -p.exitStatus(),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

QByteArray leerFixture()
{
    QFile in(kFixture);
    // Empty when the fixture cannot be read; the size check of its caller then fails.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// A value matched as it stands.
QString tal(const QString &valor)
{
    return QRegularExpression::escape(valor);
}

// The pattern of a text of the language file in the active language, each %n filled with a
// pattern of its own (any text where none is given).
QString frase(const char *clave, const QStringList &valores = {})
{
    // Only one digit follows the %, so %1 to %9.
    static const QRegularExpression marca(QStringLiteral("%(\\d)"));
    const QString texto = texto_datos(clave);
    QString patron;
    qsizetype desde = 0;
    for (auto it = marca.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        patron += tal(texto.mid(desde, m.capturedStart() - desde));
        // %1 takes valores[0]; value() gives an empty string past the end, so a missing or empty
        // value becomes .+. Values go in as patterns, unescaped: "A %1 B %2" with {"x"} gives
        // escaped "A ", x, escaped " B ", then .+.
        const QString valor = valores.value(m.captured(1).toInt() - 1);
        patron += valor.isEmpty() ? QStringLiteral(".+") : valor;
        desde = m.capturedEnd();
    }
    // The text after the last marker, escaped; a text with no marker comes back whole, escaped.
    return patron + tal(texto.mid(desde));
}

} // namespace

// Money is kept in ten-thousandths: "3.5000" gives 35000, "7" gives 70000, "0.1" gives 1000; a
// fifth decimal, non-numbers and empty text fail, and the largest case lands exactly on INT64_MAX.
TEST(JetValores, CurrencyIsExact)
{
    const struct {
        const char *texto;
        bool ok;
        qint64 valor;
    } cases[] = {
        {"3.5000", true, 35000}, {"-12.3400", true, -123400}, {"0.0001", true, 1}, {"7", true, 70000},
        {"922337203685477.5807", true, INT64_MAX}, {"1.23456", false, 0}, {"abc", false, 0}, {"", false, 0},
        {"-0.0100", true, -100}, {"0.1", true, 1000},
    };
    for (const auto &c : cases) {
        qint64 v = 0;
        EXPECT_EQ(JetValores::moneda(QByteArray(c.texto), &v), c.ok) << c.texto;
        // The value is compared only where the parse is meant to succeed.
        if (c.ok) {
            EXPECT_EQ(v, c.valor) << c.texto;
        }
    }
}

// Date-times land as day numbers or seconds in the current schema's date and time columns,
// as REAL day serials elsewhere.
TEST(JetValores, ColumnTypesFollowTheCurrentSchema)
{
    const JetValores::Esquema esquema(Schema::sql());
    using JetValores::Tipo;
    const struct {
        const char *tabla;
        const char *columna;
        int mdb;
        bool auto_;
        Tipo tipo;
    } cases[] = {
        {"MovCuentas", "FECHA", MDB_DATETIME, false, Tipo::Fecha},
        {"movcuentas", "Hora", MDB_DATETIME, false, Tipo::Hora},
        {"franjas", "franja_ini", MDB_DATETIME, false, Tipo::Hora},
        {"turnos", "HORA_FIN", MDB_DATETIME, false, Tipo::Hora},
        {"cuentas", "Alta", MDB_DATETIME, false, Tipo::Fecha},
        {"Table1", "G", MDB_DATETIME, false, Tipo::FechaHora},
        {"cuentas", "Credito", MDB_DATETIME, false, Tipo::FechaHora},
        {"t", "n", MDB_LONGINT, true, Tipo::Autonumero},
        {"t", "n", MDB_LONGINT, false, Tipo::Entero},
        {"t", "b", MDB_BYTE, false, Tipo::Entero},
        {"t", "s", MDB_BOOL, false, Tipo::SiNo},
        {"t", "m", MDB_MONEY, false, Tipo::Moneda},
        {"t", "f", MDB_FLOAT, false, Tipo::Real},
        {"t", "o", MDB_OLE, false, Tipo::Binario},
        {"t", "x", MDB_MEMO, false, Tipo::Texto},
    };
    // Names match whatever their case (MovCuentas, movcuentas, HORA_FIN); a date-time column the
    // schema gives no date or time type, as in Table1, is FechaHora, and the auto flag makes a
    // long integer Autonumero.
    for (const auto &c : cases)
        EXPECT_EQ(esquema.tipo(QLatin1String(c.tabla), QLatin1String(c.columna), c.mdb, c.auto_), c.tipo)
            << c.tabla << "." << c.columna;

    bool ok = false;
    // 1974-09-21 is day 27293 counted from 1899-12-30; 10:30:15 is 36000 + 1800 + 15 = 37815
    // seconds; 18:00 adds 0.75 of a day.
    EXPECT_EQ(JetValores::valor(Tipo::Fecha, "1974-09-21 00:00:00", &ok), QVariant(27293));
    EXPECT_EQ(JetValores::valor(Tipo::Hora, "1899-12-30 10:30:15", &ok), QVariant(37815));
    EXPECT_DOUBLE_EQ(JetValores::valor(Tipo::FechaHora, "1974-09-21 18:00:00", &ok).toDouble(), 27293.75);
    EXPECT_EQ(JetValores::valor(Tipo::SiNo, "1", &ok), QVariant(1));
    EXPECT_EQ(JetValores::valor(Tipo::SiNo, "0", &ok), QVariant(0));
    // An empty text gives null, not zero.
    EXPECT_TRUE(JetValores::valor(Tipo::Entero, "", &ok).isNull());
    // A date not in ISO form sets ok to false.
    JetValores::valor(Tipo::Fecha, "21/09/74", &ok);
    EXPECT_FALSE(ok);
}

class ImportJet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fails at setup rather than skipping, so every fixture test reports the missing file.
        if (!QFileInfo::exists(kFixture))
            GTEST_FAIL() << "the Jet fixture is missing: " << kFixture.toStdString();
    }
    ProgramFolderFixture m_programa;   // the language files the reasons come from
    QTemporaryDir m_dir;
    // Set after m_dir, which is declared first and so already exists.
    QString m_out = m_dir.filePath(QStringLiteral("nueva.mdb"));
    QString m_error;
};

TEST_F(ImportJet, EveryTableWithItsRowsAndTheFirstRowOfTable1)
{
    ASSERT_TRUE(ImportadorJet::importar(QStringLiteral(MV_JET_EXE), kFixture, m_out, QStringLiteral("k1"), &m_error))
        << m_error.toStdString();
    // 0x0077 covers the group and other permission bits: the new file must be readable by its
    // owner only.
    EXPECT_EQ(QFileInfo(m_out).permissions() & 0x0077, 0);
    Database db;
    // A wrong key is refused before the right one opens it.
    EXPECT_EQ(db.open(m_out, QStringLiteral("otra")), Database::OpenResult::PasswordRefused);
    ASSERT_EQ(db.open(m_out, QStringLiteral("k1")), Database::OpenResult::Ok);

    // The counts against mdbtools are skipped without it; the import and key checks above have
    // already run.
    if (QStandardPaths::findExecutable(QStringLiteral("mdb-count")).isEmpty())
        GTEST_SKIP() << "mdb-count (mdbtools) is not installed";
    const QStringList tablas = mdbTool("mdb-tables", {QStringLiteral("-1"), kFixture}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(tablas.isEmpty());
    // The same table names in the same order as mdb-tables lists them.
    EXPECT_EQ(db.tables(), tablas);
    for (const QString &t : tablas) {
        const int esperadas = mdbTool("mdb-count", {kFixture, t}).trimmed().toInt();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(t)).toInt(), esperadas) << t.toStdString();
    }
    // The first row in insertion order.
    Statement row = db.query(QStringLiteral("SELECT A, C, D, E, F, G, H, I FROM Table1 ORDER BY rowid LIMIT 1"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0), QVariant(QStringLiteral("abcdefg")));
    EXPECT_EQ(row.value(1).toLongLong(), 2);
    EXPECT_EQ(row.value(2).toLongLong(), 222);
    EXPECT_EQ(row.value(3).toLongLong(), 333333333);
    EXPECT_DOUBLE_EQ(row.value(4).toDouble(), 444.555);
    EXPECT_DOUBLE_EQ(row.value(5).toDouble(), 27293.0);
    // 3.5 in ten-thousandths, stored as an integer rather than a real; G above is a REAL day
    // serial since Table1 is not in the schema.
    EXPECT_EQ(row.value(6).toLongLong(), 35000);
    EXPECT_EQ(row.value(6).typeId(), QMetaType::LongLong);
    EXPECT_EQ(row.value(7).toLongLong(), 1);
}

TEST_F(ImportJet, AnEmptyKeyMakesAPlainFile)
{
    ASSERT_TRUE(ImportadorJet::importar(QStringLiteral(MV_JET_EXE), kFixture, m_out, QString(), &m_error))
        << m_error.toStdString();
    QFile file(m_out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Without a key the output is an ordinary SQLite file, known by its header.
    EXPECT_TRUE(file.read(16).startsWith("SQLite format 3"));
}

// A damaged file gives a clear message and leaves no file; the caller goes on.
TEST_F(ImportJet, ADamagedFileLeavesNothing)
{
    QFile in(kFixture);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray whole = in.readAll();
    const struct {
        const char *nombre;
        QByteArray bytes;
    } cases[] = {
        {"truncated to a third", whole.left(whole.size() / 3)},
        {"truncated to two pages", whole.left(8192)},
        {"the header only", whole.left(200)},
        {"not a Jet file", QByteArray(4096, 'x')},
    };
    // The same input and output paths serve every case, so each must fail with a message and leave
    // neither the database nor its journal.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nombre);
        const QString damaged = m_dir.filePath(QStringLiteral("roto.mdb"));
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        out.close();
        EXPECT_FALSE(ImportadorJet::importar(QStringLiteral(MV_JET_EXE), damaged, m_out, QStringLiteral("k"), &m_error));
        EXPECT_FALSE(m_error.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(m_out));
        EXPECT_FALSE(QFileInfo::exists(m_out + QStringLiteral("-journal")));
    }
}

TEST_F(ImportJet, AMissingImporterIsSaid)
{
    EXPECT_FALSE(ImportadorJet::importar(m_dir.filePath(QStringLiteral("nada")), kFixture, m_out, QString(), &m_error));
    // The message names the importer path that was asked for.
    EXPECT_EQ(m_error, QStringLiteral("No se encuentra el importador %1.").arg(m_dir.filePath(QStringLiteral("nada"))));
    EXPECT_TRUE(ImportadorJet::es_fichero_jet(kFixture));
}

// The runaway file is stopped at the importer's limits: the import fails, nothing is left.
TEST_F(ImportJet, ARunawayFileIsStoppedAtItsLimits)
{
    const QString jet = danado(m_dir.path(), kJetCadenaCircular);
    ASSERT_FALSE(jet.isEmpty());
    ImportadorJet::Limites limites;
    // 256 << 20 bytes; the error must say it back as "256 MB".
    limites.memoriaBytes = qint64(256) << 20;
    limites.cpuSegundos = 60;
    ImportadorJet::Fallo fallo = ImportadorJet::Fallo::Ninguno;
    EXPECT_FALSE(ImportadorJet::importar(QStringLiteral(MV_JET_EXE), jet, m_out, QStringLiteral("k"), &m_error, limites,
                                         {}, &fallo));
    EXPECT_EQ(fallo, ImportadorJet::Fallo::Limites);
    EXPECT_TRUE(m_error.contains(QStringLiteral("256 MB"))) << m_error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_out));
    EXPECT_FALSE(QFileInfo::exists(m_out + QStringLiteral("-journal")));
}

// Cancel stops the importer at once.
TEST_F(ImportJet, CancelStopsTheImporter)
{
    const QString jet = danado(m_dir.path(), kJetCadenaCircular);
    ASSERT_FALSE(jet.isEmpty());
    int preguntas = 0;
    ImportadorJet::Fallo fallo = ImportadorJet::Fallo::Ninguno;
    // Cancel answers true on its sixth call; exactly six calls shows the importer stops at the
    // first true answer.
    EXPECT_FALSE(ImportadorJet::importar(QStringLiteral(MV_JET_EXE), jet, m_out, QStringLiteral("k"), &m_error, {},
                                         [&preguntas] { return ++preguntas > 5; }, &fallo));
    EXPECT_EQ(preguntas, 6);
    EXPECT_EQ(fallo, ImportadorJet::Fallo::Cancelado);
    EXPECT_EQ(m_error, QStringLiteral("Se ha cancelado la importación.")) << m_error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_out));
}

// A column the importer cannot read fails the import with its name, instead of coming in empty;
// the reason is told in the console's language.
TEST_F(ImportJet, AColumnOfADamagedTypeIsNamed)
{
    const QString jet = danado(m_dir.path(), kJetTipoDanado);
    ASSERT_FALSE(jet.isEmpty());
    const struct {
        int idioma;
        const char *comienzo;
    } casos[] = {{1, "La columna Table1.B es de un tipo que no se puede leer ("},
                 {2, "Column Table1.B has a type that cannot be read ("}};
    for (const auto &c : casos) {
        ActiveLanguage::instance().set(c.idioma);
        EXPECT_FALSE(ImportadorJet::importar(QStringLiteral(MV_JET_EXE), jet, m_out, QStringLiteral("k"), &m_error));
        EXPECT_TRUE(m_error.startsWith(QString::fromUtf8(c.comienzo))) << m_error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(m_out));
    }
    // Back to language 1 so later tests see the default.
    ActiveLanguage::instance().set(1);
}

// A file that is there under the new name is neither taken nor removed.
TEST_F(ImportJet, AnExistingFileIsLeftAlone)
{
    // A zero-byte file is also kept as it was, not taken as free to overwrite.
    for (const QByteArray &bytes : {QByteArray("un archivo"), QByteArray()}) {
        QFile f(m_out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        EXPECT_FALSE(ImportadorJet::importar(QStringLiteral(MV_JET_EXE), kFixture, m_out, QString(), &m_error));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
        f.close();
    }
}

// Run by hand on a damaged file, the importer stops within its own limits (the console's, unless
// a flag changes them), fails with a line that names what could not be read, in the language
// asked for, and leaves no database behind.
TEST_F(ImportJet, ByHandADamagedFileFailsNamingWhatAndLeavesNothing)
{
    const QByteArray whole = leerFixture();
    // Keeps the changed offsets and the 1,540,000-byte cut inside the file.
    ASSERT_GT(whole.size(), 1540000);
    QByteArray lista = whole;
    lista[8249] = '\x01';   // the table list's usage map: libmdb then reads no table at all
    QByteArray circular = whole;
    circular.replace(kJetCadenaCircular.offset, kJetCadenaCircular.bytes.size(), kJetCadenaCircular.bytes);
    // Bytes of the definition of Table1 (page 24): its row count, a page pointer, a column.
    const auto cambiado = [&whole](qint64 offset, char byte) {
        QByteArray b = whole;
        b[offset] = byte;
        return b;
    };
    const QString jet = m_dir.filePath(QStringLiteral("vieja.mdb"));
    for (const int idioma : {1, 2}) {
        SCOPED_TRACE(idioma);
        ActiveLanguage::instance().set(idioma);
        // The language's "the table" and "the list of" texts, filled and escaped, for use inside
        // the frase patterns.
        const QString table1 = tal(texto_datos("JetLaTabla").arg(QStringLiteral("Table1")));
        const QString listaDe = tal(texto_datos("JetLaListaDe").arg(jet));
        const struct {
            const char *nombre;
            QByteArray bytes;
            QStringList opciones;
            int salida;
            QString linea;   // the pattern of the line it writes
        } casos[] = {
            {"the whole file", whole, {}, 0, {}},
            {"its first 1,540,000 bytes", whole.left(1540000), {}, ImportadorJet::SalidaFallo,
             frase("JetLibmdb", {listaDe, QStringLiteral(".*beyond EOF.*")})},
            {"one byte of its table list changed", lista, {}, ImportadorJet::SalidaFallo,
             frase("JetLibmdb", {listaDe, QStringLiteral(".*beyond EOF.*")})},
            {"a page of Table1 beyond the end", cambiado(98361, '\x5A'), {}, ImportadorJet::SalidaFallo,
             frase("JetLibmdb", {table1, QStringLiteral(".*beyond EOF.*")})},
            {"Table1 said to hold fewer rows than it gives", cambiado(98320, '\x01'), {}, ImportadorJet::SalidaFallo,
             frase("JetFilasDeMas", {QStringLiteral("Table1"), QStringLiteral("1")})},
#if !defined(__SANITIZE_ADDRESS__)
            // (A sanitized build leaves the crash to the sanitizer.)
            {"a column of Table1 that libmdb crashes on", cambiado(98359, char(whole.at(98359) ^ 0x5A)), {},
             ImportadorJet::SalidaFallo, frase("JetAlLeer", {frase("JetCaida"), table1})},
#endif
#if !defined(__SANITIZE_ADDRESS__)
            // (Under the address sanitizer the memory limit is the console's to put, on the resident size.)
            {"a long value that runs round, within 128 MB", circular, {QStringLiteral("--memory-mb"), QStringLiteral("128")},
             ImportadorJet::SalidaLimites,
             frase("JetLibmdbMemoria", {listaDe, tal(QStringLiteral("Out of memory while reading OLE object")), QStringLiteral("128")})},
#endif
            {"the same within 1 s", circular, {QStringLiteral("--wall-seconds"), QStringLiteral("1")},
             ImportadorJet::SalidaLimites,
             frase("JetAlLeer", {frase("JetParadaReloj", {QStringLiteral("1")}), tal(texto_datos("JetLaLista"))})},
            {"a limit that is no number", whole, {QStringLiteral("--cpu-seconds"), QStringLiteral("0")},
             ImportadorJet::SalidaUso, frase("JetOpcionNumero", {QStringLiteral("--cpu-seconds")})},
        };
        for (const auto &c : casos) {
            SCOPED_TRACE(c.nombre);
            QFile f(jet);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
            f.close();
            // So the no-file checks below see only what this run left.
            QFile::remove(m_out);
            // The language first, then the case's limit flags, then input and output.
            const Ejecucion e = aMano(QStringList{QStringLiteral("--idioma"), QString::number(idioma)} + c.opciones
                                      + QStringList{jet, m_out});
            EXPECT_EQ(e.salida, c.salida) << e.errores.toStdString();
            if (c.salida == 0) {
                EXPECT_EQ(e.errores, QString());
                Database db;
                ASSERT_EQ(db.open(m_out, QString()), Database::OpenResult::Ok);
                // The intact fixture gives its four tables.
                EXPECT_EQ(db.tables().size(), 4);
                continue;
            }
            // Wrong arguments are followed by the usage line.
            const QStringList lineas = e.errores.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // A usage error adds the usage line as a second line; other failures write one line.
            EXPECT_EQ(lineas.size(), c.salida == ImportadorJet::SalidaUso ? 2 : 1) << e.errores.toStdString();
            // Anchored: the whole first line, after the program's prefix, must match.
            const QRegularExpression linea(QRegularExpression::anchoredPattern(QStringLiteral("menhirvista-jet: ") + c.linea));
            EXPECT_TRUE(linea.match(lineas.value(0)).hasMatch()) << e.errores.toStdString() << " is not "
                                                                 << linea.pattern().toStdString();
            EXPECT_FALSE(QFileInfo::exists(m_out));
            EXPECT_FALSE(QFileInfo::exists(m_out + QStringLiteral("-journal")));
        }
    }
    ActiveLanguage::instance().set(1);
}

// What the importer writes to its error output is kept bounded: its own lines only, a few of
// them, none longer than a page; libmdb's lines and an endless line are dropped as they come.
TEST(SalidaImportador, KeepsItsOwnLinesWithinBounds)
{
    ImportadorJet::SalidaImportador salida;
    // About 1.26 MB of libmdb warnings, given in two pieces cut mid-line so joining across calls
    // is exercised.
    const QByteArray ruido = QByteArray("Warning: mdb_col_to_string called on unsupported data type 19.\n").repeated(20000);
    salida.anadir(ruido.left(777));
    salida.anadir(ruido.mid(777));
    for (int i = 0; i < 1000; ++i)
        salida.anadir(QByteArray(64 * 1024, 'x'));   // one line of 64 MB, never ended
    // The newline ends the endless line; the importer's own line then arrives split over two
    // calls.
    salida.anadir("\nmenhirvista-jet: table T");
    salida.anadir("1 cannot be read\n");
    for (int i = 0; i < 100; ++i)
        salida.anadir("menhirvista-jet: again\n");
    // One own line of 10000 bytes, longer than a page.
    salida.anadir("menhirvista-jet: " + QByteArray(10000, 'y') + "\n");
    // libmdb's out-of-memory line is still noticed, though its text is dropped.
    EXPECT_FALSE(salida.sinMemoria());
    salida.anadir("Out of memory while reading OLE object\n");
    salida.terminar();
    EXPECT_TRUE(salida.sinMemoria());
    const QString texto = salida.texto();
    // Own lines come without their prefix, joined by spaces.
    EXPECT_TRUE(texto.startsWith(QStringLiteral("table T1 cannot be read again"))) << texto.left(80).toStdString();
    // The whole text stays under 16 pages of 4096.
    EXPECT_LT(texto.size(), 16 * 4096);
}
