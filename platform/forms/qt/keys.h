// Translation of Qt key codes into the Windows virtual-key codes the input
// filter and the dialog's key handler speak.
#pragma once

#include <Qt>

namespace forms::qt {

// The virtual-key code of the physical key behind a Qt key event: letters
// and digits as their upper-case ASCII codes, punctuation as the US
// layout's OEM keys (a shifted "!" is still the "1" key), keypad keys as
// VK_NUMPAD* when the keypad modifier is set. A key without a counterpart
// gives 0xFF, so every key still makes a message.
int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);

// Keys Windows reports as system keys even without Alt held (F10).
bool IsSystemKey(int virtualKey);

}  // namespace forms::qt
