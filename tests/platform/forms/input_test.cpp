// The application-wide message filter on a real X server: xdotool's input
// arrives as Windows messages, each event once, with screen coordinates and
// virtual-key codes, and nothing is swallowed.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/forms/qt_fixture.h"
#include "tests/support/x11.h"

namespace formstest {
namespace {

using namespace std::chrono_literals;

class FilterTest : public QtFormsTest {
 protected:
  void SetUp() override {
    QtFormsTest::SetUp();
    App().SetMessageFilter(log.Filter());
    ShowFullScreen();
  }
  MessageLog log;
};

TEST_F(FilterTest, MouseMovesCarryScreenCoordinates) {
  const raster::Point points[] = {{37, 53}, {250, 180}, {kScreenWidth - 1, kScreenHeight - 1}};
  for (const raster::Point p : points) {
    const std::int64_t lParam = forms::MakeLParam(p.x, p.y);
    auto seen = [&] {
      int n = 0;
      for (const forms::Message& m : log.messages) {
        n += m.message == forms::WM_MOUSEMOVE && m.lParam == lParam;
      }
      return n;
    };
    ASSERT_TRUE(testsupport::MouseMove(p.x, p.y));
    ASSERT_TRUE(PumpUntil([&] { return seen() > 0; })) << p.x << "," << p.y;
    PumpFor(100ms);
    EXPECT_EQ(seen(), 1) << p.x << "," << p.y;
  }
}

TEST_F(FilterTest, KeyPressAndReleaseAreOneMessageEachWithTheVirtualKeyCode) {
  struct KeyCase {
    const char* xdotoolName;
    int virtualKey;
  };
  const KeyCase cases[] = {{"F1", forms::VK_F1},
                           {"F2", forms::VK_F2},
                           {"Escape", forms::VK_ESCAPE},
                           {"Return", forms::VK_RETURN},
                           {"a", 'A'},
                           {"7", '7'},
                           {"Left", 0x25},
                           {"space", 0x20}};
  std::vector<int> keyDowns;  // what the window's own handler gets
  Form().OnKeyDown = [&](int vk) { keyDowns.push_back(vk); };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.xdotoolName);
    log.messages.clear();
    keyDowns.clear();
    ASSERT_TRUE(testsupport::Key(c.xdotoolName));
    ASSERT_TRUE(PumpUntil([&] { return log.Count(forms::WM_KEYUP) > 0; }));
    PumpFor(50ms);
    const auto vk = static_cast<std::uint64_t>(c.virtualKey);
    EXPECT_EQ(log.Describe(), std::to_string(forms::WM_KEYDOWN) + ":" + std::to_string(vk) + " " +
                                  std::to_string(forms::WM_KEYUP) + ":" + std::to_string(vk) + " ");
    // The filter took nothing away from the window.
    EXPECT_EQ(keyDowns, std::vector<int>{c.virtualKey});
  }

  // With Alt held, keys are system keys.
  log.messages.clear();
  ASSERT_TRUE(testsupport::Xdotool({"keydown", "alt", "keydown", "x", "keyup", "x", "keyup", "alt"}));
  ASSERT_TRUE(PumpUntil([&] { return log.Count(forms::WM_SYSKEYUP, 'X') > 0; })) << log.Describe();
  PumpFor(50ms);
  EXPECT_EQ(log.Count(forms::WM_SYSKEYDOWN, 'X'), 1);
  EXPECT_EQ(log.Count(forms::WM_SYSKEYUP, 'X'), 1);
  EXPECT_EQ(log.Count(forms::WM_KEYDOWN, 'X'), 0);
  EXPECT_EQ(log.Count(forms::WM_SYSKEYDOWN, 0x12) + log.Count(forms::WM_KEYDOWN, 0x12), 1);  // VK_MENU
}

TEST_F(FilterTest, ButtonPressIsOneMessageAtThePointer) {
  struct ButtonCase {
    int button;
    unsigned message;
  };
  const ButtonCase cases[] = {
      {1, forms::WM_LBUTTONDOWN}, {2, forms::WM_MBUTTONDOWN}, {3, forms::WM_RBUTTONDOWN}};
  ASSERT_TRUE(testsupport::MouseMove(120, 90));
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.button);
    log.messages.clear();
    ASSERT_TRUE(testsupport::Click(c.button));
    ASSERT_TRUE(PumpUntil([&] { return log.Count(c.message) > 0; }));
    PumpFor(50ms);
    EXPECT_EQ(log.Count(c.message), 1);
    EXPECT_EQ(log.Count(forms::WM_LBUTTONDOWN) + log.Count(forms::WM_RBUTTONDOWN) +
                  log.Count(forms::WM_MBUTTONDOWN),
              1);
    for (const forms::Message& m : log.messages) {
      if (m.message == c.message) {
        EXPECT_EQ(m.lParam, forms::MakeLParam(120, 90));
      }
    }
  }
}

TEST_F(FilterTest, LosingTheActivationToAnotherProgramIsActivateApp) {
  // Being shown activated the program; that is no message.
  PumpFor(150ms);
  EXPECT_EQ(log.Count(forms::WM_ACTIVATEAPP), 0);
  testsupport::X11Window other(0, 0, 50, 50, raster::RGB(0, 0, 0));
  other.TakeFocus();
  ASSERT_TRUE(PumpUntil([&] { return log.Count(forms::WM_ACTIVATEAPP) > 0; }));
  PumpFor(100ms);
  EXPECT_EQ(log.Count(forms::WM_ACTIVATEAPP), 1);
}

TEST_F(FilterTest, AFilterMayRemoveItselfWhileItRuns) {
  int seen = 0;
  App().SetMessageFilter([&](const forms::Message&) {
    ++seen;
    App().SetMessageFilter({});
  });
  ASSERT_TRUE(testsupport::Key("Escape"));
  std::vector<int> keyDowns;
  Form().OnKeyDown = [&](int vk) { keyDowns.push_back(vk); };
  ASSERT_TRUE(PumpUntil([&] { return !keyDowns.empty(); }));
  PumpFor(100ms);
  EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace formstest
