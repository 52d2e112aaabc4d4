/*
 * Picks the true-colour formats the viewer can request and converts frame-buffer pixels into a
 * 32-bit RGB picture. forDepth fixes the shifts and maxima of each channel. copyToImage walks a
 * rectangle, reads each pixel with pixelAt using the format's bytes per pixel, and scales each
 * channel with expand.
 */
#include "PixelFormats.h"

#include <QSysInfo>

#include <cstring>

namespace {

// memcpy reads the pixel in host byte order without an aligned load. This matches forDepth, which
// sets bigEndian from the host. Any size other than 1 or 2 is read as 4 bytes.
uint32_t pixelAt(const uint8_t *p, int bytesPerPixel)
{
    switch (bytesPerPixel) {
    case 1:
        return *p;
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    default: {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    }
}

int expand(uint32_t pixel, int shift, int max)
{
    const uint32_t value = (pixel >> shift) & uint32_t(max);
    // Masks out the channel, then rounds it to 0..255. Example: a 16-bit red of 16 with max 31
    // gives (16*255 + 15) / 31 = 132. A max of 0 yields 0 and avoids dividing by zero.
    return max > 0 ? int((value * 255 + uint32_t(max) / 2) / uint32_t(max)) : 0;
}

} // namespace

namespace PixelFormats {

bool isSupportedDepth(int bitsPerPixel)
{
    return bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 32;
}

rfbPixelFormat forDepth(int bitsPerPixel)
{
    rfbPixelFormat f{};
    f.bigEndian = QSysInfo::ByteOrder == QSysInfo::BigEndian ? 1 : 0;
    f.trueColour = 1;
    // Bit layouts: 8 bits keeps red in bits 0-2, green in bits 3-5 and blue in bits 6-7; 16 bits
    // is 5-6-5 from the top. Any value other than 8 or 16 gets the 32-bit format.
    switch (bitsPerPixel) {
    case 8:
        f.bitsPerPixel = 8;
        f.depth = 8;
        f.redMax = 7;
        f.greenMax = 7;
        f.blueMax = 3;
        f.redShift = 0;
        f.greenShift = 3;
        f.blueShift = 6;
        break;
    case 16:
        f.bitsPerPixel = 16;
        f.depth = 16;
        f.redMax = 31;
        f.greenMax = 63;
        f.blueMax = 31;
        f.redShift = 11;
        f.greenShift = 5;
        f.blueShift = 0;
        break;
    default:
        f.bitsPerPixel = 32;
        f.depth = 24;
        f.redMax = 255;
        f.greenMax = 255;
        f.blueMax = 255;
        f.redShift = 16;
        f.greenShift = 8;
        f.blueShift = 0;
        break;
    }
    return f;
}

void copyToImage(const uint8_t *frameBuffer, int width, const rfbPixelFormat &format,
                 const QRect &rect, QImage &image)
{
    // Clipping to the image keeps the writes inside scanLine; a rect wholly outside gives an empty
    // area and no rows.
    const QRect area = rect & image.rect();
    const int bytesPerPixel = format.bitsPerPixel / 8;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // The frame-buffer width is the row stride. For example, 32 bits, width 1024, y 2 and left
        // 10 give (2048 + 10) * 4 = 8232. Widening to qsizetype keeps large frames from
        // overflowing int.
        const uint8_t *src = frameBuffer + (qsizetype(y) * width + area.left()) * bytesPerPixel;
        auto *dst = reinterpret_cast<QRgb *>(image.scanLine(y)) + area.left();
        for (int x = 0; x < area.width(); ++x, src += bytesPerPixel) {
            const uint32_t pixel = pixelAt(src, bytesPerPixel);
            dst[x] = qRgb(expand(pixel, format.redShift, format.redMax),
                          expand(pixel, format.greenShift, format.greenMax),
                          expand(pixel, format.blueShift, format.blueMax));
        }
    }
}

} // namespace PixelFormats
