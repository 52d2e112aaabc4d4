#pragma once

#include <QString>

class LanguageFile;
class QWidget;
class TConsolaSala;
class TFrmprogress;

// The console's close: the operator's question while customers are at stations, and every
// station record saved with the closing flag.
namespace CierreConsola {

// en_uso stations in use: the operator confirms, told how many. False when the console stays
// open; true at once with none in use.
bool confirmar(QWidget *ventana, const LanguageFile &traductor, int en_uso);

// Saves the station records, the progress window showing how far; false with the error.
bool guardar_puestos(TConsolaSala &consola, TFrmprogress &progreso, QString *error);

} // namespace CierreConsola
