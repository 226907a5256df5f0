/*
 * Finds the per-user places on Linux for temporary files, data and the log, trying XDG variables
 * first, then the home directory, then /tmp. Environment paths count only when absolute, and
 * trailing slashes are dropped before a leaf is appended. TempDirectory tries each base in turn
 * and keeps a mkdtemp fallback in static state under a mutex, so later calls reuse one fallback
 * for as long as it stays private.
 */
#include "platform/shell/dirs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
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
    // Used only when HOME is unset or relative, and only if the password entry's directory is
    // absolute.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') home = pw->pw_dir;
  }
  // /tmp as the last resort, so callers always get an absolute path.
  return home.empty() ? std::string("/tmp") : home;
}

// A directory we may keep private files in: ours, not a link, 0700 at most.
bool IsPrivateDirectory(const std::string& dir) {
  struct stat st {};
  // lstat so a link is not followed; a mode with any group or other bit fails the test.
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

std::string TrimSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

bool MakeDirectories(const std::string& dir, unsigned mode) {
  struct stat st {};
  // A file of another kind at dir means false.
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const auto slash = dir.find_last_of('/');
  // The parent's result is ignored; a missing parent makes the mkdir below fail. slash > 0 stops
  // the recursion at the root.
  if (slash != std::string::npos && slash > 0) MakeDirectories(dir.substr(0, slash), mode);
  if (::mkdir(dir.c_str(), static_cast<mode_t>(mode)) == 0) return true;
  // EEXIST covers another process creating dir between the stat and the mkdir.
  return errno == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string TempDirectory() {
  static std::mutex fallbackLock;
  // A mkdtemp directory, for the fixed name it stands in for.
  static std::string fallbackFor, fallback;

  std::vector<std::string> bases;
  for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    if (std::string b = EnvPath(var); !b.empty()) bases.push_back(TrimSlashes(b));
  }
  bases.emplace_back("/tmp");

  // For euid 1000 this gives "/slidesaver-1000".
  const std::string leaf = "/slidesaver-" + std::to_string(::geteuid());
  int lastError = ENOENT;
  for (const std::string& base : bases) {
    const std::string dir = base + leaf;
    // An existing name falls through to the privacy check.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      lastError = errno;
      continue;
    }
    if (IsPrivateDirectory(dir)) return dir + "/";
    // Someone else's directory, a link or a loose mode: do not use it.
    std::lock_guard<std::mutex> hold(fallbackLock);
    // The fallback is reused only when it was made for this same dir and is still private.
    if (fallbackFor != dir || !IsPrivateDirectory(fallback)) {
      std::string pattern = dir + "-XXXXXX";
      // mkdtemp fills in the X's in place and creates the directory with mode 0700.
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

std::string WindowsDirectory() {
  std::string base = EnvPath("XDG_DATA_HOME");
  if (base.empty()) base = HomeDirectory() + "/.local/share";
  const std::string dir = TrimSlashes(base) + "/slidesaver";
  // The result is ignored; the path is returned even when creation failed.
  MakeDirectories(dir, 0700);
  return dir;
}

std::string LogFilePath() {
  std::string base = EnvPath("XDG_STATE_HOME");
  if (base.empty()) base = HomeDirectory() + "/.local/state";
  // Nothing is created here.
  return TrimSlashes(base) + "/slidesaver/errors.log";
}

std::string ExecutablePath() {
  std::vector<char> buf(PATH_MAX + 1);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n < 0) throw FileError(errno, "cannot find the program's own file");
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

}  // namespace shell
