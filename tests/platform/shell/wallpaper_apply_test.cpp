// Telling the desktop about a wallpaper: which desktop a session runs, the
// URI GSettings is given, and the helper programs run without a shell.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/shell/process.h"
#include "platform/shell/wallpaper.h"

namespace slidesaver::testing {
namespace {

using shell::DesktopKind;

TEST(WallpaperApplyTest, TheDesktopComesFromTheSessionsNames) {
  struct Case {
    const char* current;  // XDG_CURRENT_DESKTOP; nullptr: unset
    const char* session;  // DESKTOP_SESSION
    DesktopKind kind;
  };
  const Case cases[] = {
      {"GNOME", nullptr, DesktopKind::Gnome},
      {"ubuntu:GNOME", nullptr, DesktopKind::Gnome},
      {"Budgie:GNOME", nullptr, DesktopKind::Gnome},
      {"X-Cinnamon", nullptr, DesktopKind::Cinnamon},
      {"MATE", nullptr, DesktopKind::Mate},
      {"XFCE", nullptr, DesktopKind::Xfce},
      {"KDE", nullptr, DesktopKind::Other},
      {"", "xfce", DesktopKind::Xfce},  // an empty list falls back to the session
      {nullptr, "mate", DesktopKind::Mate},
      {nullptr, nullptr, DesktopKind::Other},
      {"KDE", "gnome", DesktopKind::Other},  // the list, when there is one, decides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current ? c.current : "(unset)") + " / " +
                 (c.session ? c.session : "(unset)"));
    // DesktopOf takes the two values as arguments, so the cases never touch the process
    // environment.
    EXPECT_EQ(shell::DesktopOf(c.current, c.session), c.kind);
  }
}

TEST(WallpaperApplyTest, TheUriEscapesEverythingButPlainPathCharacters) {
  // Each space becomes %20, while letters, dots and slashes stay as they are.
  EXPECT_EQ(shell::FileUri("/home/a/Screen Saver Wallpaper.bmp"),
            "file:///home/a/Screen%20Saver%20Wallpaper.bmp");
  // Quotes and backslashes never reach the GVariant text they are put in.
  EXPECT_EQ(shell::FileUri("/x/it's\\\"%.bmp"), "file:///x/it%27s%5C%22%25.bmp");
  // A non-ASCII character is escaped byte by byte in upper-case hex: the three UTF-8 bytes of 图
  // give %E5%9B%BE.
  EXPECT_EQ(shell::FileUri("/图"), "file:///%E5%9B%BE");
}

TEST(WallpaperApplyTest, HelpersRunFromAnArgumentVector) {
  using namespace std::chrono_literals;
  // An argument is never read as a command: the text stays one argument.
  const shell::ProgramResult echoed = shell::RunProgram({"echo", "a; touch /tmp/no $(id)"}, true);
  // The second argument asks for output to be captured. echo prints its one argument unchanged, so
  // the semicolon, $(id) and spaces were never parsed.
  EXPECT_TRUE(echoed.started);
  EXPECT_EQ(echoed.exitCode, 0);
  EXPECT_EQ(echoed.output, "a; touch /tmp/no $(id)\n");
  // A program that runs and fails is still started, and its exit status comes back as it is.
  EXPECT_EQ(shell::RunProgram({"false"}, false).exitCode, 1);
  // A program found nowhere on PATH reports started as false.
  EXPECT_FALSE(shell::RunProgram({"no-such-program-anywhere"}, false).started);
  const auto start = std::chrono::steady_clock::now();
  const shell::ProgramResult slow = shell::RunProgram({"sleep", "10"}, false, 200ms);
  EXPECT_TRUE(slow.started);
  EXPECT_EQ(slow.exitCode, -1) << "killed at the time limit";
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // The limit must also apply while output is being captured, not only when nothing is read.
  const shell::ProgramResult slowOutput = shell::RunProgram({"sleep", "10"}, true, 200ms);
  EXPECT_EQ(slowOutput.exitCode, -1);
}

// Stand-ins for gsettings and xfconf-query that write down how they were
// called, first in PATH; the X display is taken away, so nothing reaches a
// real desktop.
class FakeDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/slidesaver-desktop-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    const std::string log = dir_ + "/calls.log";
    // The fake gsettings writes each argument followed by "|" and then ends the line. It exits
    // with the number in the status file, or 0 when that file is absent.
    Script("gsettings", "printf '%s|' gsettings \"$@\" >> '" + log + "'; echo >> '" + log + "'; exit " +
                            "$(cat '" + dir_ + "/status' 2>/dev/null || echo 0)");
    // The fake xfconf-query answers --list, its third argument, with two last-image properties on
    // different monitors and one color-style property. The test can then see that only last-image
    // properties are acted on.
    Script("xfconf-query", "printf '%s|' xfconf-query \"$@\" >> '" + log + "'; echo >> '" + log +
                               "'\n"
                               "if [ \"$3\" = --list ]; then\n"
                               "  echo /backdrop/screen0/monitor0/workspace0/last-image\n"
                               "  echo /backdrop/screen0/monitor0/workspace0/color-style\n"
                               "  echo /backdrop/screen0/monitorVGA-1/workspace0/last-image\n"
                               "fi");
    // These values are saved before any change so TearDown can restore them; a variable that was
    // unset is unset again rather than set to empty.
    saved_ = {Save("PATH"), Save("DISPLAY"), Save("XDG_CURRENT_DESKTOP"), Save("DESKTOP_SESSION")};
    ::setenv("PATH", (dir_ + ":/usr/bin:/bin").c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("DESKTOP_SESSION");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
    std::filesystem::remove_all(dir_);
  }

  void Script(const std::string& name, const std::string& body) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  // nullopt stands for an unset variable, which keeps it apart from one set to the empty string.
  static std::pair<std::string, std::optional<std::string>> Save(const char* name) {
    const char* value = std::getenv(name);
    return {name, value ? std::optional<std::string>(value) : std::nullopt};
  }
  // When nothing wrote the log, the stream fails to open and the result is empty.
  std::vector<std::string> Calls() const {
    std::ifstream in(dir_ + "/calls.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A desktop that takes the file never needs its pixels.
raster::Bitmap NoPixels() {
  // ADD_FAILURE marks the test failed but lets it carry on; the empty bitmap only satisfies the
  // return type.
  ADD_FAILURE() << "the pixels were asked for";
  return {};
}

TEST_F(FakeDesktopTest, EachDesktopIsToldInItsOwnSettings) {
  const std::string path = "/home/a/Screen Saver Wallpaper.bmp";
  // GSettings values are GVariant text, so the URI appears in single quotes.
  const std::string uri = "'file:///home/a/Screen%20Saver%20Wallpaper.bmp'";
  struct Case {
    const char* desktop;
    bool stretched;
    std::vector<std::string> calls;
  };
  // GNOME gets both picture-uri and picture-uri-dark, with 'centered' when not stretched. In the
  // XFCE case, each listed last-image property is set to the plain path, and its sibling
  // image-style is created as an int with value 3; color-style is left alone.
  const Case cases[] = {
      {"GNOME",
       false,
       {"gsettings|set|org.gnome.desktop.background|picture-uri|" + uri + "|",
        "gsettings|set|org.gnome.desktop.background|picture-uri-dark|" + uri + "|",
        "gsettings|set|org.gnome.desktop.background|picture-options|'centered'|"}},
      {"X-Cinnamon",
       true,
       {"gsettings|set|org.cinnamon.desktop.background|picture-uri|" + uri + "|",
        "gsettings|set|org.cinnamon.desktop.background|picture-options|'stretched'|"}},
      {"MATE",
       true,
       {"gsettings|set|org.mate.background|picture-filename|'/home/a/Screen Saver Wallpaper.bmp'|",
        "gsettings|set|org.mate.background|picture-options|'stretched'|"}},
      {"XFCE",
       true,
       {"xfconf-query|--channel|xfce4-desktop|--list|",
        "xfconf-query|--channel|xfce4-desktop|--property|/backdrop/screen0/monitor0/workspace0/"
        "last-image|--set|" +
            path + "|",
        "xfconf-query|--channel|xfce4-desktop|--property|/backdrop/screen0/monitor0/workspace0/image-style|"
        "--create|--type|int|--set|3|",
        "xfconf-query|--channel|xfce4-desktop|--property|/backdrop/screen0/monitorVGA-1/workspace0/"
        "last-image|"
        "--set|" +
            path + "|",
        "xfconf-query|--channel|xfce4-desktop|--property|/backdrop/screen0/monitorVGA-1/workspace0/"
        "image-style|"
        "--create|--type|int|--set|3|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktop);
    // The log is removed before each case, so Calls shows only that desktop's calls.
    std::filesystem::remove(dir_ + "/calls.log");
    ::setenv("XDG_CURRENT_DESKTOP", c.desktop, 1);
    EXPECT_TRUE(shell::ApplyWallpaper(path, c.stretched, NoPixels));
    EXPECT_EQ(Calls(), c.calls);
  }
  // A plain file name is quoted for gsettings' parser.
  std::filesystem::remove(dir_ + "/calls.log");
  ::setenv("XDG_CURRENT_DESKTOP", "MATE", 1);
  EXPECT_TRUE(shell::ApplyWallpaper("/x/it's\\.bmp", false, NoPixels));
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls()[0], "gsettings|set|org.mate.background|picture-filename|'/x/it\\'s\\\\.bmp'|");
}

TEST_F(FakeDesktopTest, ADesktopThatRefusesLeavesTheRootWindowWhichNeedsADisplay) {
  // The status file makes every gsettings call exit with 1.
  std::ofstream(dir_ + "/status") << "1\n";
  ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
  int decoded = 0;
  EXPECT_FALSE(shell::ApplyWallpaper(dir_ + "/none.bmp", false, [&decoded] {
    ++decoded;
    return raster::Bitmap(4, 4);
  }));
  // Only one gsettings call is logged: after the first refusal, no further settings are tried. The
  // pixels are then decoded once, and with DISPLAY unset the call still returns false.
  EXPECT_EQ(Calls().size(), 1u) << "the first refusal is enough";
  EXPECT_EQ(decoded, 1) << "the root window's turn";
}

}  // namespace
}  // namespace slidesaver::testing
