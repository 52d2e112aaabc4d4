/*
 * Checks that KeySyms turns a viewer's key events, and virtual-key codes, into the X keysyms sent
 * to the station. Each table row is one case, and SCOPED_TRACE names the row that fails.
 */
#include "KeySyms.h"

#include <gtest/gtest.h>

#include <rfb/keysym.h>

namespace {

struct KeyCase {
    const char *name;
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers;
    quint32 keysym;
};

TEST(KeySyms, KeysOfTheViewerBecomeKeysyms)
{
    // With Ctrl held the text is a control character or nothing, so those rows expect the keysym
    // from the key and Shift alone; a character beyond Latin-1 becomes its code point plus
    // 0x01000000, here 0x010020ac.
    const KeyCase cases[] = {
        {"letter", Qt::Key_A, QStringLiteral("a"), Qt::NoModifier, XK_a},
        {"capital", Qt::Key_A, QStringLiteral("A"), Qt::ShiftModifier, XK_A},
        {"ctrl hides the text", Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier, XK_c},
        {"ctrl+shift", Qt::Key_C, QString(), Qt::ControlModifier | Qt::ShiftModifier, XK_C},
        {"digit", Qt::Key_7, QStringLiteral("7"), Qt::NoModifier, XK_7},
        {"latin-1 letter", Qt::Key_Ntilde, QStringLiteral("\u00f1"), Qt::NoModifier, XK_ntilde},
        {"beyond latin-1", Qt::Key_unknown, QStringLiteral("\u20ac"), Qt::NoModifier, 0x010020ac},
        {"space", Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier, XK_space},
        {"return", Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, XK_Return},
        {"backspace", Qt::Key_Backspace, QStringLiteral("\b"), Qt::NoModifier, XK_BackSpace},
        {"delete", Qt::Key_Delete, QStringLiteral("\x7f"), Qt::NoModifier, XK_Delete},
        {"shift+tab", Qt::Key_Backtab, QString(), Qt::ShiftModifier, XK_Tab},
        {"control", Qt::Key_Control, QString(), Qt::ControlModifier, XK_Control_L},
        {"alt", Qt::Key_Alt, QString(), Qt::AltModifier, XK_Alt_L},
        {"arrow", Qt::Key_Left, QString(), Qt::NoModifier, XK_Left},
        {"F12", Qt::Key_F12, QString(), Qt::NoModifier, XK_F12},
        {"nothing known", Qt::Key_unknown, QString(), Qt::NoModifier, 0},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeySyms::forKey(c.key, c.text, c.modifiers), c.keysym);
    }
}

TEST(KeySyms, VirtualKey46IsDelete)
{
    EXPECT_EQ(KeySyms::forVirtualKey(46), quint32(XK_Delete));
    // A code of 0 yields no keysym.
    EXPECT_EQ(KeySyms::forVirtualKey(0), 0u);
}

} // namespace
