// The Linux shell stand-ins: private temporary directory, data directory,
// log path and link-refusing files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>

#include "platform/shell/dirs.h"
#include "platform/shell/files.h"
#include "tests/package/fixtures.h"

namespace slidesaver::testing {
namespace {

namespace fs = std::filesystem;

// Mode calls lstat, so a symbolic link reports its own mode and not its target's. The 07777 mask
// drops the file-type bits and keeps the permission, setuid, setgid and sticky bits, so a private
// directory compares equal to 0700. If lstat fails, the EXPECT records it and the zeroed stat
// yields 0.
class ShellTest : public SandboxTest {
 protected:
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
  // Fixed gives the per-user folder name expected under a sandbox base: with effective uid 1000,
  // Fixed("run") is Path("run") + "/slidesaver-1000".
  std::string Fixed(const std::string& base) const {
    return Path(base) + "/slidesaver-" + std::to_string(::geteuid());
  }
};

TEST_F(ShellTest, TemporaryDirectoryIsPrivateAndStable) {
  const std::string dir = shell::TempDirectory();
  // This first expectation holds only while XDG_RUNTIME_DIR resolves to Path("run"); the lines
  // below change it and expect the tmp base instead.
  EXPECT_EQ(dir, Fixed("run") + "/");
  EXPECT_EQ(Mode(Fixed("run")), 0700u);
  // Asking twice must give the same string, not a fresh folder each call.
  EXPECT_EQ(shell::TempDirectory(), dir);

  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(shell::TempDirectory(), Fixed("tmp") + "/");
  ::setenv("XDG_RUNTIME_DIR", "relative/path", 1);  // ignored: not absolute
  // A relative runtime directory counts as unset, so the result is the tmp base, as at the unset
  // case just above.
  EXPECT_EQ(shell::TempDirectory(), Fixed("tmp") + "/");
}

TEST_F(ShellTest, ASecondPlayerAtTheSameTimeGetsAFolderOfItsOwn) {
  const std::string shared = shell::TempDirectory();
  ASSERT_EQ(shared, Fixed("run") + "/");
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child still holds the parent's state, including the shared folder, so its call must notice
  // that folder is in use and make its own.
  if (child == 0) {
    // This process still holds the shared folder; the child must not use it.
    const std::string own = shell::TempDirectory();
    // The trailing slash is cut before Mode, because lstat on a path ending in "/" would follow a
    // link and report the target's mode.
    const bool usable = Mode(own.substr(0, own.size() - 1)) == 0700u && shell::TempDirectory() == own;
    const std::string report = own + (usable ? "\n" : " unusable\n");
    (void)!::write(pipeEnds[1], report.data(), report.size());
    std::exit(0);  // through the exit handlers, which remove the folder
  }
  ::close(pipeEnds[1]);
  std::string report;
  char buffer[512];
  // The loop stops on end of file. That only comes once the parent's copy of the write end is
  // closed above; otherwise read would block forever.
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child's folder is the shared one plus the child's pid, e.g. pid 4242 gives
  // .../slidesaver-1000/4242/.
  const std::string own = Fixed("run") + "/" + std::to_string(child) + "/";
  EXPECT_EQ(report, own + "\n");
  EXPECT_FALSE(fs::exists(own)) << "removed when that player ended";
  EXPECT_EQ(shell::TempDirectory(), shared) << "the first keeps its folder";
}

TEST_F(ShellTest, ASquattedTemporaryNameIsNotUsed) {
  struct Case {
    const char* name;
    void (*squat)(const std::string& fixed, const std::string& elsewhere);
  } cases[] = {
      {"a link to another directory",
       [](const std::string& fixed, const std::string& elsewhere) {
         ASSERT_EQ(::symlink(elsewhere.c_str(), fixed.c_str()), 0);
       }},
      {"a directory open to others",
       [](const std::string& fixed, const std::string&) {
         fs::create_directory(fixed);
         fs::permissions(fixed, fs::perms::all);
       }},
      {"a plain file",
       [](const std::string& fixed, const std::string&) { WriteBytes(fixed, std::string("x")); }},
  };
  for (const Case& c : cases) {
    // Each case gets its own base, named by its index (base-0, base-1, base-2), so one case's
    // squatter is never seen by the next.
    const std::string base = Path(std::string("base-") + std::to_string(&c - cases));
    fs::create_directory(base);
    ::setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
    const std::string fixed = base + "/slidesaver-" + std::to_string(::geteuid());
    // create_directory returns false without throwing when the directory already exists, so later
    // cases reuse "elsewhere".
    fs::create_directory(Path("elsewhere"));
    c.squat(fixed, Path("elsewhere"));
    const std::string dir = shell::TempDirectory();
    EXPECT_NE(dir, fixed + "/") << c.name;
    // rfind(x, 0) == 0 tests for a prefix: the fallback folder must start with the fixed name
    // followed by "-".
    EXPECT_EQ(dir.rfind(fixed + "-", 0), 0u) << c.name << ": " << dir;
    EXPECT_EQ(Mode(dir.substr(0, dir.size() - 1)), 0700u) << c.name;
    // An empty "elsewhere" shows the link was not followed and nothing was created in its target.
    EXPECT_TRUE(fs::is_empty(Path("elsewhere"))) << c.name;
  }
}

TEST_F(ShellTest, DataDirectoryAndLogPathArePerUser) {
  EXPECT_EQ(shell::WindowsDirectory(), Path("data") + "/slidesaver");
  EXPECT_TRUE(fs::is_directory(Path("data/slidesaver")));
  EXPECT_EQ(shell::LogFilePath(), Path("state") + "/slidesaver/errors.log");
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_STATE_HOME");
  ::setenv("HOME", Path("home").c_str(), 1);
  // With the XDG variables unset, both paths fall back to the XDG defaults under HOME.
  EXPECT_EQ(shell::WindowsDirectory(), Path("home") + "/.local/share/slidesaver");
  EXPECT_EQ(shell::LogFilePath(), Path("home") + "/.local/state/slidesaver/errors.log");
}

TEST_F(ShellTest, FilesAreCreatedWithoutFollowingLinks) {
  const std::string victim = Write("victim", Bytes{'v'});
  ASSERT_EQ(::symlink(victim.c_str(), Path("link").c_str()), 0);
  EXPECT_THROW(shell::File::CreateNoFollow(Path("link")), shell::FileError);
  EXPECT_THROW(shell::File::OpenAppend(Path("link")), shell::FileError);
  // The victim still holds its one byte, so neither refusal wrote through the link.
  EXPECT_EQ(ReadBytes(victim), Bytes{'v'});

  shell::File f = shell::File::CreateNoFollow(Path("new"));
  f.Write("abc", 3);
  f.Close();
  // A new file gets owner-only read and write.
  EXPECT_EQ(Mode(Path("new")), 0600u);
}

TEST_F(ShellTest, OnlyRegularFilesAreOpenedForReading) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  // Opening a FIFO for reading blocks until a writer appears, so the refusal must come without
  // waiting for one.
  EXPECT_THROW(shell::File::OpenRead(Path("fifo")), shell::FileError);  // and does not hang
  EXPECT_THROW(shell::File::OpenRead(Path("in")), shell::FileError);
  EXPECT_THROW(shell::File::OpenRead(Path("missing")), shell::FileError);
  const shell::File f = shell::File::OpenRead(Write("three", Bytes{1, 2, 3}));
  char buf[4];
  // Three bytes from offset 1 of a three-byte file need one byte past the end; a short read is an
  // error, not a partial result.
  EXPECT_THROW(f.ReadAt(1, buf, 3), shell::FileError);  // past the end
}

}  // namespace
}  // namespace slidesaver::testing
