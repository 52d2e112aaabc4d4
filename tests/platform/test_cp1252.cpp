#include "QtPrinters.h"
#include "Cp1252.h"

#include <gtest/gtest.h>

// Readable failure messages.
namespace {

TEST(Cp1252, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = Cp1252::toUnicode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_TRUE(Cp1252::canEncode(text));
    EXPECT_EQ(Cp1252::fromUnicode(text), all);
}

TEST(Cp1252, MapsTheWindowsRangeAndLatin1)
{
    const struct
    {
        unsigned char byte;
        char16_t unicode;
    } cases[] = {
        {0x80, 0x20AC},   // euro sign
        {0x8A, 0x0160},   // S with caron
        {0x8C, 0x0152},   // OE
        {0x91, 0x2018},   // left single quote
        {0x93, 0x201C},   // left double quote
        {0x96, 0x2013},   // en dash
        {0x99, 0x2122},   // trade mark
        {0x9F, 0x0178},   // Y with diaeresis
        {0x81, 0x0081},   // the unassigned bytes map to themselves
        {0x8D, 0x008D},
        {0x8F, 0x008F},
        {0x90, 0x0090},
        {0x9D, 0x009D},
        {0xA0, 0x00A0},
        {0xD1, 0x00D1},   // N with tilde
        {0xF1, 0x00F1},
        {0xFF, 0x00FF},
        {0x41, 0x0041},
    };
    for (const auto &c : cases) {
        const QByteArray byte(1, char(c.byte));
        EXPECT_EQ(Cp1252::toUnicode(byte), QString(QChar(c.unicode))) << int(c.byte);
        EXPECT_EQ(Cp1252::fromUnicode(QString(QChar(c.unicode))), byte) << int(c.byte);
    }
}

TEST(Cp1252, CharactersOutsideBecomeQuestionMarks)
{
    const struct
    {
        QString text;
        QByteArray bytes;
        bool encodable;
    } cases[] = {
        {QString::fromUtf8("Año 5€"), QByteArray("A\xF1o 5\x80"), true},
        {QString(QChar(0x0080)), QByteArray("?"), false},   // a C1 control the code page reuses
        {QString(QChar(0x0100)), QByteArray("?"), false},
        {QString::fromUtf8("a\u4E2Db"), QByteArray("a?b"), false},
        {QString::fromUtf8("x\U0001F600y"), QByteArray("x?y"), false},   // one '?' per character
        {QString(QChar(0xD800)) + QLatin1Char('z'), QByteArray("?z"), false},
        {QString(), QByteArray(), true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Cp1252::fromUnicode(c.text), c.bytes) << qPrintable(c.text);
        EXPECT_EQ(Cp1252::canEncode(c.text), c.encodable) << qPrintable(c.text);
    }
}

} // namespace
