#include "platform/registry/regfile/regfile.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

#include "platform/registry/keytree.h"
#include "platform/registry/regfile/regtext.h"
#include "platform/shell/dirs.h"
#include "platform/shell/files.h"

namespace registry {

namespace {

[[noreturn]] void Fail(int err, const std::string& what) {
  throw RegistryError(what + ": " + std::generic_category().message(err));
}

std::string WithoutTrailingSlashes(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

std::string DirectoryOf(const std::string& file) {
  const auto slash = file.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : file.substr(0, slash);
}

// An environment path counts only when it is absolute; a relative one would
// make the settings depend on the current directory.
std::string EnvPath(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

KeyNode ReadStore(const std::string& file) {
  std::string text;
  try {
    const shell::File in = shell::File::OpenRead(file);
    const std::int64_t size = in.Size();
    if (size > static_cast<std::int64_t>(kMaxRegFileSize)) {
      throw StoreError(file + " is larger than " + std::to_string(kMaxRegFileSize >> 20) +
                       " MiB, too large for a settings file");
    }
    text.resize(static_cast<std::size_t>(size));
    in.ReadAt(0, text.data(), text.size());
  } catch (const shell::FileError& e) {
    if (e.code() == std::errc::no_such_file_or_directory) return KeyNode();  // nothing stored yet
    throw StoreError(std::string("cannot read the settings file: ") + e.what());
  }
  return ParseRegText(text, file);
}

// Holds an exclusive flock on a file beside the settings, so that two
// writers do not each read the old file and the second undo the first.
class WriterLock {
 public:
  explicit WriterLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) Fail(errno, "cannot open the lock file " + path);
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd_);
      Fail(err, "cannot lock " + path);
    }
  }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  ~WriterLock() { ::close(fd_); }  // closing releases the lock

 private:
  int fd_ = -1;
};

int WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

// A new file beside the old one, synced, then renamed over it: a reader sees
// the old file or the new one, never a part, and a crash loses at most the
// last change.
void ReplaceFile(const std::string& file, const std::string& text) {
  // mkostemp opens with O_CREAT | O_EXCL and mode 0600: always a fresh file
  // of our own, never one a link points to.
  std::string temp = file + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) Fail(errno, "cannot create a new settings file beside " + file);
  int err = WriteAll(fd, text);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err == 0 && ::rename(temp.c_str(), file.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    Fail(err, "cannot write the settings file " + file);
  }
  // Makes the rename itself durable. The new file is in place by now, so a
  // failure here cannot be undone and is not reported.
  const int dir = ::open(DirectoryOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void CommitToFile(const std::string& file, const KeyPath& key, const ValueMap& writes) {
  const std::string dir = DirectoryOf(file);
  errno = 0;
  if (!shell::MakeDirectories(dir, 0700)) {
    Fail(errno != 0 ? errno : ENOTDIR, "cannot make the directory " + dir);
  }
  const WriterLock lock(file + ".lock");
  // Read again under the lock: another writer may have stored other keys
  // since this one was opened. A file that no longer parses throws here and
  // is left for its owner to mend.
  KeyNode root = ReadStore(file);
  ValueMap& stored = root.Create(key).values;
  for (const auto& [name, value] : writes) stored[name] = value;
  const std::string text = FormatRegText(root);
  if (text.size() > kMaxRegFileSize) {
    // It would be refused on the next read and lose every setting with it.
    throw RegistryError("the settings would make " + file + " too large; nothing was written");
  }
  ReplaceFile(file, text);
}

}  // namespace

std::unique_ptr<RegistryKey> RegFileRegistry::OpenKey(const KeyPath& path, bool create) {
  KeyPath key = NormalKeyPath(path);
  const KeyNode root = ReadStore(path_);
  const KeyNode* node = root.Find(key);
  if (!node && !create) return nullptr;
  ValueMap values = node ? node->values : ValueMap();
  auto commit = [file = path_, key](const ValueMap& writes) { CommitToFile(file, key, writes); };
  return std::make_unique<StagedKey>(key, std::move(values), node == nullptr, std::move(commit));
}

std::string UserRegistryPath() {
  std::string base = EnvPath("XDG_CONFIG_HOME");
  if (base.empty()) {
    std::string home = EnvPath("HOME");
    if (const passwd* pw = home.empty() ? ::getpwuid(::getuid()) : nullptr; pw && pw->pw_dir) {
      if (pw->pw_dir[0] == '/') home = pw->pw_dir;
    }
    base = home.empty() ? std::string("/tmp/.config") : WithoutTrailingSlashes(home) + "/.config";
  }
  return WithoutTrailingSlashes(base) + "/slidesaver/user.reg";
}

std::unique_ptr<Registry> OpenUserRegistry() { return std::make_unique<RegFileRegistry>(UserRegistryPath()); }

}  // namespace registry
