// slidesaver-maker as a person uses it, on a private Xvfb: three pictures on
// its command line, the title and the seconds typed, Ctrl+S, a file name in
// the save dialog; the saver it wrote is then checked by slidesaver-pack.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "package/reader.h"
#include "tests/package/fixtures.h"
#include "tests/support/process.h"
#include "tests/support/x11.h"
#include "tests/support/xvfb.h"

namespace slidesaver::testing {
namespace {

namespace fs = std::filesystem;
using testsupport::ChildProcess;

class MakerGuiTest : public SandboxTest {};

std::string MakerPath() { return std::string(SLIDESAVER_BINARY_DIR) + "/tools/maker/slidesaver-maker"; }

// Polls until done() holds or the time is up.
template <typename Done>
bool WaitFor(Done done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

std::string Output(const std::string& path) {
  const Bytes b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

TEST_F(MakerGuiTest, MakesASaverFromTheKeyboard) {
  testsupport::Xvfb xvfb(1280, 900);
  std::vector<std::string> argv = {MakerPath()};
  for (const char* name : {"one.jpg", "two.jpg", "three.jpg"}) {
    argv.push_back(Write(std::string("in/") + name, JpegFile(TestPattern(320, 240))));
  }
  std::vector<std::string> env = testsupport::CurrentEnvironment();
  env = testsupport::WithVariable(env, "QT_QPA_PLATFORM", "xcb");
  env = testsupport::WithVariable(env, "XDG_CONFIG_HOME", Path("config"));
  env = testsupport::WithVariable(env, "LSAN_OPTIONS", "suppressions=" SLIDESAVER_LSAN_SUPPRESSIONS);
  ChildProcess maker(argv, {env, Path("maker.log")});

  // The pictures it starts with are no change of the person's.
  ASSERT_TRUE(WaitFor(
      [] {
        return testsupport::Xdotool({"search", "--onlyvisible", "--name", "^Untitled - slidesaver-maker$"});
      },
      std::chrono::seconds(60)))
      << Output(Path("maker.log"));
  ASSERT_TRUE(testsupport::Xdotool(
      {"search", "--onlyvisible", "--name", "slidesaver-maker", "windowfocus", "--sync"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // The title: a new saver starts in its field.
  ASSERT_TRUE(testsupport::Key("ctrl+a"));
  ASSERT_TRUE(testsupport::Xdotool({"type", "--delay", "20", "Typed Title"}));
  // The seconds, first on the next page (Ctrl+Tab: a line edit takes
  // Alt+letter as text on X11, so mnemonics would type into the title).
  ASSERT_TRUE(testsupport::Key("ctrl+Tab"));
  ASSERT_TRUE(testsupport::Key("ctrl+a"));
  ASSERT_TRUE(testsupport::Xdotool({"type", "--delay", "20", "17"}));
  ASSERT_TRUE(testsupport::Key("Tab"));

  // Ctrl+S on a new saver asks where to save it.
  const std::string out = Path("typed.saver");
  ASSERT_TRUE(testsupport::Key("ctrl+s"));
  ASSERT_TRUE(WaitFor(
      [] {
        return testsupport::Xdotool({"search", "--onlyvisible", "--name", "^Save saver$"});
      },
      std::chrono::seconds(20)));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(testsupport::Xdotool({"type", "--delay", "10", out}));
  ASSERT_TRUE(testsupport::Key("Return"));

  // Saved when the title loses its asterisk and names the file.
  ASSERT_TRUE(WaitFor(
      [] {
        return testsupport::Xdotool(
            {"search", "--onlyvisible", "--name", "^typed.saver - slidesaver-maker$"});
      },
      std::chrono::seconds(120)))
      << Output(Path("maker.log"));
  ASSERT_TRUE(fs::exists(out));
  EXPECT_FALSE(fs::exists(out + ".part"));

  const std::vector<std::string> verify = {PackToolPath(), "verify", out};
  EXPECT_EQ(RunProgram(verify, Path("verify.out"), Path("verify.err")), 0) << Output(Path("verify.out"));
  EXPECT_NE(Output(Path("verify.out")).find("the package is sound"), std::string::npos);
  const std::vector<std::string> list = {PackToolPath(), "list", out};
  ASSERT_EQ(RunProgram(list, Path("list.out"), Path("list.err")), 0) << Output(Path("list.err"));
  const std::string listed = Output(Path("list.out"));
  EXPECT_NE(listed.find("PictureCount      3\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Seconds           17\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("Title        \"Typed Title\""), std::string::npos) << listed;

  // Saved, so it closes without a question. Without a window manager the
  // focus stays where the dialog left it: give it back first.
  ASSERT_TRUE(testsupport::Xdotool(
      {"search", "--onlyvisible", "--name", "^typed.saver - slidesaver-maker$", "windowfocus", "--sync"}));
  ASSERT_TRUE(testsupport::Key("ctrl+q"));
  const std::optional<int> status = maker.Wait(std::chrono::seconds(30));
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0) << Output(Path("maker.log"));
  // The window's size and the folder of the last file chosen are kept.
  const std::string settings = Output(Path("config/slidesaver/slidesaver-maker.conf"));
  EXPECT_NE(settings.find("geometry="), std::string::npos) << settings;
  EXPECT_NE(settings.find("lastFolder=" + root_), std::string::npos) << settings;
}

}  // namespace
}  // namespace slidesaver::testing
