// Qt's key events as the forms layer's key events: the keys the rules name,
// and every key's virtual-key code.
#pragma once

#include <Qt>

#include "platform/forms/forms.h"

namespace forms::qt {

// The virtual-key code of the physical key behind a Qt key event: letters
// and digits as their upper-case ASCII codes, punctuation as the US
// layout's OEM keys (a shifted "!" is still the "1" key), keypad keys as the
// numeric keypad's codes when the keypad modifier is set. A key without a
// counterpart gives 0xFF, so every key still makes an event.
int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);

// Keys Windows reports as system keys even without Alt held (F10).
bool IsSystemKey(int virtualKey);

// The event of a key pressed (down) or released: its name and code, and
// whether it is a system key (Alt held, or F10).
KeyEvent KeyEventFromQt(int qtKey, Qt::KeyboardModifiers modifiers, bool down);

}  // namespace forms::qt
