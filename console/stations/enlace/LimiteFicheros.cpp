/*
 * Reads and raises the process's open-file soft limit through getrlimit and setrlimit, and counts
 * open descriptors by listing /proc/self/fd.
 */
#include "LimiteFicheros.h"

#include <QDir>

#include <sys/resource.h>

namespace LimiteFicheros {

qint64 actual()
{
    rlimit rl{};
    // If the query fails, 1024 is assumed.
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return 1024;
    // An unlimited limit is reported as 2^30 so that sums stay finite.
    return rl.rlim_cur == RLIM_INFINITY ? qint64(1) << 30 : qint64(rl.rlim_cur);
}

qint64 elevar()
{
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    return actual();
}

int abiertos()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

} // namespace LimiteFicheros
