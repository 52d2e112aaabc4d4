/*
 * Orders texts in two passes over code points read from UTF-8 or UTF-16. The first pass compares
 * primary weights that fold case and drop accents and skips combining marks. Only on a tie does
 * the second pass compare, position by position, secondary weights that tell accents apart. Base
 * letters come from canonical decomposition, kept in a table below kTablaHasta and computed on
 * demand above it. compareUtf8 first runs a byte loop over the shared ASCII start and calls the
 * two-pass comparison only when that loop cannot decide.
 */
#include "TextCollation.h"

#include <QChar>

#include <array>

namespace {

constexpr char32_t kEnye = 0xF1;   // ñ
constexpr char32_t kTablaHasta = 0x250;

bool isMark(char32_t c)
{
    // Besides the non-spacing category, the whole combining block U+0300 to U+036F counts as
    // marks.
    return (c >= 0x300 && c < 0x370) || QChar::category(c) == QChar::Mark_NonSpacing;
}

// The letter without case and without accents: its canonical decomposition's first
// character, decomposed again until nothing is left to take off.
char32_t computeBase(char32_t c)
{
    c = QChar::toCaseFolded(c);
    // The depth limit keeps the loop finite. ǖ (U+01D6) decomposes to ü plus a macron, and ü to u
    // plus a diaeresis, so the result is u.
    for (int depth = 0; depth < 4 && QChar::decompositionTag(c) == QChar::Canonical; ++depth) {
        const QString d = QChar::decomposition(c);
        if (d.isEmpty())
            break;
        c = QChar::toCaseFolded(d.at(0).isHighSurrogate() && d.size() > 1
                                    ? QChar::surrogateToUcs4(d.at(0), d.at(1))
                                    : char32_t(d.at(0).unicode()));
    }
    return c;
}

const std::array<char32_t, kTablaHasta> &baseTable()
{
    static const std::array<char32_t, kTablaHasta> table = [] {
        std::array<char32_t, kTablaHasta> t{};
        for (char32_t c = 0; c < kTablaHasta; ++c)
            t[c] = c < 0x80 ? ((c >= 'A' && c <= 'Z') ? c + 32 : c) : computeBase(c);
        return t;
    }();
    return table;
}

char32_t folded(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

char32_t baseOf(char32_t c)
{
    return c < kTablaHasta ? baseTable()[c] : computeBase(c);
}

// 0 for a character that the first comparison skips (a combining accent).
quint32 primary(char32_t c)
{
    const char32_t f = folded(c);
    // Ñ folds to ñ. ñ weighs 110*2+3 = 223, between n at 222 and o at 224; doubling every base
    // leaves that odd slot free.
    if (f == kEnye)
        return quint32('n') * 2 + 3;
    // A combining mark weighs 0 and the first pass skips it, so "e" followed by U+0301 ties there
    // with "e".
    if (c >= 0x300 && isMark(f))
        return 0;
    // é (0xE9) has base e (101) and weighs 204, the same as e.
    return quint32(baseOf(f)) * 2 + 2;
}

// 0 for a plain letter (ñ included); otherwise what tells its accent apart.
quint32 secondary(char32_t c)
{
    if (c < 0x80)
        return 0;
    const char32_t f = folded(c);
    if (f == kEnye || baseOf(f) == f)
        return isMark(f) ? quint32(f) : 0;
    return quint32(f);
}

// Code points of UTF-8 bytes; a byte that starts no valid sequence stands for itself.
struct Utf8Reader
{
    const unsigned char *p;
    const unsigned char *end;

    bool atEnd() const { return p >= end; }
    char32_t next()
    {
        const unsigned char b = *p++;
        if (b < 0x80)
            return b;
        int more = 0;
        char32_t c = 0;
        if ((b & 0xE0) == 0xC0) {
            more = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            more = 3;
            c = b & 0x07;
        } else {
            // A continuation byte or an invalid lead byte stands for itself.
            return b;
        }
        // When the sequence is cut short or broken, only the lead byte is taken; the bytes after
        // it are read again as characters of their own.
        if (end - p < more)
            return b;
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return b;
        }
        for (int i = 0; i < more; ++i)
            c = (c << 6) | (*p++ & 0x3F);
        return c;
    }
};

struct Utf16Reader
{
    const QChar *p;
    const QChar *end;

    bool atEnd() const { return p >= end; }
    char32_t next()
    {
        const QChar c = *p++;
        // An unpaired surrogate is returned as its own value.
        if (c.isHighSurrogate() && p < end && p->isLowSurrogate())
            return QChar::surrogateToUcs4(c, *p++);
        return c.unicode();
    }
};

template<class Reader>
int compareWith(Reader a, Reader b)
{
    const Reader startA = a;
    const Reader startB = b;
    // First the letters alone, then the accents.
    for (;;) {
        quint32 wa = 0;
        quint32 wb = 0;
        // Zero-weight marks are skipped until a weighted character or the end. When both texts
        // end, both weights are 0 and the first pass is over.
        while (wa == 0 && !a.atEnd())
            wa = primary(a.next());
        while (wb == 0 && !b.atEnd())
            wb = primary(b.next());
        if (wa != wb)
            return wa < wb ? -1 : 1;
        if (wa == 0)
            break;
    }
    a = startA;
    b = startB;
    // "resume" and "résumé" tie in the first pass. Here e (0) meets é (0xE9) at the second
    // character, so "resume" comes first; when one text ends first, it sorts first.
    for (;;) {
        if (a.atEnd() || b.atEnd())
            return a.atEnd() == b.atEnd() ? 0 : (a.atEnd() ? -1 : 1);
        const quint32 sa = secondary(a.next());
        const quint32 sb = secondary(b.next());
        if (sa != sb)
            return sa < sb ? -1 : 1;
    }
}

} // namespace

namespace TextCollation {

int compareUtf8(const char *a, int lengthA, const char *b, int lengthB)
{
    const auto *ua = reinterpret_cast<const unsigned char *>(a);
    const auto *ub = reinterpret_cast<const unsigned char *>(b);
    // Plain ASCII letters and digits decide most comparisons at once.
    int i = 0;
    const int n = lengthA < lengthB ? lengthA : lengthB;
    while (i < n && ua[i] < 0x80 && ub[i] < 0x80 && folded(ua[i]) == folded(ub[i]))
        ++i;
    // Two different ASCII bytes that are not the same letter in another case fold to different
    // bases, so their primary weights differ and decide at once.
    if (i < n && ua[i] < 0x80 && ub[i] < 0x80)
        return primary(ua[i]) < primary(ub[i]) ? -1 : 1;
    // Texts that are equal except for ASCII case tie in both passes, so "ABC" and "abc" give 0
    // without the full comparison.
    if (i == lengthA && i == lengthB)
        return 0;
    // The full comparison starts again from the first byte.
    return compareWith(Utf8Reader{ua, ua + lengthA}, Utf8Reader{ub, ub + lengthB});
}

int compare(QStringView a, QStringView b)
{
    return compareWith(Utf16Reader{a.data(), a.data() + a.size()}, Utf16Reader{b.data(), b.data() + b.size()});
}

} // namespace TextCollation
