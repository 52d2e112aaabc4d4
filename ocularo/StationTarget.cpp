/*
 * Turns the command words into a station and picks the viewer port. The port falls back to 5900
 * when the variable is unset, not a number, or outside 1..65535.
 */
#include "StationTarget.h"

#include <QtGlobal>

std::optional<StationTarget> stationFromWords(const QStringList &words)
{
    if (words.size() != 2 || words.first().isEmpty())
        return std::nullopt;
    return StationTarget{words.at(0), words.at(1)};
}

int stationViewerPort()
{
    constexpr int defaultPort = 5900;
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("MENHIRVISTA_VNC_PORT", &ok);
    return ok && port > 0 && port < 65536 ? port : defaultPort;
}
