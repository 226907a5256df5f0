// The screen-saver host: the mode read from every kind of command line, the
// window arranged for each mode, close permission and what destruction
// puts back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "tests/platform/host/recording_forms.h"

namespace slidesaver::testing {
namespace {

using host::CommandLine;
using host::SaverMode;

// One line per command line, so a table row reads like what it expects.
std::string Describe(const CommandLine& cmd) {
  // The array is indexed by the integer value of cmd.mode, so its order must match SaverMode's
  // enumerator order.
  static const char* const kModes[] = {"config", "saver", "preview", "password"};
  std::string text = kModes[static_cast<int>(cmd.mode)];
  // Each field is added only when it differs from its default, so a row lists just what was set.
  // For example, "-window-id 0x2a00003" reads as "saver in-window 44040195".
  if (cmd.mode == SaverMode::Preview) text += " " + std::to_string(cmd.previewWindow);
  if (cmd.fromDisplaySettings) text += " from-display-settings";
  if (cmd.ownerWindow != 0) text += " owner " + std::to_string(cmd.ownerWindow);
  if (cmd.targetWindow) text += " in-window " + std::to_string(*cmd.targetWindow);
  if (cmd.rootWindow) text += " in-root";
  if (!cmd.packagePath.empty()) text += " package=" + cmd.packagePath;
  return text;
}

// One parse row: the arguments, the XSCREENSAVER_WINDOW value, and the Describe text expected.
struct ParseCase {
  std::vector<std::string> args;
  // A pointer rather than a string, so an unset variable can differ from an empty one.
  const char* xscreensaverWindow;  // nullptr: unset
  const char* expected;
};

// Windows switches drop their first character and use the next one, in either case. A bare "s" is
// config because that s is taken as the switch character. A "/c:" owner must be a nonzero decimal
// number; a malformed owner is dropped without an error. Unknown letters fall back to config. A
// usable XSCREENSAVER_WINDOW overrides -root and /c but not an explicit -window-id; an empty,
// non-numeric or zero variable is ignored.
TEST(ParseCommandLineTest, ReadsEveryModeFromItsSwitch) {
  const ParseCase cases[] = {
      // The Windows rule: drop the switch character, read the next one.
      {{"/s"}, nullptr, "saver"},
      {{"-S"}, nullptr, "saver"},
      {{"/S"}, nullptr, "saver"},
      {{"s"}, nullptr, "config"},  // "s" is the switch character; nothing follows it
      {{"/saver"}, nullptr, "saver"},
      {{"/s", "extra", "/p"}, nullptr, "saver"},
      {{"/p", "12345"}, nullptr, "preview 12345"},
      {{"/P", "12345"}, nullptr, "preview 12345"},
      {{"/p", "12345", "extra"}, nullptr, "preview 12345"},
      {{"/c"}, nullptr, "config from-display-settings"},
      {{"/c:1234"}, nullptr, "config from-display-settings owner 1234"},
      {{"/C:1234"}, nullptr, "config from-display-settings owner 1234"},
      {{"/c:0"}, nullptr, "config from-display-settings"},
      {{"/c:12ab"}, nullptr, "config from-display-settings"},
      {{"/c1234"}, nullptr, "config from-display-settings"},
      {{""}, nullptr, "config"},
      {{}, nullptr, "config"},
      {{"/a"}, nullptr, "password"},
      {{"/x"}, nullptr, "config"},
      {{"/"}, nullptr, "config"},
      // The X11 conventions come first.
      {{"-root"}, nullptr, "saver in-root"},
      {{"-window-id", "0x2a00003"}, nullptr, "saver in-window 44040195"},
      {{"-window-id", "0X2A00003"}, nullptr, "saver in-window 44040195"},
      {{"-window-id", "12345"}, nullptr, "saver in-window 12345"},
      {{"-window-id", "7", "-root"}, "12345", "saver in-window 7"},
      {{"-root"}, "0x2a00003", "saver in-window 44040195"},
      {{}, "0x2a00003", "saver in-window 44040195"},
      {{}, "12345", "saver in-window 12345"},
      {{"/c"}, "12345", "saver in-window 12345"},
      {{"/s"}, "", "saver"},  // an empty variable is ignored
      {{"/c"}, "garbage", "config from-display-settings"},
      {{"-root"}, "0", "saver in-root"},
      // xscreensaver 6 spells them with two dashes.
      {{"--root"}, nullptr, "saver in-root"},
      {{"--root"}, "0x2a00003", "saver in-window 44040195"},
      {{"--window-id", "0x2a00003"}, nullptr, "saver in-window 44040195"},
      {{"--window-id", "7", "--root"}, "12345", "saver in-window 7"},
      // "--package FILE" before the switch, after it, or alone.
      {{"--package", "a.scr", "/s"}, nullptr, "saver package=a.scr"},
      {{"/p", "99", "--package", "a.scr"}, nullptr, "preview 99 package=a.scr"},
      {{"--package", "-odd name.scr"}, nullptr, "config package=-odd name.scr"},
      {{"-root", "--package", "a.scr"}, nullptr, "saver in-root package=a.scr"},
  };
  for (const ParseCase& c : cases) {
    std::string line;
    // Brackets around each argument make empty arguments and arguments with spaces visible in the
    // trace.
    for (const std::string& arg : c.args) line += "[" + arg + "] ";
    SCOPED_TRACE(line + "XSCREENSAVER_WINDOW=" + (c.xscreensaverWindow ? c.xscreensaverWindow : "(unset)"));
    EXPECT_EQ(Describe(host::ParseCommandLine(c.args, c.xscreensaverWindow)), c.expected);
  }
}

// Every row must throw UsageError. The cases are a --package with no file, an empty file or a
// second --package; a preview without a plain positive decimal window; a -window-id that is
// missing, unreadable or zero; and an unknown word with two dashes.
TEST(ParseCommandLineTest, RefusesWhatItCannotActOn) {
  const std::vector<std::string> cases[] = {
      {"--package"},
      {"/s", "--package"},
      {"--package", ""},
      {"--package", "a.scr", "--package", "b.scr"},
      // A preview needs a window to show in, given as a decimal handle.
      {"/p"},
      {"/P:1234"},
      {"/p", "abc"},
      {"/p", "0"},
      {"/p", "0x10"},
      {"/p", "-5"},
      {"/p", "+5"},
      {"/p", "123abc"},
      {"/p", "99999999999999999999999"},
      {"-window-id"},
      {"-window-id", "nope"},
      {"-window-id", "0"},
      {"-window-id", "0x"},
      {"-root", "-window-id", ""},
      {"--window-id"},
      {"--root", "--window-id", "0"},
      // Two dashes and a word we do not know.
      {"--fullscreen"},
      {"/s", "--speed", "3"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string line;
    for (const std::string& arg : args) line += "[" + arg + "] ";
    SCOPED_TRACE(line);
    // The variable is null, so every error comes from the arguments alone.
    EXPECT_THROW(host::ParseCommandLine(args, nullptr), host::UsageError);
  }
}

// A settings store that only counts how often it is opened.
class CountingRegistry : public registry::Registry {
 public:
  // Counts OpenKey calls. OpenKey returns nullptr, so the store never yields a key.
  int opened = 0;
  std::unique_ptr<registry::RegistryKey> OpenKey(const registry::KeyPath&, bool) override {
    ++opened;
    return nullptr;
  }
};

// A default CommandLine with only the mode set.
CommandLine Command(SaverMode mode) {
  CommandLine cmd;
  cmd.mode = mode;
  return cmd;
}

// A saver-mode command aimed at an X11 window: a given window id, the root window, or both unset.
CommandLine InWindow(std::optional<std::uint64_t> window, bool root) {
  CommandLine cmd = Command(SaverMode::Saver);
  cmd.targetWindow = window;
  cmd.rootWindow = root;
  return cmd;
}

// Each CallLog lists, in order, the calls the host made on RecordingApplication. The host window
// at (10,20,810,620) becomes the embed rectangle (0,0,800,600): the origin is dropped and the size
// is kept. In root mode the window comes from RootWindow and its rectangle from
// nativeWindows[0x100]. The preview embeds 152x112 into 12345 with no rectangle lookup. Only the
// full-screen saver hides the cursor and handles input.
TEST(ScreenSaverTest, ArrangesTheWindowForEachMode) {
  CommandLine preview = Command(SaverMode::Preview);
  preview.previewWindow = 12345;
  CommandLine fromDisplaySettings = Command(SaverMode::Config);
  fromDisplaySettings.fromDisplaySettings = true;
  CommandLine ownedDialog = fromDisplaySettings;
  ownedDialog.ownerWindow = 4242;
  struct Case {
    const char* name;
    CommandLine cmd;
    CallLog expected;
    bool handlesInput;
  } cases[] = {
      {"preview", preview, {"EmbedInto 12345 (0,0,152,112) input=0"}, false},
      {"saver", Command(SaverMode::Saver), {"ShowCursor 0", "MakeFullScreen"}, true},
      {"saver in a host's window",
       InWindow(0x2a00003, false),
       {"NativeWindowRect 44040195", "EmbedInto 44040195 (0,0,800,600) input=0"},
       false},
      {"saver in the root window",
       InWindow(std::nullopt, true),
       {"RootWindow", "NativeWindowRect 256", "EmbedInto 256 (0,0,1920,1080) input=0"},
       false},
      {"configuration", Command(SaverMode::Config), {"MakeDialog 531x305"}, false},
      {"configuration from the display settings", fromDisplaySettings, {"MakeDialog 531x305"}, false},
      {"configuration owned by the display settings' window",
       ownedDialog,
       {"MakeDialog 531x305", "MakeOwnedBy 4242"},
       false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingApplication app;
    app.nativeWindows[0x2a00003] = {10, 20, 810, 620};
    app.nativeWindows[0x100] = {0, 0, 1920, 1080};
    CountingRegistry desktop;
    // A registry is passed so the test can check that construction, in any mode, never opens it.
    const auto saver = host::CreateScreenSaver(c.cmd, app, &desktop);
    EXPECT_EQ(app.calls, c.expected);
    EXPECT_EQ(saver->Mode(), c.cmd.mode);
    EXPECT_EQ(saver->HandlesInput(), c.handlesInput);
    EXPECT_FALSE(app.Terminated());
    EXPECT_EQ(desktop.opened, 0);
  }
}

// The window has no nativeWindows entry, so its rectangle lookup fails. CreateScreenSaver then
// throws UsageError after that single call.
TEST(ScreenSaverTest, AHostWindowThatIsGoneIsAUsageError) {
  RecordingApplication app;
  EXPECT_THROW(host::CreateScreenSaver(InWindow(0x2a00003, false), app, nullptr), host::UsageError);
  EXPECT_EQ(app.calls, CallLog{"NativeWindowRect 44040195"});
}

// The full-screen saver and the host-window saver both grant closing and show the cursor. Only the
// full-screen one opens the registry, once.
TEST(ScreenSaverTest, ClosePermissionShowsTheCursorAndAllowsTheEnd) {
  const CommandLine modes[] = {Command(SaverMode::Saver), InWindow(0x2a00003, false)};
  for (const CommandLine& cmd : modes) {
    SCOPED_TRACE(Describe(cmd));
    RecordingApplication app;
    app.nativeWindows[0x2a00003] = {0, 0, 640, 480};
    CountingRegistry desktop;
    auto saver = host::CreateScreenSaver(cmd, app, &desktop);
    // Clearing the construction calls leaves only the calls ClosePermission made.
    app.calls.clear();
    EXPECT_TRUE(saver->ClosePermission());
    EXPECT_EQ(app.calls, CallLog{"ShowCursor 1"});
    // Shown already: going away changes nothing more.
    saver.reset();
    EXPECT_EQ(app.calls, CallLog{"ShowCursor 1"});
    // The password setting is looked up (password_test.cpp) only where the
    // saver owns the input.
    EXPECT_EQ(desktop.opened, cmd.targetWindow ? 0 : 1);
  }
}

// Only the full-screen saver hides the cursor when it is built, so only it shows the cursor on
// destruction; the other modes make no calls.
TEST(ScreenSaverTest, DestructionGivesBackOnlyTheHiddenCursor) {
  struct Case {
    const char* name;
    CommandLine cmd;
    CallLog expected;
  } cases[] = {
      {"saver", Command(SaverMode::Saver), {"ShowCursor 1"}},
      {"saver in a host's window", InWindow(0x2a00003, false), {}},
      {"preview", Command(SaverMode::Preview), {}},
      {"configuration", Command(SaverMode::Config), {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingApplication app;
    app.nativeWindows[0x2a00003] = {0, 0, 640, 480};
    // Gives the preview row a window to embed into. The registry is null here because construction
    // never opens it.
    c.cmd.previewWindow = 1;
    auto saver = host::CreateScreenSaver(c.cmd, app, nullptr);
    // Clearing the construction calls leaves only the calls destruction makes.
    app.calls.clear();
    saver.reset();
    EXPECT_EQ(app.calls, c.expected);
  }
}

}  // namespace
}  // namespace slidesaver::testing
