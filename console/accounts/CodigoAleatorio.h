#pragma once

#include <QString>

// A random numeric code for new logins and passwords, drawn from the secure random source.
// 4 digits: a number in 0..999; 6: one in 0..999 followed by one in 0..99; 8: numbers in
// 0..999, 0..99 and 0..99 one after the other; the pieces unpadded, the whole padded on the
// left with "0" to the digits asked for (so it always begins with "0"). Any other count
// gives that many zeros.
QString codigo_aleatorio(int digitos);
