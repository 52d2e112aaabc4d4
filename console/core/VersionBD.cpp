/*
 * Recognises which earlier layout a database has from the tables it holds, and in two cases from
 * one column. It then maps that version to the ordered conversion steps still to run. nombre and
 * exportacion give each step's text key and export name. A layout that is not recognised yields
 * the empty version and so no steps.
 */
#include "VersionBD.h"

#include "Database.h"

#include <QStringList>

namespace {

// The names joined, upper-cased, each after ";", for the substring tests of the rules.
QString unidos(const QStringList &names)
{
    // Each name is prefixed with ';', but a test still matches any table name that contains the
    // word.
    QString text;
    for (const QString &name : names)
        text += QLatin1Char(';') + name.toUpper();
    return text;
}

} // namespace

namespace VersionBD {

const QString kActual = QStringLiteral("Menhirvista 2008");

QString detectar_version_bd(Database &db)
{
    const QString tablas = unidos(db.tables());
    auto tiene = [&tablas](const char *name) { return tablas.contains(QLatin1String(name)); };
    const bool t = tiene("TAREOCUPACION");
    const bool c = tiene("CATEGORIAS");
    const bool x = tiene("TASAS");
    const bool i = tiene("IMPRESORAS");
    const bool e = tiene("ESQUEMAS");
    // With none of TAREOCUPACION, CATEGORIAS or TASAS, the two oldest layouts are told apart by a
    // BONOTIEMPO column in CUENTAS.
    if (!t && !c && !x)
        return unidos(db.columns(QStringLiteral("CUENTAS"))).contains(QLatin1String("BONOTIEMPO"))
            ? QStringLiteral("3.21") : QStringLiteral("3.2");
    if (x && !t && !c)
        return QStringLiteral("4.0");
    if (c && x && !t)
        return QStringLiteral("4.0007");
    if (t && x && !c)
        return QStringLiteral("Dynamic");
    // All three but no IMPRESORAS: a DIA column in FRANJAS gives Dynamic 0007, otherwise
    // SmartCard.
    if (t && c && x && !i)
        return unidos(db.columns(QStringLiteral("FRANJAS"))).contains(QLatin1String("DIA"))
            ? QStringLiteral("Dynamic 0007") : QStringLiteral("SmartCard");
    // ESQUEMAS is looked at only after the rules above, so a database matching one of them gets
    // that version even when it has ESQUEMAS.
    if (e)
        return kActual;
    // For anything left, IMPRESORAS gives 5.0 and otherwise the empty text.
    return i ? QStringLiteral("5.0") : QString();
}

QList<Paso> pasos(const QString &version)
{
    using enum Paso;
    // Each version gets the steps from its own point onward; for example, 4.0 skips the first two
    // steps that 3.2 runs. Only SmartCard runs FranjasPorDia, and the current version or an
    // unknown text gets an empty list.
    if (version == QLatin1String("3.2"))
        return {TransformarBd, MigracionBd, DynamicBd, Trans40, Trans50, TransFinal};
    if (version == QLatin1String("3.21"))
        return {MigracionBd, DynamicBd, Trans40, Trans50, TransFinal};
    if (version == QLatin1String("4.0"))
        return {DynamicBd, Trans40, Trans50, TransFinal};
    if (version == QLatin1String("4.0007"))
        return {DynamicBd, Trans50, TransFinal};
    if (version == QLatin1String("Dynamic"))
        return {Trans40, Trans50, TransFinal};
    if (version == QLatin1String("SmartCard"))
        return {FranjasPorDia, Trans50, TransFinal};
    if (version == QLatin1String("Dynamic 0007"))
        return {Trans50, TransFinal};
    if (version == QLatin1String("5.0"))
        return {TransFinal};
    return {};
}

QString nombre(Paso paso)
{
    switch (paso) {
    case Paso::TransformarBd: return QStringLiteral("paso_transformar_bd");
    case Paso::MigracionBd: return QStringLiteral("paso_migracion_bd");
    case Paso::DynamicBd: return QStringLiteral("paso_dynamic_bd");
    case Paso::Trans40: return QStringLiteral("paso_trans_40");
    case Paso::FranjasPorDia: return QStringLiteral("paso_franjas_por_dia");
    case Paso::Trans50: return QStringLiteral("paso_trans_50");
    case Paso::TransFinal: return QStringLiteral("paso_trans_final");
    }
    // Reached only for a value outside the enum.
    return {};
}

const char *exportacion(Paso paso)
{
    switch (paso) {
    case Paso::TransformarBd: return "TRANSFORMAR_BD";
    case Paso::MigracionBd: return "MIGRACION_BD";
    case Paso::DynamicBd: return "DYNAMIC_BD";
    case Paso::Trans40: return "TRANS_40";
    // FranjasPorDia has no export name.
    case Paso::FranjasPorDia: return "";
    case Paso::Trans50: return "TRANS_50";
    case Paso::TransFinal: return "TRANS_MENHIRVISTA2008";
    }
    return "";
}

} // namespace VersionBD
