// Password protection in the screen-saver host: the setting as Windows
// stores it, the close permission with a scripted dialog and a fake
// checker, and the "/a" dialog that switches it on and off.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/null/nullforms.h"
#include "platform/host/host.h"
#include "platform/host/password.h"
#include "platform/registry/null/nullregistry.h"

namespace slidesaver::testing {
namespace {

using host::SaverMode;

// Knows one password; writes down every one it was asked about.
class FakeChecker final : public host::PasswordChecker {
 public:
  bool Check(std::span<const char> password) override {
    checked.emplace_back(password.begin(), password.end());
    return checked.back() == "right";
  }
  std::vector<std::string> checked;
};

void SetUsePassword(registry::NullRegistry& store, registry::Value value) {
  store.Tree().Create(host::DesktopSettingsPath()).values["ScreenSaveUsePassword"] = std::move(value);
}

// The stored value counts as on when it reads as a whole nonzero number, as the table shows: " 2 "
// and "-1" are on, while "", "yes" and "1x" are off, as is a missing value. A dword is on when
// nonzero.
TEST(PasswordSettingTest, ReadsAsWindowsWritesIt) {
  struct Case {
    const char* name;
    std::optional<registry::Value> value;
    bool on;
  };
  const Case cases[] = {
      {"missing", std::nullopt, false},       {"\"1\"", std::string("1"), true},
      {"\"0\"", std::string("0"), false},     {"\" 2 \"", std::string(" 2 "), true},
      {"\"-1\"", std::string("-1"), true},    {"\"\"", std::string(""), false},
      {"\"yes\"", std::string("yes"), false}, {"\"1x\"", std::string("1x"), false},
      {"dword 1", std::int32_t{1}, true},     {"dword 0", std::int32_t{0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh store for each case, so no earlier case's value carries into the next.
    registry::NullRegistry store;
    if (c.value) SetUsePassword(store, *c.value);
    EXPECT_EQ(host::PasswordProtectionOn(&store), c.on);
  }
  // With no store at all, or with one whose opens fail although it holds "1", the protection
  // counts as off.
  EXPECT_FALSE(host::PasswordProtectionOn(nullptr));
  registry::NullRegistry broken;
  SetUsePassword(broken, std::string("1"));
  broken.FailOpens(true);
  EXPECT_FALSE(host::PasswordProtectionOn(&broken)) << "a store that cannot be read";
}

// One scripted close attempt. The cases below fill it by position in declaration order, so the two
// defaulted flags must be given before the expectations.
struct PermissionCase {
  const char* name;
  std::optional<registry::Value> setting;
  std::optional<std::string> typed;  // nullopt: the dialog is cancelled
  bool inHostWindow = false;
  bool withChecker = true;
  // Expected:
  bool allowed;
  // How many times the password dialog must open: 0 whenever no prompt is expected.
  int asks;
  // The passwords the fake checker must have received, in order. A cancel adds none, and an empty
  // password adds "".
  std::vector<std::string> checked;
};

class ClosePermissionTest : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(ClosePermissionTest, AsksForTheLoginPasswordOnlyWhenTheSettingSaysSo) {
  const PermissionCase& c = GetParam();
  forms::null::NullApplication app;
  registry::NullRegistry store;
  if (c.setting) SetUsePassword(store, *c.setting);
  FakeChecker checker;
  host::CommandLine cmd;
  cmd.mode = SaverMode::Saver;
  if (c.inHostWindow) cmd.targetWindow = app.foreignWindow;
  // Without a checker a null pointer is passed, the case where the lock can never be opened.
  auto saver = host::CreateScreenSaver(cmd, app, &store, c.withChecker ? &checker : nullptr);
  // Outside a host window the saver must already have hidden the cursor when it was created, so
  // the later check that the cursor reappears while asking means something.
  if (!c.inHostWindow) {
    ASSERT_FALSE(app.cursorVisible);
  }
  std::vector<bool> cursorWhileAsking;
  // Records whether the cursor was visible at each prompt and answers with the scripted text or
  // with a cancel. The prompt must name the login password, as the failure message says.
  app.onAskPassword = [&](const std::string& prompt) {
    cursorWhileAsking.push_back(app.cursorVisible);
    EXPECT_NE(prompt.find("登录"), std::string::npos) << "it asks for the login password: " << prompt;
    return c.typed;
  };

  EXPECT_EQ(saver->ClosePermission(), c.allowed);
  EXPECT_EQ(app.passwordAsks, c.asks);
  // Every prompt needs a visible cursor: asks = 1 expects {true}, and asks = 0 expects an empty
  // vector.
  EXPECT_EQ(cursorWhileAsking, std::vector<bool>(static_cast<std::size_t>(c.asks), true));
  EXPECT_EQ(checker.checked, c.checked);
  // After a refusal outside a host window the cursor must be hidden again. For example, "on and
  // wrong" expects false, while "on inside a host's window" expects true.
  EXPECT_EQ(app.cursorVisible, c.allowed || c.inHostWindow) << "hidden again after a refusal";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosePermissionTest,
    ::testing::Values(
        PermissionCase{"off", std::nullopt, "right", false, true, true, 0, {}},
        PermissionCase{"off by \"0\"", std::string("0"), "right", false, true, true, 0, {}},
        PermissionCase{"on and right", std::string("1"), "right", false, true, true, 1, {"right"}},
        PermissionCase{"on and wrong", std::string("1"), "wrong", false, true, false, 1, {"wrong"}},
        PermissionCase{"on by dword and cancelled", std::int32_t{1}, std::nullopt, false, true, false, 1, {}},
        PermissionCase{"on, the empty password", std::string("1"), "", false, true, false, 1, {""}},
        // An X11 screen-saver host locks the screen itself.
        PermissionCase{"on inside a host's window", std::string("1"), "wrong", true, true, true, 0, {}},
        // Nothing could check it, so nothing opens the lock.
        PermissionCase{"on without a checker", std::string("1"), "right", false, false, false, 0, {}}),
    [](const ::testing::TestParamInfo<PermissionCase>& info) {
      // Test names may hold only letters, digits and underscores, so every other character is
      // dropped: off by "0" becomes "offby0".
      std::string name;
      for (const char* p = info.param.name; *p; ++p) {
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')) name += *p;
      }
      return name;
    });

TEST(AskForLoginPasswordTest, NoCoreFileCanHoldThePassword) {
  // Makes the process dumpable first, so the check inside the prompt proves that
  // AskForLoginPassword switched dumping off rather than finding it off already.
  ASSERT_EQ(::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);
  forms::null::NullApplication app;
  FakeChecker checker;
  app.onAskPassword = [&](const std::string&) {
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0) << "undumpable before anything is typed";
    return std::optional<std::string>("right");
  };
  // The fake accepts "right", so the call succeeds after exactly one prompt.
  EXPECT_TRUE(host::AskForLoginPassword(app, checker));
  EXPECT_EQ(app.passwordAsks, 1);
}

TEST(PasswordSettingsDialogTest, SwitchesTheProtectionAndSaysWhichPasswordCounts) {
  struct Case {
    const char* name;
    std::optional<registry::Value> before;
    const char* press;  // the button
    bool toggle;
    bool shownOn;  // the check box as the dialog opens
    std::optional<registry::Value> after;
  };
  const Case cases[] = {
      {"switched on", std::nullopt, "btnOK", true, false, std::string("1")},
      {"switched off", std::string("1"), "btnOK", true, true, std::string("0")},
      {"left on", std::string("1"), "btnOK", false, true, std::string("1")},
      {"a dword stays a dword", std::int32_t{1}, "btnOK", true, true, std::int32_t{0}},
      {"cancelled", std::nullopt, "btnCancel", true, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forms::null::NullApplication app;
    registry::NullRegistry store;
    if (c.before) SetUsePassword(store, *c.before);
    bool shownChecked = false;
    std::string explanation;
    // Plays the user. It reads the check box and the explanation as shown, toggles the box if the
    // case says so, presses the case's button and expects the dialog to have closed exactly once.
    // A failed ASSERT here leaves only this lambda.
    app.onShowModal = [&](forms::null::NullForm& dialog) {
      forms::null::NullControl* check = dialog.Find("cbUsePassword");
      ASSERT_NE(check, nullptr);
      shownChecked = check->Checked();
      explanation = dialog.Find("lbExplain")->Caption();
      if (c.toggle) {
        ASSERT_TRUE(check->Click());
      }
      ASSERT_TRUE(dialog.Find(c.press)->Click());
      EXPECT_EQ(dialog.closes, 1);
    };
    host::CommandLine cmd;
    cmd.mode = SaverMode::Password;
    // In Password mode, creating the saver runs the modal dialog before it returns and terminates
    // the application, and the checks below rely on both.
    const auto saver = host::CreateScreenSaver(cmd, app, &store);
    EXPECT_EQ(shownChecked, c.shownOn) << "the box shows the stored setting";
    EXPECT_NE(explanation.find("登录"), std::string::npos) << explanation;
    EXPECT_TRUE(app.Terminated());
    // The stored value keeps its type: a dword 1 toggled off becomes dword 0, a string becomes "1"
    // or "0", and Cancel leaves a missing value missing.
    const registry::Value* stored = store.FindValue(host::DesktopSettingsPath(), "ScreenSaveUsePassword");
    if (c.after) {
      ASSERT_NE(stored, nullptr);
      EXPECT_EQ(*stored, *c.after);
    } else {
      EXPECT_EQ(stored, nullptr);
    }
  }
}

}  // namespace
}  // namespace slidesaver::testing
