/*
 * Sells time and print credit to a stored account and saves the top-up window's sale line.
 * vender_tiempo and vender_copias follow the same order: check the amount, open a Transaction,
 * read the stored balance with leer_saldo, check the new balance, then write it through TCuentas
 * and commit. Any failure sets a Rechazo in the returned Resultado. When the failing step left
 * error empty, the database's last error is copied into it. guardar_udart replaces the scratch row
 * udart in its own transaction.
 */
#include "VentaCredito.h"

#include "AnchoTexto.h"
#include "TextosConsola.h"
#include "Ucuentas.h"
#include "Umdatos.h"

#include <cmath>
#include <limits>

namespace VentaCredito {

namespace {

// The column name is spliced into the SQL, while the login is bound as a parameter. The only
// callers pass the literals BonoTiempo and BonoCopias. On failure error gets the NoLeeCuenta text,
// ": " and the database's last error.
bool leer_saldo(TDatos &datos, const char *columna, const QString &login, qint64 &saldo, QString *error)
{
    bool ok = false;
    const QVariant v = datos.db().scalar(
        QStringLiteral("SELECT %1 FROM cuentas WHERE Login = ?").arg(QLatin1String(columna)), {login}, &ok);
    if (!ok) {
        if (error)
            *error = texto_principal("NoLeeCuenta") + QStringLiteral(": ") + datos.ultimoError();
        return false;
    }
    saldo = v.toLongLong();
    return true;
}

bool cabe32(qint64 v)
{
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

} // namespace

// The product is truncated toward zero, so deductions round the same way as credits. For example,
// 1.5 vouchers of 1 minute gives 90 seconds, and -0.5 of 7 minutes gives -210.
bool segundos_linea(double cantidad, qint64 minutos, qint64 &segundos)
{
    const double total = cantidad * double(minutos) * 60.0;
    if (!std::isfinite(total) || std::fabs(total) > double(kTopeTiempo))
        return false;
    segundos = qint64(std::trunc(total));
    return true;
}

Resultado vender_tiempo(TDatos &datos, TCuentas &cuentas, const QString &login, const QString &concepto,
                        double cantidad, qint64 minutos, QString *error)
{
    Resultado r;
    if (!segundos_linea(cantidad, minutos, r.importe)) {
        r.rechazo = Rechazo::Tope;
        return r;
    }
    Transaction unidad(datos.db());
    if (!unidad.ok() || !leer_saldo(datos, "BonoTiempo", login, r.antes, error)) {
        if (error && error->isEmpty())
            *error = datos.ultimoError();
        r.rechazo = Rechazo::BaseDatos;
        return r;
    }
    // The cap is checked before the floor. With 1799000 stored and a 3600-second line, 1802600
    // exceeds kTopeTiempo and the function returns before any write.
    if (r.antes + r.importe > kTopeTiempo) {
        r.rechazo = Rechazo::Tope;
        return r;
    }
    // Example: 100 stored and a -300 line give 0, deduccion is true and movido is 100 - 0 = 100.
    r.despues = qMax<qint64>(0, r.antes + r.importe);
    const bool deduccion = r.importe < 0;
    // A deduction floored at 0 journals what the balance lost, not the whole line.
    const qint64 movido = deduccion ? r.antes - r.despues : r.importe;
    if (!cuentas.Cambiar_TiempoCuenta(login, qint32(r.despues), concepto, qint32(movido),
                                      qint32(r.antes), qint32(r.despues), deduccion, error)
        || !unidad.commit()) {
        if (error && error->isEmpty())
            *error = datos.ultimoError();
        r.rechazo = Rechazo::BaseDatos;
    }
    return r;
}

Resultado vender_copias(TDatos &datos, TCuentas &cuentas, const QString &login, const QString &concepto,
                        qint64 cantidad, qint64 num_copias, QString *error)
{
    Resultado r;
    // Both factors come from 32-bit columns and fields, so the product fits in 64 bits.
    if (!cabe32(cantidad) || !cabe32(num_copias) || !cabe32(cantidad * num_copias)) {
        r.rechazo = Rechazo::Rango;
        return r;
    }
    r.importe = cantidad * num_copias;
    Transaction unidad(datos.db());
    if (!unidad.ok() || !leer_saldo(datos, "BonoCopias", login, r.antes, error)) {
        if (error && error->isEmpty())
            *error = datos.ultimoError();
        r.rechazo = Rechazo::BaseDatos;
        return r;
    }
    // A negative quantity may take the balance below zero; only the 32-bit range is checked.
    r.despues = r.antes + r.importe;
    if (!cabe32(r.despues)) {
        r.rechazo = Rechazo::Rango;
        return r;
    }
    if (!cuentas.Cambiar_CopiasCuenta(login, qint32(r.despues), concepto, QString::number(r.importe),
                                      qint32(r.antes), qint32(r.despues), error)
        || !unidad.commit()) {
        if (error && error->isEmpty())
            *error = datos.ultimoError();
        r.rechazo = Rechazo::BaseDatos;
    }
    return r;
}

bool guardar_udart(TDatos &datos, const LineaVenta &linea, QString *error)
{
    Transaction unidad(datos.db());
    // The DELETE and the INSERT share one transaction, so udart ends up holding just this line or
    // stays as it was.
    const bool ok = unidad.ok() && datos.db().exec(QStringLiteral("DELETE FROM udart"))
        && datos.db().exec(QStringLiteral("INSERT INTO udart (UD, ART, PRE, IMP) VALUES (?, ?, ?, ?)"),
                           {linea.UD, cortar(linea.ART, Ancho::Art), linea.PRE, linea.IMP})
        && unidad.commit();
    if (!ok && error)
        *error = datos.ultimoError();
    return ok;
}

} // namespace VentaCredito
