#pragma once

#include "ServedDisplay.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

// What the served display shows in the remote-view tests: four quadrants and a grey patch that
// no depth below 32 bits shows exactly.
inline const QRgb kRed = qRgb(255, 0, 0);
inline const QRgb kGreen = qRgb(0, 255, 0);
inline const QRgb kBlue = qRgb(0, 0, 255);
inline const QRgb kWhite = qRgb(255, 255, 255);
inline const QRgb kGrey = qRgb(128, 128, 128);
inline const QRect kGreyPatch(400, 300, 160, 120);

struct Spot {
    QPoint at;   // on the served screen
    QRgb colour;
};
inline const Spot kSpots[] = {{{100, 100}, kRed},  {{500, 100}, kGreen}, {{100, 400}, kBlue},
                              {{350, 260}, kWhite}, {{480, 360}, kGrey}};

inline bool sameColour(QRgb a, QRgb b, int tolerance = 0)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The picture shows every spot; the grey within tolerance (the depth's step).
inline bool showsPattern(const QImage &picture, int greyTolerance)
{
    if (picture.size() != QSize(640, 480))
        return false;
    for (const Spot &spot : kSpots) {
        const int tolerance = spot.colour == kGrey ? greyTolerance : 0;
        if (!sameColour(picture.pixel(spot.at), spot.colour, tolerance))
            return false;
    }
    return true;
}

// A picture of the screen shown at percent of its size, its top left corner at the picture's:
// every spot in its colour, within tolerance (scaling blends the edges, not the spots).
inline bool showsPatternScaled(const QImage &picture, int percent, int tolerance)
{
    for (const Spot &spot : kSpots) {
        const QPoint at = spot.at * percent / 100;
        if (!picture.rect().contains(at) || !sameColour(picture.pixel(at), spot.colour, tolerance))
            return false;
    }
    return true;
}

inline QString describe(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// Paints the known picture on the served display.
inline bool paintKnownScreen(ServedDisplay &display, QString *error)
{
    return display.paint(QRect(0, 0, 320, 240), QColor(kRed), error)
           && display.paint(QRect(320, 0, 320, 240), QColor(kGreen), error)
           && display.paint(QRect(0, 240, 320, 240), QColor(kBlue), error)
           && display.paint(QRect(320, 240, 320, 240), QColor(kWhite), error)
           && display.paint(kGreyPatch, QColor(kGrey), error);
}
