/*
 * Measures and draws text that must stay inside a rectangle. lines splits the text into paragraphs
 * at newlines. It then wraps each paragraph with QTextLayout, or elides it, using the font's
 * metrics on the target device. It stops one line after the box is full, and that extra line means
 * the last kept line must end in the ellipsis. elide finds the longest prefix of whole graphemes
 * that fits by halving. draw paints the lines under a clip. drawRich cuts a QTextDocument back to
 * its last whole line that fits.
 */
#include "FittedText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <vector>

namespace FittedText {

namespace {

// No line of a page holds more characters than this: longer texts are measured this far.
constexpr qsizetype kLongestLine = 4096;

// Only trailing whitespace goes: "ab  " becomes "ab", and a text of spaces alone becomes empty.
QString withoutTrailingSpace(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

// The longest start of text (whole letters) that fits width with "..." after it; with force,
// "..." is added also when text fits.
QString elide(const QFontMetricsF &fm, const QString &text, double width, bool force)
{
    // A text past kLongestLine is cut first and then always elided, because a longer text skips
    // the early return.
    const bool longer = text.size() > kLongestLine;
    const QString t = longer ? text.left(kLongestLine) : text;
    if (!force && !longer && fm.horizontalAdvance(t) <= width)
        return t;
    std::vector<qsizetype> ends;
    // Grapheme boundaries keep a letter and its accents, or a surrogate pair, together. ends holds
    // the position after each grapheme, the last one being t.size().
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, t);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends.push_back(at);
    const auto candidate = [&](qsizetype end) -> QString { return withoutTrailingSpace(t.left(end)) + kEllipsis; };
    // Widths grow with the length: the last end that fits, by halves.
    qsizetype lo = -1;
    // Invariant of the halving: the candidate at lo fits (lo = -1 means none is known to), the one
    // at hi does not (hi = size means past the last end). With 10 ends, mid runs 4, then 7 or 1,
    // and so on, in about four measurements.
    qsizetype hi = qsizetype(ends.size());
    while (hi - lo > 1) {
        const qsizetype mid = (lo + hi) / 2;
        if (fm.horizontalAdvance(candidate(ends[size_t(mid)])) <= width)
            lo = mid;
        else
            hi = mid;
    }
    if (lo >= 0)
        return candidate(ends[size_t(lo)]);
    // Reached when not even one letter and "..." fit: tries "...", then "..", then "." and returns
    // the first that fits, or empty text.
    for (qsizetype dots = kEllipsis.size(); dots > 0; --dots)
        if (fm.horizontalAdvance(kEllipsis.left(dots)) <= width)
            return kEllipsis.left(dots);
    return {};
}

// The first line takes the font's height and each further line one line spacing. With height 10,
// spacing 12 and a box of 34: 1 + floor(24 / 12) = 3. The 1e-6 keeps a box ending exactly at a
// line's bottom from losing that line to rounding. A box lower than one line still gets 1.
int linesThatFit(const QFontMetricsF &fm, double height)
{
    if (height < fm.height())
        return 1;
    return 1 + int(std::floor((height - fm.height()) / fm.lineSpacing() + 1e-6));
}

} // namespace

QString elided(const QString &text, const QFont &font, const QPaintDevice *device, double width)
{
    return elide(QFontMetricsF(font, device), text, width, false);
}

QStringList lines(const QString &text, const QFont &font, const QPaintDevice *device, double width, double height,
                  bool wrap)
{
    if (text.isEmpty())
        return {};
    const QFontMetricsF fm(font, device);
    const int fit = linesThatFit(fm, height);
    QString plain = text;
    // Carriage returns are dropped so CRLF text splits on '\n' alone.
    plain.remove(QLatin1Char('\r'));
    const QStringList paragraphs = plain.split(QLatin1Char('\n'));
    QStringList out;
    // One line more than fits tells that something is left out.
    for (const QString &paragraph : paragraphs) {
        if (out.size() > fit)
            break;
        // An empty paragraph still takes a line, so blank lines of the text stay blank lines of
        // the box.
        if (!wrap || paragraph.isEmpty()) {
            out << elide(fm, paragraph, width, false);
            continue;
        }
        // At most kLongestLine characters for each line that can be kept (plus the extra one) are
        // laid out, so a huge paragraph is never laid out whole.
        const QString part = paragraph.left(kLongestLine * (fit + 1));
        QTextLayout layout(part, font, device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            // createLine returns an invalid line once the paragraph's text is used up.
            if (!line.isValid() || out.size() > fit)
                break;
            line.setLineWidth(width);
            // A line that wrapped at a space keeps that space at its end; it is dropped so right
            // and centred alignment measure the visible letters.
            out << withoutTrailingSpace(part.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
    }
    // With fit 2 and 3 lines collected: the third is dropped and the second is forced to end in
    // "...", losing letters until it fits the width.
    if (out.size() > fit) {
        out = out.mid(0, fit);
        out.last() = elide(fm, withoutTrailingSpace(out.last()), width, true);
    }
    return out;
}

void draw(QPainter &painter, const QRectF &rect, const QString &text, int alignment, bool wrap)
{
    const QStringList shown = lines(text, painter.font(), painter.device(), rect.width(), rect.height(), wrap);
    if (shown.isEmpty())
        return;
    const QFontMetricsF fm(painter.font(), painter.device());
    painter.save();
    // Against glyphs that reach past their advance (italics); the text itself is all inside.
    painter.setClipRect(rect, Qt::IntersectClip);
    // The first baseline sits one ascent below the top; each further line moves down one line
    // spacing, as linesThatFit counted.
    double y = rect.top() + fm.ascent();
    for (const QString &line : shown) {
        const double w = fm.horizontalAdvance(line);
        double x = rect.left();
        // AlignRight wins over AlignHCenter; anything else is drawn from the left edge.
        if (alignment & Qt::AlignRight)
            x = rect.right() - w;
        else if (alignment & Qt::AlignHCenter)
            x = rect.left() + (rect.width() - w) / 2;
        painter.drawText(QPointF(x, y), line);
        y += fm.lineSpacing();
    }
    painter.restore();
}

void drawRich(QPainter &painter, const QRectF &rect, QTextDocument &document)
{
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setTextWidth(rect.width());
    // Half a unit of slack so a document that fits but measures a little over after rounding is
    // not cut.
    const double room = rect.height() + 0.5;
    if (document.size().height() > room) {
        // The end of the last whole line inside the rectangle (the first line in any case).
        int keep = -1;
        bool done = false;
        for (QTextBlock b = document.begin(); b.isValid() && !done; b = b.next()) {
            const double top = document.documentLayout()->blockBoundingRect(b).top();
            const QTextLayout *layout = b.layout();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                if (keep >= 0 && top + line.y() + line.height() > room) {
                    done = true;
                    break;
                }
                // The document position just after this line's text; cutting there removes
                // everything below it.
                keep = b.position() + line.textStart() + line.textLength();
            }
        }
        QTextCursor cursor(&document);
        // With no line at all keep is still -1, and the cut starts at 0.
        cursor.setPosition(std::max(0, keep));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.insertText(kEllipsis);
        // Letters go before the dots until the line holds them.
        while (document.size().height() > room) {
            cursor.movePosition(QTextCursor::End);
            cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, int(kEllipsis.size()));
            if (cursor.atBlockStart())
                break;
            cursor.deletePreviousChar();
        }
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    // drawContents paints from the document's origin, so the painter is moved to the rectangle's
    // corner and the clip is given in those local coordinates.
    painter.translate(rect.topLeft());
    document.drawContents(&painter, QRectF(0, 0, rect.width(), rect.height()));
    painter.restore();
}

} // namespace FittedText
