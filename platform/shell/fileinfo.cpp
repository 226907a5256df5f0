// What a path names and where standard error goes: the C library's stat and
// isatty, which both systems' runtimes have.
#include "platform/shell/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace shell {

FileKind KindOf(const std::string& path, int* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (error) *error = errno;
    return FileKind::Missing;
  }
  if (S_ISREG(st.st_mode)) return FileKind::Regular;
  if (S_ISFIFO(st.st_mode)) return FileKind::Fifo;
  if (S_ISDIR(st.st_mode)) return FileKind::Directory;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FileKind::Device;
  return FileKind::Other;
}

bool ErrorsGoToTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace shell
