/*
 * Validates and saves the station editor's input against the puestos table. validar runs the
 * checks in a fixed order and returns the first fault as a language key and the field to focus,
 * and validar_direccion runs only the address checks. guardar writes the row in one transaction
 * with two console timers stopped, then replaces the station's live record through the console.
 * ip_texto and mac_texto turn the editor's parts into the text used both for duplicate lookups and
 * for writing.
 */
#include "EdicionPuesto.h"

#include "AccionesPuesto.h"
#include "ConsolaSala.h"
#include "Sala.h"
#include "Uclient.h"
#include "Database.h"
#include "Umdatos.h"

#include <QStringList>

namespace {

FalloPuesto fallo(const char *clave, CampoPuesto campo, bool icono_error = false)
{
    return {QString::fromLatin1(clave), icono_error, campo};
}

// Gives 0 unless the text is a whole number from 1 to 9999: " 42 " gives 42, while "10000" and "x"
// give 0. Callers treat 0 as no valid number.
qint32 numero_de(const EntradaPuesto &e)
{
    bool ok = false;
    const int n = e.numero.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= 9999 ? n : 0;
}

} // namespace

QString TEdicionPuesto::ip_texto(const EntradaPuesto &e)
{
    QStringList partes;
    for (const QString &p : e.ip) {
        bool ok = false;
        const int v = p.trimmed().toInt(&ok);
        if (!ok)
            return {};
        partes << QString::number(v);
    }
    return partes.join(QLatin1Char('.'));
}

// Each part must be hexadecimal of at most two characters with no '+' sign, and "a" is written
// "0A". An empty first part means no MAC, while an empty later part fails and also gives empty
// text.
QString TEdicionPuesto::mac_texto(const EntradaPuesto &e)
{
    if (e.mac[0].trimmed().isEmpty())
        return {};
    QStringList pares;
    for (const QString &p : e.mac) {
        bool ok = false;
        const QString t = p.trimmed();
        const uint v = t.toUInt(&ok, 16);
        if (!ok || t.size() > 2 || t.startsWith(QLatin1Char('+')))
            return {};
        pares << QString::asprintf("%.2X", v);
    }
    return pares.join(QLatin1Char('-'));
}

QList<GrupoPuesto> TEdicionPuesto::grupos()
{
    QList<GrupoPuesto> lista;
    Statement g = m_datos.db().query(QStringLiteral("SELECT ID, Nombre FROM Grupos ORDER BY ID"));
    while (g.next())
        lista.append({g.intValue(0), g.text(1)});
    return lista;
}

// A NULL ip1..ip4 column becomes an empty part rather than "0"; libre is false only for the exact
// text "0".
bool TEdicionPuesto::leer(qint32 npuesto, PuestoGuardado *fila)
{
    Statement f = m_datos.db().query(QStringLiteral("SELECT ip, ip1, ip2, ip3, ip4, host, mac, libre, NivelSeguridad, grupo "
                                                    "FROM puestos WHERE npuesto = ?"),
                                     {npuesto});
    if (!f.next())
        return false;
    fila->ip = f.text(0);
    for (int i = 0; i < 4; ++i)
        fila->ip_partes[size_t(i)] = f.value(i + 1).isNull() ? QString() : QString::number(f.intValue(i + 1));
    fila->host = f.text(5);
    fila->mac = f.text(6);
    fila->libre = f.text(7) != QLatin1String("0");
    fila->nivel = f.intValue(8);
    fila->grupo = f.intValue(9);
    return true;
}

bool TEdicionPuesto::existe(const QString &sql, const QVariantList &params)
{
    Statement s = m_datos.db().query(sql, params);
    return s.next();
}

// In IP mode the parts go through three separate passes, so an empty part is reported before a
// non-numeric one, and that before an out-of-range one, whatever their positions. Duplicates are
// looked up only for a new station or a changed address, and rows with the station's own number
// are excluded.
FalloPuesto TEdicionPuesto::direccion(const EntradaPuesto &e, bool minusculas)
{
    const qint32 n = numero_de(e);
    if (!e.modo_host) {
        for (const QString &p : e.ip) {
            if (p.trimmed().isEmpty())
                return fallo("DirIp", CampoPuesto::Ip);
        }
        for (const QString &p : e.ip) {
            bool ok = false;
            p.trimmed().toInt(&ok);
            if (!ok)
                return fallo(minusculas ? "invalid_ip" : "Invalid_IP", CampoPuesto::Ip, true);
        }
        for (const QString &p : e.ip) {
            const int v = p.trimmed().toInt();
            if (v < 0 || v > 255)
                return fallo(minusculas ? "rango_ip" : "Rango_IP", CampoPuesto::Ip, true);
        }
        const QString ip = ip_texto(e);
        if ((e.nuevo || ip != e.ip_guardada)
            && existe(QStringLiteral("SELECT 1 FROM puestos WHERE ip = ? COLLATE NOCASE AND npuesto <> ?"), {ip, n}))
            return fallo(minusculas ? "dupli_ip" : "Dupli_IP", CampoPuesto::Ip);
    } else {
        // The host is cut to the column's length before the checks, so a 20-character name is
        // compared by its first 16, as guardar stores it.
        const QString host = e.host.trimmed().left(kLargoHost);
        if (host.isEmpty())
            return fallo("NombreHost", CampoPuesto::Host);
        if ((e.nuevo || host.compare(e.host_guardado, Qt::CaseInsensitive) != 0)
            && existe(QStringLiteral("SELECT 1 FROM puestos WHERE host = ? COLLATE NOCASE AND npuesto <> ?"),
                      {host, n}))
            return fallo(minusculas ? "dupli_host" : "Dupli_Host", CampoPuesto::Host);
    }
    return {};
}

FalloPuesto TEdicionPuesto::validar(const EntradaPuesto &e)
{
    TAccionesPuesto &acciones = m_consola.acciones();
    const qint32 n = numero_de(e);
    // The live station must be free in change mode and its saved state free in either mode; only
    // then are the number, the address and the MAC checked.
    if (!e.nuevo && !acciones.puesto_libre(n))
        return fallo("Ocupado", CampoPuesto::Ninguno);
    if (!acciones.puesto_libre_guardado(n))
        return fallo("Ocupado2", CampoPuesto::Ninguno);
    if (n == 0)
        return fallo("NumeroPuesto", CampoPuesto::Numero);
    if (e.nuevo && existe(QStringLiteral("SELECT 1 FROM puestos WHERE npuesto = ?"), {n}))
        return fallo("Dupli", CampoPuesto::Numero);
    if (FalloPuesto f = direccion(e, false); !f.ok())
        return f;
    if (e.mac[0].trimmed().isEmpty())
        return {};
    const QString mac = mac_texto(e);
    if (mac.isEmpty())
        return fallo("Invalid_MAC", CampoPuesto::Mac, true);
    if (!e.nuevo && mac.compare(e.mac_guardada, Qt::CaseInsensitive) != 0
        && existe(QStringLiteral("SELECT 1 FROM puestos WHERE mac = ? COLLATE NOCASE AND npuesto <> ?"), {mac, n}))
        return fallo("Dupli_MAC", CampoPuesto::Mac);
    return {};
}

FalloPuesto TEdicionPuesto::validar_direccion(const EntradaPuesto &e)
{
    return direccion(e, true);
}

bool TEdicionPuesto::guardar(const EntradaPuesto &e, QString *error)
{
    const qint32 n = numero_de(e);
    QTimer &supervision = m_consola.TimerPuestos();
    QTimer &autoguardar = m_consola.TimerAutoGuardar();
    const bool conSupervision = supervision.isActive();
    const bool conAutoguardar = autoguardar.isActive();
    // The Reanudar guards restart, on every return path, only the timers that were active,
    // autosave first because guards are destroyed in reverse order.
    autoguardar.stop();
    supervision.stop();
    struct Reanudar {
        QTimer &t;
        bool activo;
        ~Reanudar()
        {
            if (activo)
                t.start();
        }
    } r1{supervision, conSupervision}, r2{autoguardar, conAutoguardar};

    Database &db = m_datos.db();
    const QString mac = mac_texto(e);
    const QVariant valorMac = mac.isEmpty() ? QVariant() : QVariant(mac);
    // A group id missing from Grupos is stored as 0.
    const qint64 grupo = e.grupo > 0 && existe(QStringLiteral("SELECT 1 FROM Grupos WHERE ID = ?"), {e.grupo}) ? e.grupo : 0;
    Transaction transaccion(db);
    bool ok = transaccion.ok();
    // Inserting the bare number first lets the updates below serve both new and existing rows.
    // Host mode writes only host and IP mode only the ip columns, so the other mode's columns keep
    // their stored values.
    if (ok && e.nuevo)
        ok = db.exec(QStringLiteral("INSERT INTO puestos (npuesto) VALUES (?)"), {n});
    if (ok && !e.modo_host) {
        QVariantList v{ip_texto(e)};
        for (const QString &p : e.ip)
            v << p.trimmed().toInt();
        v << n;
        ok = db.exec(QStringLiteral("UPDATE puestos SET ip = ?, ip1 = ?, ip2 = ?, ip3 = ?, ip4 = ? WHERE npuesto = ?"), v);
    } else if (ok) {
        ok = db.exec(QStringLiteral("UPDATE puestos SET host = ? WHERE npuesto = ?"),
                     {e.host.trimmed().left(kLargoHost), n});
    }
    // Once one step fails, the && chain skips every later statement and the commit, and the reason
    // comes from the data layer's last error.
    ok = ok && db.exec(QStringLiteral("UPDATE puestos SET mac = ?, libre = ?, NivelSeguridad = ?, grupo = ? "
                                      "WHERE npuesto = ?"),
                       {valorMac, e.libre ? QStringLiteral("1") : QStringLiteral("0"), e.nivel, grupo, n})
         && transaccion.commit();
    if (!ok) {
        if (error)
            *error = m_datos.ultimoError();
        return false;
    }

    TSala &sala = m_consola.sala();
    // In change mode the old record is saved through the console's registro and removed, and the
    // rest are renumbered 1, 2, 3 in list order, so the record crear_puesto adds comes last.
    if (!e.nuevo) {
        auto bloqueo = sala.lista_puestos.bloquear();
        if (TTareaCliente *p = sala.lista_puestos.buscar(n)) {
            m_consola.registro().guardar_puesto(*p, error);
            sala.lista_puestos.eliminar(p);
        }
        int posicion = 0;
        for (TTareaCliente *p : bloqueo)
            p->posicion = ++posicion;
    }
    return m_consola.crear_puesto(n, error) != nullptr;
}
