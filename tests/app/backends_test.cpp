// The choice of the window system: the rules over a list of made-up
// systems whose displays answer or not, and the player's own list without
// a display.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/backends.h"
#include "tests/support/process.h"

namespace slidesaver {
namespace {

using namespace std::chrono_literals;

// Whether each made-up system's display answers, and how often it was asked.
bool g_waylandAnswers = false;
bool g_x11Answers = false;
int g_waylandAsked = 0;
int g_x11Asked = 0;

bool WaylandAnswers() {
  ++g_waylandAsked;
  return g_waylandAnswers;
}
bool X11Answers() {
  ++g_x11Asked;
  return g_x11Answers;
}

constexpr WindowSystem kSystems[] = {
    {"wayland", "a compositor at $WAYLAND_DISPLAY", WaylandAnswers, nullptr, nullptr},
    {"x11", "an X server at $DISPLAY", X11Answers, nullptr, nullptr},
};

TEST(ChooseWindowSystem, TheRulesAsATable) {
  struct Case {
    const char* requested;  // SLIDESAVER_BACKEND; nullptr: not set
    bool waylandAnswers, x11Answers;
    const char* chosen;   // nullptr: none
    const char* problem;  // "" when one is chosen
    int waylandAsked, x11Asked;
  };
  const Case cases[] = {
      // Not set (or empty): the first that answers, asking no further.
      {nullptr, true, true, "wayland", "", 1, 0},
      {nullptr, false, true, "x11", "", 1, 1},
      {nullptr, true, false, "wayland", "", 1, 0},
      {"", false, true, "x11", "", 1, 1},
      {nullptr, false, false, nullptr,
       "no window system answers: wayland needs a compositor at $WAYLAND_DISPLAY; "
       "x11 needs an X server at $DISPLAY",
       1, 1},
      // Set: that one or none, and only its display is asked.
      {"x11", true, true, "x11", "", 0, 1},
      {"wayland", true, true, "wayland", "", 1, 0},
      {"x11", true, false, nullptr,
       "SLIDESAVER_BACKEND=x11, but x11 does not answer: it needs an X server at $DISPLAY", 0, 1},
      {"wayland", false, true, nullptr,
       "SLIDESAVER_BACKEND=wayland, but wayland does not answer: it needs a compositor at $WAYLAND_DISPLAY",
       1, 0},
      // Names are exact.
      {"X11", true, true, nullptr, "SLIDESAVER_BACKEND=X11 names no window system; known: wayland, x11", 0,
       0},
      {"sdl", true, true, nullptr, "SLIDESAVER_BACKEND=sdl names no window system; known: wayland, x11", 0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.requested ? c.requested : "(not set)") + " wayland " +
                 (c.waylandAnswers ? "answers" : "silent") + ", x11 " +
                 (c.x11Answers ? "answers" : "silent"));
    g_waylandAnswers = c.waylandAnswers;
    g_x11Answers = c.x11Answers;
    g_waylandAsked = g_x11Asked = 0;
    const WindowSystemChoice choice = ChooseWindowSystem(kSystems, c.requested);
    if (c.chosen) {
      ASSERT_NE(choice.system, nullptr) << choice.problem;
      EXPECT_STREQ(choice.system->name, c.chosen);
    } else {
      EXPECT_EQ(choice.system, nullptr) << choice.system->name;
    }
    EXPECT_EQ(choice.problem, c.problem);
    EXPECT_EQ(g_waylandAsked, c.waylandAsked);
    EXPECT_EQ(g_x11Asked, c.x11Asked);
  }
}

// The player itself, where no display answers: the message on stderr and
// exit status 1, before anything else starts.
TEST(ChooseWindowSystem, ThePlayerSaysWhyItCannotStart) {
  struct Case {
    const char* backend;  // nullptr: unset
    const char* display;  // nullptr: unset
    const char* message;
  };
  const Case cases[] = {
      {nullptr, nullptr, "slidesaver: no window system answers: x11 needs an X server at $DISPLAY\n"},
      {nullptr, ":6553", "slidesaver: no window system answers: x11 needs an X server at $DISPLAY\n"},
      {"x11", nullptr,
       "slidesaver: SLIDESAVER_BACKEND=x11, but x11 does not answer: it needs an X server at $DISPLAY\n"},
      {"", nullptr, "slidesaver: no window system answers: x11 needs an X server at $DISPLAY\n"},
      {"wayland", ":6553", "slidesaver: SLIDESAVER_BACKEND=wayland names no window system; known: x11\n"},
  };
  const std::string out = ::testing::TempDir() + "backends_test_player.out";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("SLIDESAVER_BACKEND=") + (c.backend ? c.backend : "(unset)") +
                 " DISPLAY=" + (c.display ? c.display : "(unset)"));
    std::vector<std::string> environment;
    for (const std::string& variable : testsupport::CurrentEnvironment()) {
      if (variable.starts_with("DISPLAY=") || variable.starts_with("WAYLAND_DISPLAY=") ||
          variable.starts_with("SLIDESAVER_BACKEND=")) {
        continue;
      }
      environment.push_back(variable);
    }
    if (c.backend) environment.push_back(std::string("SLIDESAVER_BACKEND=") + c.backend);
    if (c.display) environment.push_back(std::string("DISPLAY=") + c.display);
    testsupport::ChildProcess player({SLIDESAVER_BINARY_DIR "/app/slidesaver", "/s"},
                                     testsupport::ChildProcess::Options{environment, out});
    EXPECT_EQ(player.Wait(10s).value_or(-999), 1);
    std::ifstream in(out);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, c.message);
  }
}

}  // namespace
}  // namespace slidesaver
