// The application-wide input filter on a real X server: xdotool's input
// arrives as typed events, each once, with screen coordinates, named keys
// and virtual-key codes, and nothing is swallowed.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "tests/platform/forms/qt_fixture.h"
#include "tests/support/x11.h"

namespace formstest {
namespace {

using namespace std::chrono_literals;

class FilterTest : public QtFormsTest {
 protected:
  // The log filter is installed before the form is shown full screen, so input caused by showing
  // it is also logged.
  void SetUp() override {
    QtFormsTest::SetUp();
    App().SetInputFilter(log.Filter());
    ShowFullScreen();
  }
  InputLog log;
};

TEST_F(FilterTest, MouseMovesCarryScreenCoordinates) {
  const raster::Point points[] = {{37, 53}, {250, 180}, {kScreenWidth - 1, kScreenHeight - 1}};
  for (const raster::Point p : points) {
    // Counts the logged moves to exactly p; after the first one arrives, a further 100 ms of
    // pumping is what lets a duplicate show up as a count of 2.
    auto seen = [&] { return log.MovesTo(p); };
    ASSERT_TRUE(testsupport::MouseMove(p.x, p.y));
    ASSERT_TRUE(PumpUntil([&] { return seen() > 0; })) << p.x << "," << p.y;
    PumpFor(100ms);
    EXPECT_EQ(seen(), 1) << p.x << "," << p.y;
  }
}

TEST_F(FilterTest, KeyPressAndReleaseAreOneEventEachWithTheNameAndVirtualKeyCode) {
  struct KeyCase {
    const char* xdotoolName;
    int virtualKey;
    forms::Key key;
  };
  // Only F1, F2, Escape and Return map to named keys; letters, digits, arrows and space come
  // through as Other with their virtual-key codes, e.g. "a" as 'A'.
  const KeyCase cases[] = {{"F1", 0x70, forms::Key::F1},         {"F2", 0x71, forms::Key::F2},
                           {"Escape", 0x1B, forms::Key::Escape}, {"Return", 0x0D, forms::Key::Return},
                           {"a", 'A', forms::Key::Other},        {"7", '7', forms::Key::Other},
                           {"Left", 0x25, forms::Key::Other},    {"space", 0x20, forms::Key::Other}};
  std::vector<int> keyDowns;  // what the window's own handler gets
  Form().OnKeyDown = [&](const forms::KeyEvent& key) { keyDowns.push_back(key.code); };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.xdotoolName);
    log.events.clear();
    keyDowns.clear();
    ASSERT_TRUE(testsupport::Key(c.xdotoolName));
    // Waits for a release that is not a system key, then pumps 50 ms more so that any extra event
    // would appear in Describe.
    ASSERT_TRUE(PumpUntil([&] { return log.Keys(false, false) > 0; }));
    PumpFor(50ms);
    const std::string vk = std::to_string(c.virtualKey);
    EXPECT_EQ(log.Describe(), "down:" + vk + " up:" + vk + " ");
    for (const forms::InputEvent& input : log.events) {
      if (const auto* key = std::get_if<forms::KeyEvent>(&input)) {
        EXPECT_EQ(key->key, c.key);
      }
    }
    // The filter took nothing away from the window.
    EXPECT_EQ(keyDowns, std::vector<int>{c.virtualKey});
  }

  // With Alt held, keys are system keys.
  log.events.clear();
  // Alt is pressed around x, so the x press and release must each be logged once as system keys,
  // never as a plain press. Alt's own press is counted once in either form.
  ASSERT_TRUE(testsupport::Xdotool({"keydown", "alt", "keydown", "x", "keyup", "x", "keyup", "alt"}));
  ASSERT_TRUE(PumpUntil([&] { return log.Keys(false, true, 'X') > 0; })) << log.Describe();
  PumpFor(50ms);
  EXPECT_EQ(log.Keys(true, true, 'X'), 1);
  EXPECT_EQ(log.Keys(false, true, 'X'), 1);
  EXPECT_EQ(log.Keys(true, false, 'X'), 0);
  EXPECT_EQ(log.Keys(true, true, 0x12) + log.Keys(true, false, 0x12), 1);  // Alt itself
}

// Each button click must log exactly one press across all buttons, and its position must be the
// screen point the pointer was moved to.
TEST_F(FilterTest, ButtonPressIsOneEventAtThePointer) {
  struct ButtonCase {
    int button;
    forms::MouseButton which;
  };
  const ButtonCase cases[] = {
      {1, forms::MouseButton::Left}, {2, forms::MouseButton::Middle}, {3, forms::MouseButton::Right}};
  ASSERT_TRUE(testsupport::MouseMove(120, 90));
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.button);
    log.events.clear();
    ASSERT_TRUE(testsupport::Click(c.button));
    ASSERT_TRUE(PumpUntil([&] { return log.ButtonPresses(c.which) > 0; }));
    PumpFor(50ms);
    EXPECT_EQ(log.ButtonPresses(c.which), 1);
    EXPECT_EQ(log.ButtonPresses(), 1);
    for (const forms::InputEvent& input : log.events) {
      const auto* button = std::get_if<forms::ButtonEvent>(&input);
      if (button && button->down && button->button == c.which) {
        EXPECT_EQ(button->at, (raster::Point{120, 90}));
      }
    }
  }
}

TEST_F(FilterTest, LosingTheActivationToAnotherProgramIsTheApplicationsActivation) {
  constexpr auto kApplication = forms::Activation::Scope::Application;
  // Being shown activated the program; that is no event.
  PumpFor(150ms);
  EXPECT_EQ(log.Activations(kApplication), 0);
  testsupport::X11Window other(0, 0, 50, 50, raster::RGB(0, 0, 0));
  // Focus moving to a foreign window must give exactly one application-scope activation, and every
  // logged activation must have gained false.
  other.TakeFocus();
  ASSERT_TRUE(PumpUntil([&] { return log.Activations(kApplication) > 0; }));
  PumpFor(100ms);
  EXPECT_EQ(log.Activations(kApplication), 1);
  for (const forms::InputEvent& input : log.events) {
    if (const auto* activation = std::get_if<forms::Activation>(&input)) {
      EXPECT_FALSE(activation->gained);
    }
  }
}

// The filter clears itself on its first call. Escape still yields later events, so seen staying at
// 1 shows that the removal holds, and the key still reaches the window's handler.
TEST_F(FilterTest, AFilterMayRemoveItselfWhileItRuns) {
  int seen = 0;
  App().SetInputFilter([&](const forms::InputEvent&) {
    ++seen;
    App().SetInputFilter({});
  });
  ASSERT_TRUE(testsupport::Key("Escape"));
  std::vector<int> keyDowns;
  // Set after the key was sent but before pumping; nothing is delivered until the loop runs.
  Form().OnKeyDown = [&](const forms::KeyEvent& key) { keyDowns.push_back(key.code); };
  ASSERT_TRUE(PumpUntil([&] { return !keyDowns.empty(); }));
  PumpFor(100ms);
  EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace formstest
