#include "Compactacion.h"

#include "ArchivoSeguro.h"
#include "Database.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Row count of every table (sqlite_sequence included), by name.
bool contar_filas(Database &db, QList<QPair<QString, qint64>> *cuentas, QString *error)
{
    Statement tables = db.query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    QStringList names;
    while (tables.next())
        names << tables.text(0);
    if (!tables.ok())
        return fail(error, tables.error());
    for (const QString &name : std::as_const(names)) {
        QString quoted = name;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        bool ok = false;
        const QVariant n = db.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(quoted), {}, &ok);
        if (!ok)
            return fail(error, db.lastError());
        cuentas->append({name, n.toLongLong()});
    }
    return true;
}

} // namespace

namespace Compactacion {

QString ruta_temporal(const QString &origen)
{
    const QFileInfo info(origen);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? info.fileName()
                                          : info.fileName().left(info.fileName().size() - suffix.size() - 1);
    return info.absoluteDir().filePath(base + QStringLiteral("~1")
                                       + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
}

bool compactar_con_jet(const QString &origen, const QString &destino, const QString &passOrigen,
                       const QString &passDestino, QString *error)
{
    Database db;
    if (db.open(origen, passOrigen) != Database::OpenResult::Ok)
        return fail(error, db.lastError().isEmpty() ? QStringLiteral("cannot open %1").arg(origen)
                                                    : db.lastError());
    // An empty file of our own, owner-only, that SQLite takes for an empty database.
    if (!ArchivoSeguro::crear_vacio(destino, error))
        return false;
    bool done = db.exec(QStringLiteral("ATTACH DATABASE ? AS compacto KEY ?"), {destino, passDestino});
    if (done) {
        db.scalar(QStringLiteral("SELECT sqlcipher_export('compacto')"), {}, &done);
        const QString exportError = db.lastError();
        const bool detached = db.exec(QStringLiteral("DETACH DATABASE compacto"));
        if (!done)
            fail(error, exportError);
        else if (!detached)
            done = fail(error, db.lastError());
    } else {
        fail(error, db.lastError());
    }
    db.close();
    if (!done) {
        QFile::remove(destino);
        QFile::remove(destino + QStringLiteral("-journal"));
        return false;
    }
    return ArchivoSeguro::sincronizar(destino, error);
}

bool comprobar_copia(const QString &origen, const QString &passOrigen, const QString &destino,
                     const QString &passDestino, QString *error)
{
    QList<QPair<QString, qint64>> antes;
    QList<QPair<QString, qint64>> despues;
    {
        Database db;
        if (db.open(origen, passOrigen) != Database::OpenResult::Ok)
            return fail(error, db.lastError());
        if (!contar_filas(db, &antes, error))
            return false;
    }
    Database db;
    if (db.open(destino, passDestino) != Database::OpenResult::Ok)
        return fail(error, QStringLiteral("the compacted file does not open: %1").arg(db.lastError()));
    bool ok = false;
    const QString integrity = db.scalar(QStringLiteral("PRAGMA integrity_check"), {}, &ok).toString();
    if (!ok || integrity != QLatin1String("ok"))
        return fail(error, QStringLiteral("the compacted file fails its integrity check: %1")
                               .arg(ok ? integrity : db.lastError()));
    if (!contar_filas(db, &despues, error))
        return false;
    for (const auto &tabla : std::as_const(antes)) {
        const auto it = std::find_if(despues.cbegin(), despues.cend(),
                                     [&](const auto &d) { return d.first == tabla.first; });
        if (it == despues.cend())
            return fail(error, QStringLiteral("the compacted file lacks table %1").arg(tabla.first));
        if (it->second != tabla.second)
            return fail(error, QStringLiteral("the compacted file holds %1 rows of %2 instead of %3")
                                   .arg(it->second).arg(tabla.first).arg(tabla.second));
    }
    return true;
}

bool compactar_ruta(const QString &origen, const QString &passOrigen, const QString &passDestino,
                    QString *error)
{
    const QString temporal = ruta_temporal(origen);
    QFile::remove(temporal);
    QFile::remove(temporal + QStringLiteral("-journal"));
    if (!QFileInfo::exists(origen))
        return fail(error, QStringLiteral("the file does not exist: %1").arg(origen));
    bool done = compactar_con_jet(origen, temporal, passOrigen, passDestino, error)
        && comprobar_copia(origen, passOrigen, temporal, passDestino, error)
        && ArchivoSeguro::reemplazar(temporal, origen, error);
    if (!done) {
        QFile::remove(temporal);
        QFile::remove(temporal + QStringLiteral("-journal"));
    }
    return done;
}

bool compactar_fichero_bd(const QString &passOrigen, const QString &passDestino,
                          const QString &nombre, QString *error)
{
    return compactar_ruta(Paths::resolveIn(Paths::databaseFolder(), nombre), passOrigen, passDestino,
                          error);
}

} // namespace Compactacion
