// Opening web addresses: which addresses pass, and that a passing one
// reaches xdg-open as one argument, without a shell, leaving no child.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell/opener.h"

namespace slidesaver::testing {
namespace {

namespace fs = std::filesystem;

TEST(SafeWebAddressTest, PassesWebAndMailAddressesOnly) {
  const struct {
    const char* input;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"http://example.com/a?b=c", "http://example.com/a?b=c"},
      {"HTTPS://x.org", "https://x.org"},
      {"Http://x.org/Path", "http://x.org/Path"},
      {"mailto:a@b.c", "mailto:a@b.c"},
      {"MAILTO:a@b.c", "mailto:a@b.c"},
      {"www.example.com", "http://www.example.com"},
      {"WWW.Example.com/x", "http://WWW.Example.com/x"},
      {"http://user@host:8080/p#f", "http://user@host:8080/p#f"},
      {"http://[::1]/", "http://[::1]/"},
      {"https://例子.中国/路径", "https://例子.中国/路径"},
      // Not web or mail addresses.
      {"/etc/passwd", nullptr},
      {"file:///etc/passwd", nullptr},
      {"FILE:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"data:text/html,<b>x</b>", nullptr},
      {"ftp://x", nullptr},
      {"smb://host/share", nullptr},
      {"~/x", nullptr},
      {"C:\\Windows\\notepad.exe", nullptr},
      {"http:x.org", nullptr},
      {"http:/x.org", nullptr},
      // Options for xdg-open, command lines.
      {"-e foo", nullptr},
      {"--help", nullptr},
      {"xdg-open http://x", nullptr},
      // Nothing to open.
      {"", nullptr},
      {"http://", nullptr},
      {"https://", nullptr},
      {"mailto:", nullptr},
      {"WWW.", nullptr},
      {"www./x", nullptr},
      {"www.@evil.example", nullptr},
      {"http:///path", nullptr},
      {"http://@/", nullptr},
      {"http://:80/", nullptr},
      {"http://[]/", nullptr},
      // Spaces, controls, invisible marks, broken UTF-8.
      {"http://a b", nullptr},
      {" http://x.org", nullptr},
      {"http://a\nb", nullptr},
      {"http://a\tb", nullptr},
      {"http://x.org/\x7f", nullptr},
      {"http://x.org/\xc2\x85", nullptr},      // NEL
      {"http://x.org/\xe3\x80\x80", nullptr},  // ideographic space
      {"http://x.org/\xe2\x80\xae", nullptr},  // right-to-left override
      {"http://x.org/\xff", nullptr},
      {"http://x.org/\xc0\xaf", nullptr},      // overlong "/"
      {"http://x.org/\xed\xa0\x80", nullptr},  // a surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const std::optional<std::string> address = shell::SafeWebAddress(c.input);
    if (c.expected == nullptr) {
      EXPECT_EQ(address, std::nullopt);
    } else {
      EXPECT_EQ(address, std::optional<std::string>(c.expected));
    }
  }
  EXPECT_EQ(shell::SafeWebAddress(std::string("http://x.org/\0evil", 18)), std::nullopt);
}

// A directory with a fake xdg-open that writes its arguments, one file per
// run, and PATH set to find only that directory.
class OpenWebAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "opener-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "bin");
    fs::create_directory(dir_ / "runs");
    const char* path = std::getenv("PATH");
    savedPath_ = path != nullptr ? path : "";
    SetPath((dir_ / "bin").string());
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    fs::remove_all(dir_);
  }

  static void SetPath(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }

  // An xdg-open in dir that writes its argument count and its arguments,
  // each in brackets, to a new file under runs/ (complete or not at all).
  void InstallFakeOpener(const fs::path& dir) {
    const fs::path runs = dir_ / "runs";
    const fs::path script = dir / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "PATH=/usr/bin:/bin\n"
                          << "out=" << runs.string() << "/run.$$\n"
                          << "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; }"
                          << " >\"$out.tmp\"\n"
                          << "mv \"$out.tmp\" \"$out\"\n";
    fs::permissions(script, fs::perms::owner_all);
  }

  // What each run wrote, once count runs have finished (the opener is not
  // waited for, so its output arrives a little later).
  std::vector<std::string> Runs(std::size_t count) {
    std::vector<std::string> runs;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      runs.clear();
      for (const auto& entry : fs::directory_iterator(dir_ / "runs")) {
        if (entry.path().extension() == ".tmp") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        runs.push_back(text.str());
      }
      if (runs.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return runs;
  }

  static void ExpectNoChildren() {
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "a child of the test is left to reap";
  }

  fs::path dir_;
  std::string savedPath_;
};

TEST_F(OpenWebAddressTest, HandsTheAddressOverAsOneArgumentWithoutAShell) {
  InstallFakeOpener(dir_ / "bin");
  // A shell would run the substitution and split at the separators.
  const std::string address =
      "http://x.org/?a=$(touch${IFS}" + (dir_ / "pwned").string() + ")&b=`id`;c|d'e\"f";
  ::testing::internal::CaptureStderr();
  const bool started = shell::OpenWebAddress(address);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(started);
  EXPECT_EQ(log, "slidesaver: opening " + address + "\n");
  ExpectNoChildren();
  EXPECT_EQ(Runs(1), std::vector<std::string>{"1\n[" + address + "]\n"});
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(OpenWebAddressTest, OpensTheCompletedAddress) {
  InstallFakeOpener(dir_ / "bin");
  ASSERT_TRUE(shell::OpenWebAddress("WWW.example.com"));
  EXPECT_EQ(Runs(1), std::vector<std::string>{"1\n[http://WWW.example.com]\n"});
}

TEST_F(OpenWebAddressTest, ARefusedAddressNeverRunsTheOpener) {
  InstallFakeOpener(dir_ / "bin");
  const struct {
    const char* address;
    const char* log;
  } cases[] = {
      {"file:///etc/passwd",
       "slidesaver: refused to open file:///etc/passwd: not an http, https or mailto address\n"},
      {"-e foo", "slidesaver: refused to open -e foo: starts with '-'\n"},
      {"", "slidesaver: refused to open : empty address\n"},
      // Controls are escaped, so the log cannot be given forged lines.
      {"http://a\nslidesaver: opening http://b",
       "slidesaver: refused to open http://a\\x0Aslidesaver: opening http://b: "
       "contains a space or control character\n"},
      {"http://a\x1b[2J",
       "slidesaver: refused to open http://a\\x1B[2J: contains a space or control character\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(shell::OpenWebAddress(c.address));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.log);
  }
  // A long address is cut in the log.
  const std::string longAddress = "file:" + std::string(1000, 'a');
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(shell::OpenWebAddress(longAddress));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "slidesaver: refused to open " +
                                                          longAddress.substr(0, 300) +
                                                          "...: not an http, https or mailto address\n");
  // Had any of them started the opener, its run would be here beside this one.
  ASSERT_TRUE(shell::OpenWebAddress("mailto:a@b.c"));
  EXPECT_EQ(Runs(1), std::vector<std::string>{"1\n[mailto:a@b.c]\n"});
  ExpectNoChildren();
}

TEST_F(OpenWebAddressTest, WithoutAnOpenerNothingStarts) {
  // Only in the current directory, which PATH names relatively: not taken.
  InstallFakeOpener(dir_);
  const fs::path savedDir = fs::current_path();
  fs::current_path(dir_);
  SetPath((dir_ / "bin").string() + ":.::bin");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(shell::OpenWebAddress("http://x.org"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "slidesaver: cannot open http://x.org: xdg-open is not installed\n");
  fs::current_path(savedDir);
  EXPECT_TRUE(Runs(0).empty());
}

TEST_F(OpenWebAddressTest, AnOpenerThatCannotStartIsReported) {
  const fs::path script = dir_ / "bin" / "xdg-open";
  std::ofstream(script) << "#!/nonexistent/interpreter\n";
  fs::permissions(script, fs::perms::owner_all);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(shell::OpenWebAddress("http://x.org"));
  const std::string log = ::testing::internal::GetCapturedStderr();
  const std::string expected =
      "slidesaver: cannot open http://x.org: starting " + script.string() + " failed: ";
  EXPECT_EQ(log.rfind(expected, 0), 0u) << log;
  ExpectNoChildren();
}

}  // namespace
}  // namespace slidesaver::testing
