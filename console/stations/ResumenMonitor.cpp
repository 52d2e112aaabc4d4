/*
 * Maps the print monitor's nine summary labels between their own names and the designer's names,
 * and fills them with one print job's texts. campos() is the single table that libres, componente
 * and rellenar look names up in, with letter case ignored. textos builds the values keyed by own
 * name. rellenar resolves each template name through componente and hands the value to the
 * caller's poner.
 */
#include "ResumenMonitor.h"

#include "LanguageFile.h"
#include "Paths.h"
#include "TextosFecha.h"
#include "Trabajo.h"

namespace ResumenMonitor {

const QList<CampoResumen> &campos()
{
    // Built once on the first call; ppGrupo0 has no designer name, so libres never offers it and
    // componente matches it only by its own name.
    static const QList<CampoResumen> c = {
        {QStringLiteral("ppDocumento0"), QStringLiteral("ppDocument")},
        {QStringLiteral("ppPaginas0"), QStringLiteral("ppPages")},
        {QStringLiteral("ppCopias0"), QStringLiteral("ppCopies")},
        {QStringLiteral("ppImpresora0"), QStringLiteral("ppPrinter")},
        {QStringLiteral("ppFecha0"), QStringLiteral("ppDate")},
        {QStringLiteral("ppHora0"), QStringLiteral("ppTime")},
        {QStringLiteral("ppPuesto0"), QStringLiteral("ppTerminal")},
        {QStringLiteral("ppUsuario0"), QStringLiteral("ppUser")},
        {QStringLiteral("ppGrupo0"), QString()},
    };
    return c;
}

QStringList libres(const QStringList &colocados)
{
    QStringList nombres;
    for (const CampoResumen &c : campos()) {
        if (c.diseno.isEmpty())
            continue;
        // Example: with ppdocument and ppPaginas0 already placed, the first two labels are skipped
        // and the list starts at ppCopies.
        const bool tomado = colocados.contains(c.diseno, Qt::CaseInsensitive)
                            || colocados.contains(c.componente, Qt::CaseInsensitive);
        if (!tomado)
            nombres << c.diseno;
    }
    return nombres;
}

QString componente(const QString &nombre)
{
    for (const CampoResumen &c : campos()) {
        if (c.componente.compare(nombre, Qt::CaseInsensitive) == 0
            || (!c.diseno.isEmpty() && c.diseno.compare(nombre, Qt::CaseInsensitive) == 0))
            return c.componente;
    }
    return {};
}

QHash<QString, QString> textos(const TTrabajo &t, const LanguageFile &idioma, const QDateTime &ahora)
{
    return {
        {QStringLiteral("ppDocumento0"), t.nombre_documento},
        {QStringLiteral("ppPaginas0"), QString::number(t.num_paginas)},
        {QStringLiteral("ppCopias0"), QString::number(t.copias_pedidas)},
        {QStringLiteral("ppImpresora0"), t.nombre_impresora},
        {QStringLiteral("ppPuesto0"), QString::number(t.num_puesto)},
        {QStringLiteral("ppGrupo0"), t.nombre_grupo},
        {QStringLiteral("ppUsuario0"),
         t.cuenta_trabajo.isEmpty() ? idioma.text(QStringLiteral("Anonimo")) : t.cuenta_trabajo},
        {QStringLiteral("ppFecha0"), TextosFecha::fecha_corta(ahora.date())},
        {QStringLiteral("ppHora0"), TextosFecha::hora(ahora.time())},
    };
}

int rellenar(const QStringList &componentes, const std::function<bool(const QString &, const QString &)> &poner,
             const QHash<QString, QString> &textos)
{
    int n = 0;
    for (const QString &nombre : componentes) {
        const QString propio = componente(nombre);
        // poner receives the name as the template spells it, not the label's own name. A name
        // outside the table, or one without a text, is skipped, and only the calls that report
        // success are counted.
        if (!propio.isEmpty() && textos.contains(propio) && poner(nombre, textos.value(propio)))
            ++n;
    }
    return n;
}

QString nombre_documento(const TTrabajo &t)
{
    return QStringLiteral("Resumen ID ") + QString::number(t.id_trabajo);
}

QString plantilla()
{
    return Paths::resolve(QStringLiteral("reports/Monitor.rtm"));
}

} // namespace ResumenMonitor
