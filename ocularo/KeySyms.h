#pragma once

#include <QString>
#include <Qt>

// X keysyms, the key codes of the remote-framebuffer protocol.
namespace KeySyms {

// The keysym for a key of the viewer's keyboard: special keys by table, characters by the
// text they type, letters and Latin-1 keys by their key code when modifiers hide the text
// (Ctrl+C types a control character). 0 when the key has no keysym.
quint32 forKey(int qtKey, const QString &text, Qt::KeyboardModifiers modifiers);

// The keysym for a Windows virtual-key code used by the key-sending operation (46 is Delete);
// 0 for codes it does not know.
quint32 forVirtualKey(int virtualKey);

} // namespace KeySyms
