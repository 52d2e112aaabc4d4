#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The station that Ocularo shows, as the console names it on the command line.
struct StationTarget {
    QString address;   // host name or IP address
    QString number;    // station number, spelled as given
};

// The program's own words (argv without argv[0], before any toolkit sees them): exactly two,
// the first not empty. Anything else gives no station and the program ends.
std::optional<StationTarget> stationFromWords(const QStringList &words);

// The port of the station's viewer server: 5900. Tests point it elsewhere with
// MENHIRVISTA_VNC_PORT.
int stationViewerPort();
