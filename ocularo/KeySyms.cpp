/*
 * Translates the viewer's key events into X keysyms for the remote-framebuffer protocol. forKey
 * tries four routes in a fixed order: the special-key table, the function-key range, the typed
 * text through forCharacter, and finally the raw key code. forVirtualKey handles the single
 * virtual-key code the key-sending operation uses.
 */
#include "KeySyms.h"

#include <QList>

#include <rfb/keysym.h>

namespace {

struct KeyPair {
    int qtKey;
    quint32 keysym;
};

// Searched linearly by forKey before anything else, so a key listed here never reaches the text or
// key-code routes.
constexpr KeyPair kSpecialKeys[] = {
    {Qt::Key_Backspace, XK_BackSpace}, {Qt::Key_Tab, XK_Tab}, {Qt::Key_Backtab, XK_Tab},
    {Qt::Key_Return, XK_Return}, {Qt::Key_Enter, XK_KP_Enter}, {Qt::Key_Escape, XK_Escape},
    {Qt::Key_Insert, XK_Insert}, {Qt::Key_Delete, XK_Delete}, {Qt::Key_Pause, XK_Pause},
    {Qt::Key_Print, XK_Print}, {Qt::Key_SysReq, XK_Sys_Req}, {Qt::Key_Home, XK_Home},
    {Qt::Key_End, XK_End}, {Qt::Key_Left, XK_Left}, {Qt::Key_Up, XK_Up},
    {Qt::Key_Right, XK_Right}, {Qt::Key_Down, XK_Down}, {Qt::Key_PageUp, XK_Page_Up},
    {Qt::Key_PageDown, XK_Page_Down}, {Qt::Key_Shift, XK_Shift_L},
    {Qt::Key_Control, XK_Control_L}, {Qt::Key_Meta, XK_Super_L}, {Qt::Key_Alt, XK_Alt_L},
    {Qt::Key_AltGr, XK_ISO_Level3_Shift}, {Qt::Key_CapsLock, XK_Caps_Lock},
    {Qt::Key_NumLock, XK_Num_Lock}, {Qt::Key_ScrollLock, XK_Scroll_Lock},
    {Qt::Key_Menu, XK_Menu}, {Qt::Key_Super_L, XK_Super_L}, {Qt::Key_Super_R, XK_Super_R},
};

constexpr int kVirtualKeyDelete = 46;

// Characters up to U+00FF are their own keysym; the rest use the Unicode keysym range.
quint32 forCharacter(char32_t ucs)
{
    // Example: 'é' (U+00E9) stays 0xE9, while '€' (U+20AC) becomes 0x010020AC.
    return ucs <= 0xff ? quint32(ucs) : 0x01000000u | quint32(ucs);
}

} // namespace

namespace KeySyms {

quint32 forKey(int qtKey, const QString &text, Qt::KeyboardModifiers modifiers)
{
    for (const KeyPair &pair : kSpecialKeys) {
        if (pair.qtKey == qtKey)
            return pair.keysym;
    }
    // Qt numbers F1 to F35 consecutively, and so do the keysyms. For example, Key_F3 gives XK_F1 +
    // 2.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return XK_F1 + quint32(qtKey - Qt::Key_F1);

    const QList<uint> chars = text.toUcs4();
    // Control characters (below 0x20) and DEL are skipped. Ctrl+C types 0x03, so it falls through
    // to the key-code route below.
    if (chars.size() == 1 && chars.first() >= 0x20 && chars.first() != 0x7f)
        return forCharacter(chars.first());

    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return quint32(modifiers & Qt::ShiftModifier ? qtKey : qtKey - Qt::Key_A + 'a');
    if (qtKey >= 0x20 && qtKey <= 0xff)
        return quint32(qtKey);
    return 0;
}

quint32 forVirtualKey(int virtualKey)
{
    return virtualKey == kVirtualKeyDelete ? XK_Delete : 0;
}

} // namespace KeySyms
