#pragma once

#include <QByteArray>
#include <cstdint>

// The system's secure random source (getrandom).
namespace SecureRandom {

QByteArray bytes(int count);
// A uniform number in [0, bound), bound > 0, without modulo bias.
uint32_t below(uint32_t bound);

} // namespace SecureRandom
