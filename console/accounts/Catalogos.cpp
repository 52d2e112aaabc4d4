/*
 * Holds the editors' checks for limits, vouchers and print packs. Each check returns a TRechazo
 * holding the first refusal found, as a message key and a field name, or a database error; an
 * empty one accepts. The voucher and pack checks share the empty-field and uniqueness steps. The
 * database is queried only when nuevo is true.
 */
#include "Catalogos.h"

#include "Database.h"

#include <QVariantList>

TRechazo comprobar_limite(const TLimite &limite)
{
    // Integer division keeps whole hours only: 90 minutes gives 1 and 59 gives 0.
    const int mes = limite.lim_men / 60;
    const int semana = limite.lim_sem / 60;
    // True when any of the seven days, in whole hours, reaches the given top.
    auto algun_dia_no_menor = [&limite](int tope) {
        for (const int dia : limite.lim_dia)
            if (dia / 60 >= tope)
                return true;
        return false;
    };
    // A zero total means no monthly limit, which skips the check. With lim_men 600 (10 h), a day
    // of 600 or 659 minutes is refused.
    if (mes != 0 && algun_dia_no_menor(mes))
        return {QStringLiteral("dia1"), QStringLiteral("Spin_h_m"), {}};
    if (semana != 0 && algun_dia_no_menor(semana))
        return {QStringLiteral("dia"), QStringLiteral("Spin_h_s"), {}};
    // A weekly limit must stay below the monthly one: a week of 10 h against a month of 10 h is
    // refused.
    if (mes != 0 && semana >= mes)
        return {QStringLiteral("semana"), QStringLiteral("Spin_h_m"), {}};
    if (limite.des.trimmed().isEmpty())
        return {QStringLiteral("des"), QStringLiteral("Edit1"), {}};
    return {};
}

namespace {

TRechazo codigo_y_descripcion(const QString &codigo, const QString &descripcion)
{
    if (codigo.isEmpty())
        return {QStringLiteral("IntroducirCodigo"), QStringLiteral("EditCodigo"), {}};
    if (descripcion.isEmpty())
        return {QStringLiteral("IntroducirDes"), QStringLiteral("EditDescripcion"), {}};
    return {};
}

// The first row of the table whose code or description is the typed one decides.
TRechazo unicos(Database &db, const QString &tabla, const QString &codigo, const QString &descripcion)
{
    Statement fila = db.query(QStringLiteral("SELECT CODIGO, DESCRIPCION FROM %1 WHERE CODIGO = ? OR DESCRIPCION = ?")
                                  .arg(tabla),
                              {codigo, descripcion});
    if (fila.next()) {
        // Only the first row returned is examined, and its code is compared ignoring case before
        // its description.
        if (fila.text(0).toUpper() == codigo.toUpper())
            return {QStringLiteral("CodigoExiste"), QStringLiteral("EditCodigo"), {}};
        if (fila.text(1).toUpper() == descripcion.toUpper())
            return {QStringLiteral("DescripcionExist"), QStringLiteral("EditDescripcion"), {}};
    }
    if (!fila.ok())
        return {{}, {}, fila.error()};
    return {};
}

} // namespace

TRechazo comprobar_bono(Database &db, const QString &codigo, const QString &descripcion, int horas,
                        int minutos, bool nuevo)
{
    TRechazo r = codigo_y_descripcion(codigo, descripcion);
    if (!r.acepta())
        return r;
    // Only the sum is tested, so a voucher of 0 h and 1 min passes.
    if (horas + minutos <= 0)
        return {QStringLiteral("TiempoMayor"), QStringLiteral("Spinhoras"), {}};
    if (!nuevo)
        return {};
    r = unicos(db, QStringLiteral("bonos"), codigo, descripcion);
    if (!r.acepta())
        return r;
    // A voucher's code must also not match any code in recargas, ignoring case.
    Statement recarga = db.query(QStringLiteral("SELECT CODIGO FROM recargas WHERE CODIGO = ?"), {codigo});
    if (recarga.next() && recarga.text(0).toUpper() == codigo.toUpper())
        return {QStringLiteral("CodigoExiste"), QStringLiteral("EditCodigo"), {}};
    if (!recarga.ok())
        return {{}, {}, recarga.error()};
    return {};
}

TRechazo comprobar_copia(Database &db, const QString &codigo, const QString &descripcion, int copias, bool nuevo)
{
    TRechazo r = codigo_y_descripcion(codigo, descripcion);
    if (!r.acepta())
        return r;
    // A pack that gives nothing would be sold for its price.
    if (copias <= 0)
        return {QStringLiteral("CopiasMayor"), QStringLiteral("DBEditCopias"), {}};
    // r holds the accepting result here, so an edited pack skips the uniqueness query.
    if (!nuevo)
        return r;
    return unicos(db, QStringLiteral("copias"), codigo, descripcion);
}
