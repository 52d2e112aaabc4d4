/*
 * Checks that PixelFormats accepts only 8, 16 and 32 bits per pixel, and that copyToImage turns
 * exactly the requested rectangle of a raw framebuffer into QImage pixels. Two helpers build the
 * framebuffer: pack scales each 8-bit channel to the format's maximum and shifts it into place,
 * and put stores the packed value at a pixel index. The copied image is compared with the source
 * colours, and a middle grey is traced through each depth to measure how much precision it loses.
 */
#include "PixelFormats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Packs a colour the way a server does for format (channels scaled down to their maximum).
uint32_t pack(const rfbPixelFormat &f, QRgb colour)
{
    // Rounds to the nearest step: grey 128 with a maximum of 31 gives (3968 + 127) / 255 = 16, and
    // with a maximum of 255 gives (32640 + 127) / 255 = 128 unchanged.
    const auto channel = [](int value, int max, int shift) {
        return uint32_t((value * max + 127) / 255) << shift;
    };
    return channel(qRed(colour), f.redMax, f.redShift)
           | channel(qGreen(colour), f.greenMax, f.greenShift)
           | channel(qBlue(colour), f.blueMax, f.blueShift);
}

// index counts pixels, not bytes. The value is stored in host byte order as 1, 2 or 4 bytes, and
// any width other than 1 or 2 bytes is written as 4, so fb must hold at least (index + 1) * bytes.
void put(std::vector<uint8_t> &fb, const rfbPixelFormat &f, int index, uint32_t pixel)
{
    const int bytes = f.bitsPerPixel / 8;
    if (bytes == 1) {
        fb[size_t(index)] = uint8_t(pixel);
    } else if (bytes == 2) {
        const auto v = uint16_t(pixel);
        std::memcpy(&fb[size_t(index) * 2], &v, 2);
    } else {
        std::memcpy(&fb[size_t(index) * 4], &pixel, 4);
    }
}

// Each supported depth must give a true-colour format whose bitsPerPixel matches the request; 24
// is rejected like 0, 15 and 64.
TEST(PixelFormats, OnlyThreeDepths)
{
    for (int bits : {8, 16, 32}) {
        EXPECT_TRUE(PixelFormats::isSupportedDepth(bits));
        EXPECT_EQ(PixelFormats::forDepth(bits).bitsPerPixel, bits);
        EXPECT_TRUE(PixelFormats::forDepth(bits).trueColour);
    }
    for (int bits : {0, 15, 24, 64})
        EXPECT_FALSE(PixelFormats::isSupportedDepth(bits));
}

// Primary colours survive every depth exactly; a middle grey only at 32 bits.
TEST(PixelFormats, CopiesTheChangedRectangleAtEachDepth)
{
    // Only the first five colours fall inside the copied rectangle; the grey at column 5 is
    // written but must not be copied.
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                            qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(128, 128, 128)};
    constexpr int width = 6;
    for (int bits : {8, 16, 32}) {
        SCOPED_TRACE(bits);
        const rfbPixelFormat f = PixelFormats::forDepth(bits);
        // Two rows of width pixels; row 0 stays zero and only row 1 receives colours.
        std::vector<uint8_t> fb(size_t(width) * 2 * size_t(bits / 8), 0);
        for (int x = 0; x < width; ++x)
            put(fb, f, width + x, pack(f, colours[x]));   // second row only
        QImage image(width, 2, QImage::Format_RGB32);
        // A marker colour that is not in the list, so any pixel left untouched by the copy shows
        // through.
        image.fill(qRgb(1, 2, 3));

        // The rectangle covers columns 0 to 4 of row 1 only.
        PixelFormats::copyToImage(fb.data(), width, f, QRect(0, 1, 5, 1), image);

        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(image.pixel(x, 1), colours[x]) << "column " << x;
        EXPECT_EQ(image.pixel(5, 1), qRgb(1, 2, 3));   // outside the rectangle
        EXPECT_EQ(image.pixel(0, 0), qRgb(1, 2, 3));
    }
    // The grey: exact at 32 bits, off by the step of the depth below.
    const auto grey = [&](int bits) {
        const rfbPixelFormat f = PixelFormats::forDepth(bits);
        // Four bytes hold one pixel at any of the three depths.
        std::vector<uint8_t> fb(4, 0);
        put(fb, f, 0, pack(f, qRgb(128, 128, 128)));
        QImage image(1, 1, QImage::Format_RGB32);
        PixelFormats::copyToImage(fb.data(), 1, f, QRect(0, 0, 1, 1), image);
        return image.pixel(0, 0);
    };
    EXPECT_EQ(grey(32), qRgb(128, 128, 128));
    EXPECT_NE(grey(16), qRgb(128, 128, 128));
    // Lower depths may miss 128; the checks allow a distance of 8 at 16 bits and 43 at 8 bits.
    EXPECT_NEAR(qRed(grey(16)), 128, 8);
    EXPECT_NE(qRed(grey(8)), 128);
    EXPECT_NEAR(qBlue(grey(8)), 128, 43);
}

} // namespace
