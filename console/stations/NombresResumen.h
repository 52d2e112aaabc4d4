#pragma once

#include <QString>
#include <QStringList>

#include <array>

// The labels of the print summary sheet (reports/Monitor.rtm) that the print monitor fills.
// Each has two names: the one the designer offers and the one the shipped template bears; a
// label under either name is filled, and the designer counts either as taken.
namespace NombresResumen {

struct Par
{
    const char *disenador;   // offered when a label is dropped on the sheet
    const char *plantilla;   // borne by the shipped template
};

inline constexpr std::array<Par, 8> kPares{{
    {"ppDocument", "ppDocumento0"},
    {"ppPages", "ppPaginas0"},
    {"ppCopies", "ppCopias0"},
    {"ppPrinter", "ppImpresora0"},
    {"ppDate", "ppFecha0"},
    {"ppTime", "ppHora0"},
    {"ppTerminal", "ppPuesto0"},
    {"ppUser", "ppUsuario0"},
}};

// The designer's names, in order, less those whose either name a label already bears
// (letter case ignored).
inline QStringList libres(const QStringList &colocados)
{
    QStringList nombres;
    for (const Par &p : kPares) {
        const bool tomado = colocados.contains(QLatin1String(p.disenador), Qt::CaseInsensitive) ||
                            colocados.contains(QLatin1String(p.plantilla), Qt::CaseInsensitive);
        if (!tomado)
            nombres << QLatin1String(p.disenador);
    }
    return nombres;
}

} // namespace NombresResumen
