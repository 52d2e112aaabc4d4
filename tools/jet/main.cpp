// Converts an older database of the Jet engine into a new Menhirvista database: every user
// table with its columns and rows, names kept. Run by the console as a separate process.

#include "Database.h"
#include "DayNumber.h"
#include "ImportadorJet.h"
#include "JetValores.h"
#include "LanguageFile.h"
#include "LimitesImportacion.h"
#include "SalidaLibmdb.h"
#include "Schema.h"
#include "TextosConsola.h"

#include <mdbtools.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Size of the buffer bound to each column and also given to libmdb as its bind size. A value whose
// length plus one reaches it is refused as cut: with 262144 here, any plain value of 262143 bytes
// or more fails the import.
constexpr size_t kBindSize = 256 * 1024;

// The importer's own error output (libmdb's goes to SalidaLibmdb).
int fdSalida = 2;

// Writes the prefixed line with one write call, ignoring the result. The line goes to standard
// error until main points fdSalida at the descriptor from SalidaLibmdb.
void decir(const QString &text)
{
    const QByteArray l = "menhirvista-jet: " + text.toLocal8Bit() + '\n';
    [[maybe_unused]] const ssize_t w = ::write(fdSalida, l.constData(), size_t(l.size()));
}

// Deletes the database file and its journal only when a name is given. Callers pass an empty name
// while the file is not this process's own, so a caller's reserved file is left in place. The code
// is returned so main can return it directly.
int failure(const QString &out, const QString &text, int code = ImportadorJet::SalidaFallo)
{
    if (!out.isEmpty()) {
        QFile::remove(out);
        QFile::remove(out + QStringLiteral("-journal"));
    }
    decir(text);
    return code;
}

// The table list (MSysObjects) read whole: libmdb takes the rows it could read for the whole
// list, so a damaged list would otherwise import as a database with fewer tables, or none.
bool listaEntera(MdbHandle *mdb, unsigned int *declaradas)
{
    // A catalog entry is built by hand because mdb_read_table needs one. The memset zeroes every
    // field not set below. The table list is read from page 2.
    MdbCatalogEntry lista;
    std::memset(&lista, 0, sizeof lista);
    lista.mdb = mdb;
    lista.object_type = MDB_TABLE;
    lista.table_pg = 2;
    std::strcpy(lista.object_name, "MSysObjects");
    MdbTableDef *def = mdb_read_table(&lista);
    if (!def)
        return false;
    *declaradas = def->num_rows;
    mdb_free_tabledef(def);
    // The row count in the list's own definition is compared with the entries libmdb kept. A
    // damaged list could leave fewer entries than declared. If the definition cannot be read,
    // declaradas is left as the caller set it.
    return mdb->num_catalog == *declaradas;
}

// The caller may make the new file itself (empty, owner-only) so that the name is its own: the
// importer lays the first page of a database, keyed, into it.
bool prepararVacio(const QString &out, const QString &key, QString *error)
{
    const QByteArray name = QFile::encodeName(out);
    sqlite3 *db = nullptr;
    // Opens without a create flag, so this only works on the file that already exists.
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK && !key.isEmpty()) {
        QByteArray bytes = key.toUtf8();
        // The key is set before anything is written, so the first page is keyed. The copy of the
        // key is then overwritten.
        rc = sqlite3_key(db, bytes.constData(), int(bytes.size()));
        bytes.fill('\0');
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA user_version = 1; PRAGMA user_version = 0;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        *error = texto_datos("NoEscribeFichero").arg(out, QString::fromUtf8(sqlite3_errmsg(db)));
    // Closed on every path, the failing ones included.
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// The column types whose values libmdb gives as text; any other (a damaged definition among
// them) would come out as empty values.
bool tipoLegible(int tipo)
{
    // Fourteen types are accepted; any other type code stops the import at the column that has it.
    switch (tipo) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_DATETIME:
    case MDB_BINARY:
    case MDB_TEXT:
    case MDB_OLE:
    case MDB_MEMO:
    case MDB_REPID:
    case MDB_NUMERIC:
        return true;
    default:
        return false;
    }
}

// Doubles embedded quotes and wraps the result, so a"b becomes "a""b".
QString quote(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// One per Jet column. libmdb writes each fetched value into buffer and its byte count into length.
struct Columna
{
    MdbColumn *col;
    QString name;
    JetValores::Tipo tipo;
    std::vector<char> buffer;
    int length = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program name, so the two file names should end up as the only entries.
    QStringList args = app.arguments().mid(1);
    ImportadorJet::Limites limites;
    QString error;
    // The console's language, for the reasons told to the operator.
    if (const qsizetype i = args.indexOf(QStringLiteral("--idioma")); i >= 0 && i + 1 < args.size()) {
        // The number is clamped to at least 1, so a non-numeric value (toInt gives 0) selects 1.
        // Removing the pair keeps it out of the later argument count.
        ActiveLanguage::instance().set(qMax(1, args.at(i + 1).toInt()));
        args.remove(i, 2);
    }
    // removeAll also drops repeated flags. The key itself is read later from standard input.
    const bool conClave = args.removeAll(QStringLiteral("--key-stdin")) > 0;
    // After LimitesImportacion::leer, exactly two entries must remain: the Jet file and the new
    // file.
    if (!LimitesImportacion::leer(args, &limites, &error) || args.size() != 2) {
        QTextStream(stderr) << (error.isEmpty() ? QString() : QStringLiteral("menhirvista-jet: ") + error + QLatin1Char('\n'))
                            << "usage: menhirvista-jet [--idioma N] [--key-stdin] [--memory-mb N] [--cpu-seconds N] "
                               "[--wall-seconds N] JETFILE NEWFILE\n";
        return ImportadorJet::SalidaUso;
    }
    SalidaLibmdb libmdb;
    if (!libmdb.desviar())
        return failure({}, texto_datos("JetNoVigilaErrores").arg(QString::fromLocal8Bit(std::strerror(errno))));
    // From here on, decir writes to this descriptor instead of standard error.
    fdSalida = libmdb.propia();
    LimitesImportacion::aplicar(limites, fdSalida);
    QString key;
    // Only the first line of standard input is read; nothing is trimmed from it.
    if (conClave) {
        std::string line;
        std::getline(std::cin, line);
        key = QString::fromStdString(line);
    }
    const QString jet = args[0];
    const QString out = args[1];
    // A file that is there is taken only when it is an empty regular one; it is then the caller's
    // to remove on failure.
    struct stat st{};
    // lstat looks at a symbolic link itself rather than its target. A link is not a regular file,
    // so it is refused.
    const bool reservado = ::lstat(QFile::encodeName(out).constData(), &st) == 0;
    if (reservado && (!S_ISREG(st.st_mode) || st.st_size != 0))
        return failure({}, texto_datos("JetYaExiste").arg(out));
    // propio is the name that failures may delete: empty when the caller reserved the file.
    const QString propio = reservado ? QString() : out;
    // Whatever libmdb said, the import fails with it, naming where; running out of memory is
    // going over the memory limit.
    QString propioAhora;
    // Returns 0 when libmdb printed nothing, so the `if (const int r = ...)` checks fall through.
    // Until propioAhora is set, these failures delete no file. The limit is given in megabytes,
    // e.g. 268435456 >> 20 = 256.
    const auto libmdbFallo = [&](const QString &donde) -> int {
        const QString linea = libmdb.linea();
        if (linea.isEmpty())
            return 0;
        if (libmdb.sinMemoria())
            return failure(propioAhora, texto_datos("JetLibmdbMemoria")
                                            .arg(donde, linea).arg(limites.memoriaBytes >> 20),
                           ImportadorJet::SalidaLimites);
        return failure(propioAhora, texto_datos("JetLibmdb").arg(donde, linea));
    };

    MdbHandle *mdb = mdb_open(QFile::encodeName(jet).constData(), MDB_NOFLAGS);
    if (!mdb)
        return failure({}, texto_datos("JetNoEsJet").arg(jet));
    // Closes the handle on every return from here on.
    std::unique_ptr<MdbHandle, void (*)(MdbHandle *)> guard(mdb, mdb_close);
    // Dates come from libmdb as text in this format.
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    mdb_set_bind_size(mdb, kBindSize);
    const QString lista = texto_datos("JetLaListaDe").arg(jet);
    LimitesImportacion::leyendo(texto_datos("JetLaLista"));
    unsigned int declaradas = 0;
    // Reads entries of every object type. Afterwards libmdb's own messages are checked first, then
    // whether the list is complete.
    if (!mdb_read_catalog(mdb, MDB_ANY))
        return failure({}, texto_datos("JetListaTablas").arg(jet));
    if (const int r = libmdbFallo(lista))
        return r;
    if (!listaEntera(mdb, &declaradas))
        return failure({}, texto_datos("JetEntradas")
                               .arg(lista).arg(declaradas).arg(mdb->num_catalog));
    if (const int r = libmdbFallo(lista))
        return r;

    // Built before any file exists, so a failure here deletes nothing.
    const JetValores::Esquema esquema(Schema::sql());
    LimitesImportacion::borrar_al_parar(propio);
    propioAhora = propio;
    // A reserved file is prepared in place; otherwise Database::create makes the file. Either way
    // a failure deletes only a file of this process's own.
    if (reservado ? !prepararVacio(out, key, &error) : !Database::create(out, key, &error))
        return failure(propio, error);
    Database db;
    if (db.open(out, key) != Database::OpenResult::Ok)
        return failure(propio, texto_error_bd(db));
    // All tables and rows go into this one transaction, committed only after the last table.
    Transaction transaction(db);

    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        // Skips every entry that is not a user table, system tables included.
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        const QString table = QString::fromUtf8(entry->object_name);
        const QString donde = texto_datos("JetLaTabla").arg(table);
        LimitesImportacion::leyendo(donde);
        MdbTableDef *def = mdb_read_table(entry);
        // When libmdb explained the failure, its message is reported rather than the generic one.
        if (!def || !mdb_read_columns(def)) {
            if (const int r = libmdbFallo(donde))
                return r;
            return failure(propio, texto_datos("JetTabla").arg(table));
        }
        std::unique_ptr<MdbTableDef, void (*)(MdbTableDef *)> defGuard(def, mdb_free_tabledef);
        if (const int r = libmdbFallo(donde))
            return r;

        // Sized once and never resized, so the buffer pointers and &length addresses bound below
        // stay valid during every fetch.
        std::vector<Columna> columnas(def->num_cols);
        QStringList declaraciones;
        QStringList nombres;
        bool conAutonumero = false;
        for (unsigned int c = 0; c < def->num_cols; ++c) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(def->columns, c));
            Columna &columna = columnas[c];
            columna.col = col;
            columna.name = QString::fromUtf8(col->name);
            if (!tipoLegible(col->col_type))
                return failure(propio, texto_datos("JetTipoColumna")
                                           .arg(table, columna.name)
                                           .arg(int(col->col_type)));
            // Only the first long-auto column is offered as autonumber. After one column becomes
            // Autonumero, later long-auto columns are passed false.
            columna.tipo = esquema.tipo(table, columna.name, col->col_type, col->is_long_auto && !conAutonumero);
            conAutonumero = conAutonumero || columna.tipo == JetValores::Tipo::Autonumero;
            columna.buffer.assign(kBindSize, '\0');
            // libmdb numbers columns from 1.
            mdb_bind_column(def, int(c) + 1, columna.buffer.data(), &columna.length);
            declaraciones << quote(columna.name) + QLatin1Char(' ') + JetValores::declaracion(columna.tipo);
            nombres << quote(columna.name);
        }
        if (!db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quote(table), declaraciones.join(QLatin1String(", ")))))
            return failure(propio, texto_error_bd(db));
        // One placeholder per column, e.g. three columns give "?, ?, ?".
        QStringList marcas;
        for (qsizetype m = 0; m < nombres.size(); ++m)
            marcas << QStringLiteral("?");
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(quote(table), nombres.join(QLatin1String(", ")), marcas.join(QLatin1String(", ")));
        // Starts the row scan at the table's first row.
        mdb_rewind_table(def);
        unsigned int leidas = 0;
        // Each fetch refills every bound buffer and length.
        while (mdb_fetch_row(def)) {
            if (const int r = libmdbFallo(donde))
                return r;
            // A damaged page chain may give rows without end: the new file would grow with them.
            if (++leidas > def->num_rows)
                return failure(propio, texto_datos("JetFilasDeMas")
                                           .arg(table).arg(def->num_rows));
            QVariantList valores;
            for (Columna &columna : columnas) {
                QByteArray raw;
                // A bound buffer holds only part of an OLE value, so non-empty ones are read whole
                // instead.
                if (columna.col->col_type == MDB_OLE && columna.length > 0) {
                    size_t size = 0;
                    void *data = mdb_ole_read_full(mdb, columna.col, &size);
                    if (const int r = libmdbFallo(texto_datos("JetUnValor").arg(table, columna.name))) {
                        // The data is freed before returning, since libmdb may have returned it
                        // along with the error.
                        g_free(data);
                        return r;
                    }
                    // libmdb gives nothing back for a value it could not read whole.
                    if (!data)
                        return failure(propio, texto_datos("JetValor")
                                                   .arg(table, columna.name));
                    raw = QByteArray(static_cast<const char *>(data), qsizetype(size));
                    g_free(data);
                } else {
                    // libmdb cuts a longer value at the bound size: refused rather than cut.
                    if (size_t(columna.length) + 1 >= kBindSize)
                        return failure(propio, texto_datos("JetValorLargo")
                                                .arg(table, columna.name).arg(kBindSize - 1));
                    raw = QByteArray(columna.buffer.data(), columna.length);
                }
                bool ok = true;
                // Converts by the column's target type. On failure the message shows at most the
                // first 64 bytes of the raw value.
                valores << JetValores::valor(columna.tipo, raw, &ok);
                if (!ok)
                    return failure(propio, texto_datos("JetValorNoValido")
                                            .arg(table, columna.name, QString::fromUtf8(raw.left(64))));
            }
            // Values are bound in column order, matching the names in insert.
            if (!db.exec(insert, valores))
                return failure(propio, QStringLiteral("%1: %2").arg(table, texto_error_bd(db)));
        }
        // Catches a libmdb message that ended the scan early.
        if (const int r = libmdbFallo(donde))
            return r;
        // Example: 100 rows declared but 98 read stops the import, naming both counts.
        if (leidas != def->num_rows)
            return failure(propio, texto_datos("JetFilas")
                                    .arg(table).arg(def->num_rows).arg(leidas));
    }
    // Clears the name of what is being read before the commit.
    LimitesImportacion::leyendo({});
    if (!transaction.commit())
        return failure(propio, texto_error_bd(db));
    // Reached only after every table was copied and committed.
    db.close();
    return 0;
}
