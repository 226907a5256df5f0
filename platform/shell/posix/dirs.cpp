#include "platform/shell/dirs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/shell/files.h"

namespace shell {

namespace {

// An environment path counts only when it is absolute; a relative one would
// make our files depend on the current directory.
std::string EnvPath(const char* name) {
  const char* v = std::getenv(name);
  return v && v[0] == '/' ? std::string(v) : std::string();
}

std::string HomeDirectory() {
  std::string home = EnvPath("HOME");
  if (home.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
      home = pw->pw_dir;
  }
  return home.empty() ? std::string("/tmp") : home;
}

// A directory we may keep private files in: ours, not a link, 0700 at most.
bool IsPrivateDirectory(const std::string& dir) {
  struct stat st {};
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

std::string TrimSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

std::string_view PathSeparators() { return "/"; }

char SearchPathSeparator() { return ':'; }

std::string SaverFileName(const std::string& name) { return name; }

std::string ParentDirectory(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool MakeDirectories(const std::string& dir, unsigned mode) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const auto slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0) MakeDirectories(dir.substr(0, slash), mode);
  if (::mkdir(dir.c_str(), static_cast<mode_t>(mode)) == 0) return true;
  return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// The per-user folder: "slidesaver-<uid>" under the first base that works.
std::string UserTempDirectory() {
  static std::mutex fallbackLock;
  // A mkdtemp directory, for the fixed name it stands in for.
  static std::string fallbackFor, fallback;

  std::vector<std::string> bases;
  for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    if (std::string b = EnvPath(var); !b.empty()) bases.push_back(TrimSlashes(b));
  }
  bases.emplace_back("/tmp");

  const std::string leaf = "/slidesaver-" + std::to_string(::geteuid());
  int lastError = ENOENT;
  for (const std::string& base : bases) {
    const std::string dir = base + leaf;
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      lastError = errno;
      continue;
    }
    if (IsPrivateDirectory(dir)) return dir + "/";
    // Someone else's directory, a link or a loose mode: do not use it.
    std::lock_guard<std::mutex> hold(fallbackLock);
    if (fallbackFor != dir || !IsPrivateDirectory(fallback)) {
      std::string pattern = dir + "-XXXXXX";
      if (::mkdtemp(pattern.data()) == nullptr) {
        lastError = errno;
        continue;
      }
      fallbackFor = dir;
      fallback = pattern;
    }
    return fallback + "/";
  }
  throw FileError(lastError, "cannot make a private temporary directory");
}

// The temporary files have fixed names, so two players of one user
// (xscreensaver starts one per screen, and its settings dialog previews
// beside the running saver) must not share a folder. The first holds a lock
// on the per-user folder for as long as it runs; one that finds it held works
// in a folder of its own inside, named by its process id and removed at exit.
struct FolderClaim {
  pid_t pid = 0;        // the process that made the claim; a fork claims anew
  std::string userDir;  // the per-user folder it was made for
  std::string dir;      // what TempDirectory returns for it
  int lockFd = -1;      // held while this process owns userDir
  bool removeAtExit = false;
};

std::mutex claimLock;
FolderClaim claim;

void RemoveOwnFolder() {
  std::lock_guard<std::mutex> hold(claimLock);
  // Only empty, and only the folder this very process made.
  if (claim.removeAtExit && claim.pid == ::getpid()) ::rmdir(claim.dir.c_str());
}

FolderClaim ClaimFolder(const std::string& userDir) {
  FolderClaim c;
  c.pid = ::getpid();
  c.userDir = userDir;
  c.lockFd = ::open(userDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (c.lockFd >= 0 && ::flock(c.lockFd, LOCK_EX | LOCK_NB) == 0) {
    c.dir = userDir;
    return c;
  }
  if (c.lockFd >= 0) ::close(c.lockFd);
  c.lockFd = -1;
  c.dir = userDir + std::to_string(c.pid);
  if (::mkdir(c.dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw FileError(errno, "cannot make a private temporary directory");
  }
  if (!IsPrivateDirectory(c.dir)) throw FileError(EACCES, "cannot make a private temporary directory");
  c.dir += '/';
  c.removeAtExit = true;
  return c;
}

}  // namespace

std::string TempDirectory() {
  const std::string userDir = UserTempDirectory();
  std::lock_guard<std::mutex> hold(claimLock);
  if (claim.pid != ::getpid() || claim.userDir != userDir) {
    // A child of fork shares its parent's lock and would share its folder.
    if (claim.lockFd >= 0) ::close(claim.lockFd);
    if (claim.removeAtExit && claim.pid == ::getpid()) ::rmdir(claim.dir.c_str());
    claim = ClaimFolder(userDir);
    static const bool registered = std::atexit(RemoveOwnFolder) == 0;
    (void)registered;
  }
  return claim.dir;
}

std::string WindowsDirectory() {
  std::string base = EnvPath("XDG_DATA_HOME");
  if (base.empty()) base = HomeDirectory() + "/.local/share";
  const std::string dir = TrimSlashes(base) + "/slidesaver";
  MakeDirectories(dir, 0700);
  return dir;
}

std::string LogFilePath() {
  std::string base = EnvPath("XDG_STATE_HOME");
  if (base.empty()) base = HomeDirectory() + "/.local/state";
  return TrimSlashes(base) + "/slidesaver/errors.log";
}

std::string ExecutablePath() {
  std::vector<char> buf(PATH_MAX + 1);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n < 0) throw FileError(errno, "cannot find the program's own file");
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

}  // namespace shell
