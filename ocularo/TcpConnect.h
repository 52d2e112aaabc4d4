#pragma once

#include <QString>

#include <atomic>

// Opens a TCP connection to host:port (name or address, IPv4 or IPv6) and returns the
// connected, non-blocking socket, or -1 with *error set. Gives up after timeoutMs, or soon
// after *aborted turns true (then *error is empty). The name lookup itself is not cut short.
int tcpConnect(const QString &host, int port, const std::atomic_bool &aborted, int timeoutMs,
               QString *error);
