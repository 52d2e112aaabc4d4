#pragma once

#include <QString>

// The one duration text of the console: hours unpadded, minutes and seconds in two digits.
// Division and remainder truncate toward zero, so each part of a negative value has its sign.
QString segundos_a_texto(qint32 segundos);
