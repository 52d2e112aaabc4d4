#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class LanguageFile;
struct TTrabajo;

// The print monitor's summary sheet: the nine labels of reports/Monitor.rtm and what fills
// them. A template made in the designer may name a label by its designer name instead
// (ppDocument for ppDocumento0, ...); both are filled through the one table below.
namespace ResumenMonitor {

struct CampoResumen {
    QString componente;   // the label's name in our template
    QString diseno;       // the designer's name for it; empty: none
};

// The nine labels, those with a designer name first, in the order the designer offers them.
const QList<CampoResumen> &campos();

// The designer's names, in order, less those whose either name a label already bears (letter
// case ignored).
QStringList libres(const QStringList &colocados);

// The label's own name for a component name (its own or the designer's, case ignored);
// empty when it is none of the nine.
QString componente(const QString &nombre);

// The texts of the nine labels by their own names; the date and time are the moment's.
QHash<QString, QString> textos(const TTrabajo &trabajo, const LanguageFile &idioma, const QDateTime &ahora);

// Fills every component of a template (its names) that the table names, by either name, through
// poner (name, text; false when not set); returns how many were set.
int rellenar(const QStringList &componentes, const std::function<bool(const QString &, const QString &)> &poner,
             const QHash<QString, QString> &textos);

// The print job's name.
QString nombre_documento(const TTrabajo &trabajo);

// The template's file under the program folder.
QString plantilla();

} // namespace ResumenMonitor
