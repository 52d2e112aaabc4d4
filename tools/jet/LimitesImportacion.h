#pragma once

#include "ImportadorJet.h"

#include <QString>
#include <QStringList>

// The bounds the importer puts on its own process, so that a damaged file stops within them
// whether the console runs the importer or an operator runs it by hand.
namespace LimitesImportacion {

// Takes --memory-mb N, --cpu-seconds N and --wall-seconds N out of args (any order, before the
// file names); the console's limits where they are not given. False, with error, for a value
// that is no positive whole number.
bool leer(QStringList &args, ImportadorJet::Limites *limites, QString *error);

// Applies them to this process: its address space, its processor time and its wall-clock time.
// Going over one ends the process with ImportadorJet::SalidaLimites and a line on the file
// descriptor fd that says which, after removing the file given to borrar_al_parar. A crash of
// libmdb on a damaged file ends it the same way, with ImportadorJet::SalidaFallo.
void aplicar(const ImportadorJet::Limites &limites, int fd);

// The new database (and its journal) to remove when the process is stopped.
void borrar_al_parar(const QString &ruta);

// What is being read ("la tabla Clientes", in the console's language), named in the line when
// the process is stopped.
void leyendo(const QString &donde);

} // namespace LimitesImportacion
