// Which input ends the saver.
#include <gtest/gtest.h>

#include <variant>

#include "slideshow/input.h"

namespace slidesaver {
namespace {

using forms::Activation;
using forms::ButtonEvent;
using forms::Key;
using forms::KeyEvent;
using forms::MouseButton;
using forms::PointerMove;

// Activation of any scope, any key press or release (system keys included) and any button press
// end the saver. A left-button release does not. A move ends the saver only once it is 6 px from
// the start on an axis: 105,195 stays, while 106,200 and 100,194 end.
TEST(InputEndsSaver, TheInputTable) {
  const raster::Point start{100, 200};
  struct Case {
    forms::InputEvent input;
    bool ends;
  };
  const Case cases[] = {
      {Activation{Activation::Scope::Window, false}, true},
      {Activation{Activation::Scope::Application, false}, true},
      {Activation{Activation::Scope::Window, true}, true},
      {KeyEvent{.code = 'A', .down = true}, true},
      {KeyEvent{.code = 'A', .down = false}, true},
      {KeyEvent{.code = 'X', .down = true, .systemKey = true}, true},
      {KeyEvent{.code = 'X', .down = false, .systemKey = true}, true},
      {ButtonEvent{MouseButton::Left, true, start}, true},
      {ButtonEvent{MouseButton::Right, true, start}, true},
      {ButtonEvent{MouseButton::Middle, true, start}, true},
      {ButtonEvent{MouseButton::Left, false, start}, false},
      {PointerMove{{100, 200}}, false},
      {PointerMove{{105, 195}}, false},
      {PointerMove{{95, 205}}, false},
      {PointerMove{{106, 200}}, true},
      {PointerMove{{94, 200}}, true},
      {PointerMove{{100, 206}}, true},
      {PointerMove{{100, 194}}, true},
      // A monitor left of the primary one has negative positions.
      {PointerMove{{-1, 200}}, true},
  };
  // Looping by index lets a failure name its case number, since the events have no printer.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(InputEndsSaver(cases[i].input, start), cases[i].ends) << "case " << i;
  }
}

// Jitter is measured from the negative start. -305,-15 is 5 px off on each axis and stays, while
// -306 is 6 px off and ends.
TEST(InputEndsSaver, JitterCountsFromAStartLeftOfThePrimaryMonitor) {
  const raster::Point start{-300, -20};
  EXPECT_FALSE(InputEndsSaver(PointerMove{{-305, -15}}, start));
  EXPECT_TRUE(InputEndsSaver(PointerMove{{-306, -20}}, start));
}

// The first case sets no .down yet expects true, so a KeyEvent must default to a press. A release,
// a systemKey press, another key and a button event all give false.
TEST(PressesKey, OnlyAPressWithoutAltOfThatKey) {
  struct Case {
    forms::InputEvent input;
    bool pressesF2;
  };
  const Case cases[] = {
      {KeyEvent{.key = Key::F2, .code = 0x71}, true},
      {KeyEvent{.key = Key::F2, .code = 0x71, .down = false}, false},
      {KeyEvent{.key = Key::F2, .code = 0x71, .systemKey = true}, false},
      {KeyEvent{.key = Key::F1, .code = 0x70}, false},
      {KeyEvent{.code = 'A'}, false},
      {ButtonEvent{}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(PressesKey(cases[i].input, Key::F2), cases[i].pressesF2) << "case " << i;
  }
}

}  // namespace
}  // namespace slidesaver
