#pragma once

#include <QImage>
#include <QRect>

#include <rfb/rfbproto.h>

#include <cstdint>

// The three colour depths the viewer offers and the copy of frame-buffer pixels to a picture.
namespace PixelFormats {

bool isSupportedDepth(int bitsPerPixel);   // 8, 16 or 32

// True-colour format in host byte order: 8 bits BGR233, 16 bits RGB565, 32 bits RGB888.
rfbPixelFormat forDepth(int bitsPerPixel);

// Copies rect of a frame buffer of width pixels in format into image (Format_RGB32, same size
// as the frame buffer), expanding each channel to 0..255.
void copyToImage(const uint8_t *frameBuffer, int width, const rfbPixelFormat &format,
                 const QRect &rect, QImage &image);

} // namespace PixelFormats
