/*
 * Compacts a database by exporting it with sqlcipher_export into a new owner-only file, checking
 * that copy, and only then renaming it over the source. compactar_fichero_bd resolves a name in
 * the database folder and hands it to compactar_ruta. compactar_ruta reserves the first free "~n"
 * name beside the source, and exportar fills that file while reporting 0 to 80 percent from its
 * growing size. comprobar_copia then checks the copy, which brings 95, and
 * ArchivoSeguro::reemplazar renames it, which brings 100. A BulkWrite is held for the whole run,
 * and any failure removes the new file. compactar_con_jet does only the export, into a destination
 * the caller names.
 */
#include "Compactacion.h"
#include "ErrorOut.h"

#include "ArchivoSeguro.h"
#include "Database.h"
#include "DatabaseWork.h"
#include "Paths.h"
#include "TextosConsola.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

#include <sys/stat.h>

namespace {

// Row count of every table (sqlite_sequence included), by name.
bool contar_filas(Database &db, QList<QPair<QString, qint64>> *cuentas, QString *error)
{
    // Every table name is collected before any count runs, so the counting queries start only
    // after this listing is done.
    Statement tables = db.query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    QStringList names;
    while (tables.next())
        names << tables.text(0);
    // ok() is checked after the loop, so a failed step is not taken for the end of the list.
    if (!tables.ok())
        return fail(error, tables.error());
    for (const QString &name : std::as_const(names)) {
        QString quoted = name;
        // Doubling the quotes keeps any name as one identifier: a"b becomes "a""b".
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        bool ok = false;
        const QVariant n = db.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(quoted), {}, &ok);
        if (!ok)
            return fail(error, texto_error_bd(db));
        cuentas->append({name, n.toLongLong()});
    }
    return true;
}

// Progress of the export, told by the size the new file has reached against the pages of data
// the source holds; up to kExportado.
constexpr int kExportado = 80;
// The share reached once the copy has passed its check; the rename brings it to 100.
constexpr int kComprobado = 95;

// The state that progreso reads. esperado is the expected size in bytes. ultimo starts at -1 so
// the first percentage, 0 included, is always reported, and a repeated one is skipped.
struct Exportacion
{
    QByteArray destino;
    qint64 esperado = 0;
    const Compactacion::Avance *avance = nullptr;
    int ultimo = -1;
};

// SQLite calls this every 20000 VM steps during the export. It always returns 0, because a nonzero
// value would abort the export. Example: esperado 10 MB and a file of 5 MB give 5*80/10 = 40. The
// min caps the result at 80 when the file outgrows the estimate. A failed stat or esperado 0
// reports nothing.
int progreso(void *contexto)
{
    auto *e = static_cast<Exportacion *>(contexto);
    struct stat st{};
    if (e->esperado <= 0 || ::stat(e->destino.constData(), &st) != 0)
        return 0;
    const int porcentaje = int(std::min<qint64>(kExportado, st.st_size * kExportado / e->esperado));
    if (porcentaje != e->ultimo) {
        e->ultimo = porcentaje;
        (*e->avance)(porcentaje);
    }
    return 0;
}

// Exports origen into destino, an empty file of ours. The new file keeps no journal on the disk:
// it is thrown away whole on any failure, and a journal beside it would outlive a kill.
bool exportar(const QString &origen, const QString &destino, const QString &passOrigen,
              const QString &passDestino, QString *error, const Compactacion::Avance &avance)
{
    Database db;
    if (db.open(origen, passOrigen) != Database::OpenResult::Ok)
        return fail(error, texto_datos("NoAbreBD").arg(origen, texto_error_bd(db)));
    Exportacion seguimiento;
    if (avance) {
        // Free pages are not exported, so the target is the pages in use times page_size: 1000
        // pages, 200 free and 4096 bytes give 3,276,800.
        const qint64 paginas = db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong()
            - db.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
        seguimiento.esperado = paginas * db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        seguimiento.destino = QFile::encodeName(destino);
        seguimiento.avance = &avance;
        ::sqlite3_progress_handler(db.handle(), 20000, progreso, &seguimiento);
    }
    // KEY binds passDestino to the attached file. The journal settings follow the comment above,
    // and the flush happens once, at the end.
    bool done = db.exec(QStringLiteral("ATTACH DATABASE ? AS compacto KEY ?"), {destino, passDestino})
        && db.exec(QStringLiteral("PRAGMA compacto.journal_mode = MEMORY"))
        && db.exec(QStringLiteral("PRAGMA compacto.synchronous = OFF"));
    if (done) {
        db.scalar(QStringLiteral("SELECT sqlcipher_export('compacto')"), {}, &done);
        // The export's error text is taken before DETACH, which would replace the last error.
        const QString exportError = texto_error_bd(db);
        // DETACH is tried even after a failed export. A failed DETACH only turns a successful
        // export into a failure.
        const bool detached = db.exec(QStringLiteral("DETACH DATABASE compacto"));
        if (!done)
            fail(error, exportError);
        else if (!detached)
            done = fail(error, texto_error_bd(db));
    } else {
        fail(error, texto_error_bd(db));
    }
    ::sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
    db.close();
    // The file is flushed only when the export succeeded.
    return done && ArchivoSeguro::sincronizar(destino, error);
}

} // namespace

namespace Compactacion {

// The base is the file name without its last suffix: "a.b.mdb" with n = 3 gives "a.b~3.mdb", and
// "datos" gives "datos~1".
QString ruta_temporal(const QString &origen, int n)
{
    const QFileInfo info(origen);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? info.fileName()
                                          : info.fileName().left(info.fileName().size() - suffix.size() - 1);
    return info.absoluteDir().filePath(base + QStringLiteral("~%1").arg(n)
                                       + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
}

bool compactar_con_jet(const QString &origen, const QString &destino, const QString &passOrigen,
                       const QString &passDestino, QString *error)
{
    const BulkWrite escritura;   // the room's saves wait meanwhile
    // An empty file of our own, owner-only, that SQLite takes for an empty database.
    if (!ArchivoSeguro::crear_vacio(destino, error))
        return false;
    // destino was created here just before, so removing it deletes only a file of ours.
    if (!exportar(origen, destino, passOrigen, passDestino, error, {})) {
        QFile::remove(destino);
        return false;
    }
    return true;
}

bool comprobar_copia(const QString &origen, const QString &passOrigen, const QString &destino,
                     const QString &passDestino, QString *error)
{
    QList<QPair<QString, qint64>> antes;
    QList<QPair<QString, qint64>> despues;
    {
        Database db;
        if (db.open(origen, passOrigen) != Database::OpenResult::Ok)
            return fail(error, texto_error_bd(db));
        if (!contar_filas(db, &antes, error))
            return false;
    }
    Database db;
    if (db.open(destino, passDestino) != Database::OpenResult::Ok)
        return fail(error, texto_datos("CompactadaNoAbre").arg(texto_error_bd(db)));
    bool ok = false;
    // A sound database answers the single text "ok"; otherwise the first problem found is put into
    // the error.
    const QString integrity = db.scalar(QStringLiteral("PRAGMA integrity_check"), {}, &ok).toString();
    if (!ok || integrity != QLatin1String("ok"))
        return fail(error, texto_datos("CompactadaDanada")
                               .arg(ok ? integrity : texto_error_bd(db)));
    if (!contar_filas(db, &despues, error))
        return false;
    // Only the source's tables are looked up, so an extra table in the copy is not a failure.
    for (const auto &tabla : std::as_const(antes)) {
        const auto it = std::find_if(despues.cbegin(), despues.cend(),
                                     [&](const auto &d) { return d.first == tabla.first; });
        if (it == despues.cend())
            return fail(error, texto_datos("CompactadaSinTabla").arg(tabla.first));
        if (it->second != tabla.second)
            return fail(error, texto_datos("CompactadaFilas")
                                   .arg(it->second).arg(tabla.first).arg(tabla.second));
    }
    return true;
}

bool compactar_ruta(const QString &origen, const QString &passOrigen, const QString &passDestino,
                    QString *error, const Avance &avance)
{
    const BulkWrite escritura;   // the room's saves wait meanwhile
    // The source is checked first, so no temporary file is made for a missing source.
    if (!QFileInfo::exists(origen))
        return fail(error, texto_datos("NoEncuentraFichero").arg(origen));
    // Taken names, and names whose SQLite companion files exist, are skipped. An empty result
    // means error is already filled.
    const QString temporal = ArchivoSeguro::crear_nuevo([&](int n) { return ruta_temporal(origen, n); }, error,
                                                         ArchivoSeguro::companeros_bd());
    if (temporal.isEmpty())
        return false;
    const auto avanzar = [&](int porcentaje) {
        if (avance)
            avance(porcentaje);
    };
    avanzar(0);
    bool done = exportar(origen, temporal, passOrigen, passDestino, error, avance);
    if (done)
        avanzar(kExportado);
    done = done && comprobar_copia(origen, passOrigen, temporal, passDestino, error);
    if (done)
        avanzar(kComprobado);
    // The source is touched only here, after the check. On any earlier failure the temporary file
    // is removed and the source stays as it was.
    done = done && ArchivoSeguro::reemplazar(temporal, origen, error);
    if (!done)
        QFile::remove(temporal);
    else
        avanzar(100);
    return done;
}

bool compactar_fichero_bd(const QString &passOrigen, const QString &passDestino,
                          const QString &nombre, QString *error, const Avance &avance)
{
    return compactar_ruta(Paths::resolveIn(Paths::databaseFolder(), nombre), passOrigen, passDestino,
                          error, avance);
}

} // namespace Compactacion
