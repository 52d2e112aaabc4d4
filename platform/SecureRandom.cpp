#include "SecureRandom.h"

#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace {

void fill(void *buffer, size_t length)
{
    auto *out = static_cast<unsigned char *>(buffer);
    size_t done = 0;
    while (done < length) {
        const ssize_t got = getrandom(out + done, length - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Without a working source no key or salt may be made up from anything weaker.
            qFatal("getrandom failed: %s", std::strerror(errno));
        }
        done += static_cast<size_t>(got);
    }
}

} // namespace

namespace SecureRandom {

QByteArray bytes(int count)
{
    if (count <= 0)
        return {};
    QByteArray out(count, Qt::Uninitialized);
    fill(out.data(), static_cast<size_t>(count));
    return out;
}

uint32_t below(uint32_t bound)
{
    if (bound <= 1)
        return 0;
    // 2^32 mod bound: values under this are dropped so that every residue has the same weight.
    const uint32_t threshold = (0u - bound) % bound;
    uint32_t value = 0;
    do {
        fill(&value, sizeof value);
    } while (value < threshold);
    return value % bound;
}

} // namespace SecureRandom
