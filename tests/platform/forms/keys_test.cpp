// Qt key codes to Windows virtual-key codes and key events, without a display.
#include <gtest/gtest.h>

#include "platform/forms/qt/keys.h"

namespace {

// One row of the table: a Qt key, the modifiers Qt reports with it, and the Windows virtual-key
// code VirtualKeyFromQt must return.
struct KeyCase {
  int qtKey;
  Qt::KeyboardModifiers modifiers;
  int virtualKey;
};

// The rows cover letters (a shifted letter keeps its capital code) and digits. The F keys form a
// run, so F24 is 112 + 23 = 135. Shifted symbols map back to the key that types them, keypad keys
// are told apart by KeypadModifier, and keys with no mapping, including code 0, must all give
// 0xFF.
TEST(VirtualKeyFromQt, MapsEachKindOfKey) {
  const KeyCase cases[] = {
      {Qt::Key_A, Qt::NoModifier, 'A'},
      {Qt::Key_Z, Qt::ShiftModifier, 'Z'},
      {Qt::Key_0, Qt::NoModifier, '0'},
      {Qt::Key_9, Qt::NoModifier, '9'},
      {Qt::Key_F1, Qt::NoModifier, 112},
      {Qt::Key_F2, Qt::NoModifier, 113},
      {Qt::Key_F24, Qt::NoModifier, 135},
      {Qt::Key_Escape, Qt::NoModifier, 27},
      {Qt::Key_Return, Qt::NoModifier, 13},
      {Qt::Key_Enter, Qt::KeypadModifier, 13},
      {Qt::Key_Left, Qt::NoModifier, 0x25},
      {Qt::Key_Down, Qt::NoModifier, 0x28},
      {Qt::Key_Space, Qt::NoModifier, 0x20},
      {Qt::Key_Shift, Qt::ShiftModifier, 0x10},
      {Qt::Key_Control, Qt::NoModifier, 0x11},
      {Qt::Key_Alt, Qt::AltModifier, 0x12},
      {Qt::Key_Exclam, Qt::ShiftModifier, '1'},  // the "1" key, shifted
      {Qt::Key_Question, Qt::ShiftModifier, 0xBF},
      {Qt::Key_5, Qt::KeypadModifier, 0x65},  // keypad 5
      {Qt::Key_Asterisk, Qt::KeypadModifier, 0x6A},
      {Qt::Key_Adiaeresis, Qt::NoModifier, 0xFF},
      {Qt::Key_unknown, Qt::NoModifier, 0xFF},
      {0, Qt::NoModifier, 0xFF},
  };
  for (const KeyCase& c : cases) {
    // The Qt code is streamed in hex into the failure message, so a failing row can be identified
    // inside the loop.
    EXPECT_EQ(forms::qt::VirtualKeyFromQt(c.qtKey, c.modifiers), c.virtualKey) << std::hex << c.qtKey;
  }
}

// Only Return (from either Enter key), Escape, F1 and F2 get a name; other keys become Key::Other
// but keep their code. systemKey is set when Alt is held and, per its row, for F10 alone.
TEST(KeyEventFromQt, NamesTheRulesKeysAndTellsSystemKeys) {
  struct Case {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    bool down;
    forms::KeyEvent want;
  };
  using forms::Key;
  const Case cases[] = {
      {Qt::Key_Return, Qt::NoModifier, true, {Key::Return, 0x0D, true, false}},
      {Qt::Key_Enter, Qt::KeypadModifier, true, {Key::Return, 0x0D, true, false}},
      {Qt::Key_Escape, Qt::NoModifier, false, {Key::Escape, 0x1B, false, false}},
      {Qt::Key_F1, Qt::NoModifier, true, {Key::F1, 0x70, true, false}},
      {Qt::Key_F2, Qt::NoModifier, false, {Key::F2, 0x71, false, false}},
      {Qt::Key_F2, Qt::AltModifier, true, {Key::F2, 0x71, true, true}},
      {Qt::Key_F3, Qt::NoModifier, true, {Key::Other, 0x72, true, false}},
      {Qt::Key_F10, Qt::NoModifier, true, {Key::Other, 0x79, true, true}},
      {Qt::Key_X, Qt::AltModifier, false, {Key::Other, 'X', false, true}},
      {Qt::Key_Adiaeresis, Qt::NoModifier, true, {Key::Other, 0xFF, true, false}},
  };
  for (const Case& c : cases) {
    // Each field is compared separately, so a failure shows which one differs.
    const forms::KeyEvent got = forms::qt::KeyEventFromQt(c.qtKey, c.modifiers, c.down);
    EXPECT_EQ(got.key, c.want.key) << std::hex << c.qtKey;
    EXPECT_EQ(got.code, c.want.code) << std::hex << c.qtKey;
    EXPECT_EQ(got.down, c.want.down) << std::hex << c.qtKey;
    EXPECT_EQ(got.systemKey, c.want.systemKey) << std::hex << c.qtKey;
  }
}

}  // namespace
