#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

class QFont;
class QPaintDevice;
class QPainter;
class QTextDocument;

// Text set inside a component's rectangle and nowhere else: wrapped at words (a word longer
// than the width anywhere) or one line per line of the text; lines below the rectangle are left
// out and the last line shown ends in "..." when anything was left out or cut. At least one
// line is shown. Nothing of the text is drawn outside the rectangle, not even where it cannot
// be seen (a PDF keeps clipped text).
namespace FittedText {

inline const QString kEllipsis = QStringLiteral("...");

// The lines that fit a box of width x height on device.
QStringList lines(const QString &text, const QFont &font, const QPaintDevice *device, double width, double height,
                  bool wrap);
// The longest start of text that fits width with "..." after it (text itself when it fits).
QString elided(const QString &text, const QFont &font, const QPaintDevice *device, double width);

// Draws lines() top down in rect, each placed by the horizontal alignment.
void draw(QPainter &painter, const QRectF &rect, const QString &text, int alignment, bool wrap);
// Draws a laid-out rich text into rect; what does not fit is cut at the last whole line with
// "...". The document is changed.
void drawRich(QPainter &painter, const QRectF &rect, QTextDocument &document);

} // namespace FittedText
