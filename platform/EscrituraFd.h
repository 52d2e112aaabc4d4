#pragma once

#include <QByteArray>

#include <cerrno>
#include <unistd.h>

// Writes all of data to fd, going on after interrupted and partial writes; false on an error
// (errno says which).
inline bool escribir_todo(int fd, const QByteArray &data)
{
    qsizetype hecho = 0;
    while (hecho < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + hecho, size_t(data.size() - hecho));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        hecho += n;
    }
    return true;
}
