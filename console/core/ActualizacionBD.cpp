/*
 * Updates a database file without touching the original until the end. It copies the file (or
 * imports it when it is a Jet file) under a free name beside it and opens the copy. It detects the
 * copy's version and runs that version's steps, then hashes operator passwords and checks the
 * result, all inside one transaction. Only after the commit does the copy replace the original;
 * any failure removes the copy. Most steps call an export of a loaded library through a
 * TQuerlanConsulta, some run their own SQL, and cancellation is polled between stages through the
 * cancelado callback.
 */
#include "ActualizacionBD.h"

#include "ArchivoSeguro.h"
#include "Database.h"
#include "DatabaseWork.h"
#include "ImportadorJet.h"
#include "PasswordHash.h"
#include "QuerlanConsulta.h"
#include "Schema.h"
#include "TextosConsola.h"
#include "Umdatos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <cstring>

namespace {

// Callback handed to the library's step; contexto holds the Database that paso_libreria put there.
// Answers 0 when the default rows were inserted and 1 otherwise.
int filasPorDefecto(TQuerlanConsulta *consulta)
{
    return Schema::insertDefaultRowsWhenEmpty(*static_cast<Database *>(consulta->contexto)) ? 0 : 1;
}

// Compares column names case-insensitively, so "Dia" counts as "dia".
bool hasColumn(Database &db, const QString &table, const QString &column)
{
    return db.columns(table).contains(column, Qt::CaseInsensitive);
}

} // namespace

ActualizacionBD::ActualizacionBD(const QString &libreria, const QString &importador)
    : m_libreria(libreria), m_importador(importador)
{
}

// Inserts "~act" and, from n = 2 on, the number before the last suffix: "/d/datos.mdb" gives
// "/d/datos~act.mdb" for n = 1 and "/d/datos~act3.mdb" for n = 3, while "/d/datos" gives
// "/d/datos~act".
QString ActualizacionBD::ruta_copia(const QString &ruta, int n)
{
    const QFileInfo info(ruta);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? info.fileName()
                                          : info.fileName().left(info.fileName().size() - suffix.size() - 1);
    return info.absoluteDir().filePath(base + QStringLiteral("~act")
                                       + (n > 1 ? QString::number(n) : QString())
                                       + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
}

// Sticky: once the callback answers true, the callback is not asked again and true is kept until
// actualizar resets it.
bool ActualizacionBD::pedida_cancelacion()
{
    if (!m_cancelada && cancelado && cancelado())
        m_cancelada = true;
    return m_cancelada;
}

void ActualizacionBD::linea(Linea::Tipo tipo, const QString &paso, const QString &detalle)
{
    if (alLinea)
        alLinea({tipo, paso, detalle});
}

// Keeps the detail as the run's error and reports the step as failed, returning false so a step
// can end with return fallo(...).
bool ActualizacionBD::fallo(const QString &paso, const QString &detalle)
{
    m_error = detalle;
    linea(Linea::Tipo::Fallido, paso, detalle);
    return false;
}

bool ActualizacionBD::actualizar(const QString &ruta, const QString &clave, QString *error)
{
    const BulkWrite escritura;   // the room's saves wait meanwhile
    m_error.clear();
    m_version.clear();
    m_cancelada = false;
    m_importadorDetenido = false;
    // A free name beside the file; the copy is made there exclusively, so that a file that
    // appears under it meanwhile makes the copy fail and is never taken or removed.
    const QString copia = ArchivoSeguro::nombre_libre([&ruta](int n) { return ruta_copia(ruta, n); },
                                                       ArchivoSeguro::companeros_bd());
    bool copiaHecha = false;
    // The copy is removed only once it was made, so a failed copy or import never deletes a file
    // of that name.
    auto fail = [&](const QString &text) {
        if (copiaHecha)
            QFile::remove(copia);
        if (error)
            *error = text;
        return false;
    };
    if (pedida_cancelacion())
        return fail(texto_datos("ActualizacionCancelada"));
    QString texto;
    // Jet files are imported into the copy instead of being copied byte for byte; a stop caused by
    // the limits is recorded apart from other failures.
    if (ImportadorJet::es_fichero_jet(ruta)) {
        ImportadorJet::Fallo fallo = ImportadorJet::Fallo::Ninguno;
        if (!ImportadorJet::importar(m_importador, ruta, copia, clave, &texto, limites,
                                     [this] { return pedida_cancelacion(); }, &fallo)) {
            m_importadorDetenido = fallo == ImportadorJet::Fallo::Limites;
            return fail(texto);
        }
    } else if (!ArchivoSeguro::copiar(ruta, copia, &texto)) {
        return fail(texto);
    }
    copiaHecha = true;

    // The Database and its transaction live in this block, so both end before reemplazar moves the
    // copy over the original.
    bool hecho = false;
    {
        Database db;
        if (db.open(copia, clave) != Database::OpenResult::Ok)
            return fail(texto_error_bd(db));
        m_version = VersionBD::detectar_version_bd(db);
        Transaction transaccion(db);
        hecho = transaccion.ok();
        // Steps run in order for the detected version; the first failure or cancellation stops the
        // chain, and none runs when the transaction did not start.
        for (const VersionBD::Paso paso : VersionBD::pasos(m_version)) {
            if (!hecho)
                break;
            if (pedida_cancelacion()) {
                m_error = texto_datos("ActualizacionCancelada");
                hecho = false;
                break;
            }
            hecho = ejecutar(paso, db);
        }
        // Hashing and the check run only when every step succeeded; a cancellation after them
        // still prevents the commit.
        hecho = hecho && hashear_pass_operadores(db, &m_error) && comprobar_resultado(db, &m_error);
        if (hecho && pedida_cancelacion()) {
            m_error = texto_datos("ActualizacionCancelada");
            hecho = false;
        }
        if (hecho && !transaccion.commit()) {
            m_error = texto_error_bd(db);
            hecho = false;
        }
        // A step can return false without setting a message; the database's own error text is used
        // then.
        if (!hecho && m_error.isEmpty())
            m_error = texto_error_bd(db);
    }
    if (!hecho)
        return fail(m_error);
    if (!ArchivoSeguro::reemplazar(copia, ruta, &texto))
        return fail(texto);
    return true;
}

// Dispatches a step to its handler; a value not listed returns false.
bool ActualizacionBD::ejecutar(VersionBD::Paso paso, Database &db)
{
    using enum VersionBD::Paso;
    switch (paso) {
    case TransformarBd: return paso_transformar_bd(db);
    case MigracionBd: return paso_migracion_bd(db);
    case DynamicBd: return paso_dynamic_bd(db);
    case Trans40: return paso_trans_40(db);
    case FranjasPorDia: return paso_franjas_por_dia(db);
    case Trans50: return paso_trans_50(db);
    case TransFinal: return paso_trans_final(db);
    }
    return false;
}

// A missing library or export skips the step (with its line); the chain goes on.
bool ActualizacionBD::paso_libreria(VersionBD::Paso paso, Database &db)
{
    const QString nombre = VersionBD::nombre(paso);
    QLibrary libreria(m_libreria);
    if (!libreria.load()) {
        // The line names the library; the loader's own words are not the operator's language.
        linea(Linea::Tipo::Omitido, nombre, m_libreria);
        return true;
    }
    // A missing export is also skipped, with the export's name in the line, and the library is
    // unloaded again.
    const auto funcion = reinterpret_cast<TPasoQuerlan>(libreria.resolve(VersionBD::exportacion(paso)));
    if (!funcion) {
        linea(Linea::Tipo::Omitido, nombre, QString::fromLatin1(VersionBD::exportacion(paso)));
        libreria.unload();
        return true;
    }
    // The byte array is kept in scope because consulta.esquema points into it during the call.
    const QByteArray esquema = Schema::sql().toUtf8();
    TQuerlanConsulta consulta{};
    consulta.version = 1;
    consulta.conexion = db.handle();
    consulta.esquema = esquema.constData();
    consulta.filas_por_defecto = filasPorDefecto;
    consulta.contexto = &db;
    // The export returns nothing; a failure comes back as text in consulta.error.
    funcion(&consulta);
    libreria.unload();
    // Terminating the last byte keeps the read inside the buffer even when the library left it
    // unterminated.
    consulta.error[sizeof consulta.error - 1] = '\0';
    if (consulta.error[0] != '\0')
        return fallo(nombre, QString::fromUtf8(consulta.error));
    linea(Linea::Tipo::Hecho, nombre);
    return true;
}

bool ActualizacionBD::paso_transformar_bd(Database &db)
{
    return paso_libreria(VersionBD::Paso::TransformarBd, db);
}

bool ActualizacionBD::paso_migracion_bd(Database &db)
{
    return paso_libreria(VersionBD::Paso::MigracionBd, db);
}

bool ActualizacionBD::paso_dynamic_bd(Database &db)
{
    return paso_libreria(VersionBD::Paso::DynamicBd, db);
}

bool ActualizacionBD::paso_trans_50(Database &db)
{
    return paso_libreria(VersionBD::Paso::Trans50, db);
}

bool ActualizacionBD::paso_trans_final(Database &db)
{
    return paso_libreria(VersionBD::Paso::TransFinal, db);
}

// Reads every franjas row first and then inserts one copy per dia from 0 to 7, so the inserted
// rows are never among those copied: 3 rows give 24 new rows, and the original rows stay. With
// tarifaComoTexto a non-null tarifa is stored as its text.
bool ActualizacionBD::copia_por_dia(Database &db, bool tarifaComoTexto)
{
    const bool conTarifa = hasColumn(db, QStringLiteral("franjas"), QStringLiteral("tarifa"));
    struct Franja
    {
        QVariant ini, fin, tarifa;
    };
    QList<Franja> franjas;
    Statement filas = db.query(conTarifa
        ? QStringLiteral("SELECT franja_ini, franja_fin, tarifa FROM franjas ORDER BY rowid")
        : QStringLiteral("SELECT franja_ini, franja_fin FROM franjas ORDER BY rowid"));
    while (filas.next()) {
        QVariant tarifa = conTarifa ? filas.value(2) : QVariant();
        if (tarifaComoTexto && !tarifa.isNull())
            tarifa = tarifa.toString();
        franjas.append({filas.value(0), filas.value(1), tarifa});
    }
    if (!filas.ok())
        return false;
    const QString insert = conTarifa
        ? QStringLiteral("INSERT INTO franjas (franja_ini, franja_fin, tarifa, dia) VALUES (?, ?, ?, ?)")
        : QStringLiteral("INSERT INTO franjas (franja_ini, franja_fin, dia) VALUES (?, ?, ?)");
    for (int dia = 0; dia <= 7; ++dia) {
        for (const Franja &f : std::as_const(franjas)) {
            const QVariantList valores = conTarifa ? QVariantList{f.ini, f.fin, f.tarifa, dia}
                                                   : QVariantList{f.ini, f.fin, dia};
            if (!db.exec(insert, valores))
                return false;
        }
    }
    return true;
}

bool ActualizacionBD::paso_trans_40(Database &db)
{
    const QString nombre = VersionBD::nombre(VersionBD::Paso::Trans40);
    // Without its library step the chain stops here.
    if (!paso_libreria(VersionBD::Paso::Trans40, db))
        return false;
    // Without the library's step there is no dia to copy into.
    if (!hasColumn(db, QStringLiteral("franjas"), QStringLiteral("dia")))
        return true;
    // tarifa is copied as text in this step.
    if (!copia_por_dia(db, true))
        return fallo(nombre, texto_error_bd(db));
    return true;
}

bool ActualizacionBD::paso_franjas_por_dia(Database &db)
{
    const QString nombre = VersionBD::nombre(VersionBD::Paso::FranjasPorDia);
    // The && chain stops at the first failing statement; dia must be added before copia_por_dia
    // inserts into it.
    const bool hecho = db.exec(QStringLiteral("Alter table franjas add column dia Integer"))
        && copia_por_dia(db, false)
        && db.exec(QStringLiteral("INSERT INTO categorias (des, menus) VALUES (?, ?)"),
                   {QStringLiteral("All"), QStringLiteral("0123456789")})
        && db.exec(QStringLiteral("update cuentas set escritorio = 1"))
        && db.exec(QStringLiteral("Update cuentas set Pass = UCase(Pass)"));
    if (!hecho)
        return fallo(nombre, texto_error_bd(db));
    linea(Linea::Tipo::Hecho, nombre);
    return true;
}

// Rows are collected before any update, and values that already are hashes are skipped, so a
// second run does not hash a hash.
bool ActualizacionBD::hashear_pass_operadores(Database &db, QString *error)
{
    // An operadores table without columns is treated as missing.
    if (db.columns(QStringLiteral("operadores")).isEmpty())
        return true;   // the check below names what is missing
    QList<QPair<QVariant, QString>> pendientes;
    Statement filas = db.query(QStringLiteral("SELECT rowid, PASS FROM operadores WHERE PASS IS NOT NULL"));
    while (filas.next()) {
        const QString pass = filas.text(1);
        if (!PasswordHash::isHash(pass))
            pendientes.append({filas.value(0), pass});
    }
    if (!filas.ok()) {
        if (error)
            *error = filas.error();
        return false;
    }
    for (const auto &p : std::as_const(pendientes)) {
        // A positive iteracionesHash sets the iteration count; otherwise the hash's own default is
        // used.
        const QString hash = iteracionesHash > 0 ? PasswordHash::hash(p.second, iteracionesHash)
                                                 : PasswordHash::hash(p.second);
        // An empty hash counts as a failure, like a failed update.
        if (hash.isEmpty() || !db.exec(QStringLiteral("UPDATE operadores SET PASS = ? WHERE rowid = ?"),
                                       {hash, p.first})) {
            if (error)
                *error = texto_error_bd(db);
            return false;
        }
    }
    return true;
}

bool ActualizacionBD::comprobar_resultado(Database &db, QString *error)
{
    if (!TDatos::comprobar_tablas(db, error))
        return false;
    bool ok = false;
    // ok tells a failed query (database error text) from an empty table (the SinOperador text).
    if (db.scalar(QStringLiteral("SELECT count(*) FROM operadores"), {}, &ok).toLongLong() < 1) {
        if (error)
            *error = ok ? texto_datos("SinOperador") : texto_error_bd(db);
        return false;
    }
    return true;
}
