// Where the program keeps its files. These stand in for the Windows calls the
// player was made for (GetTempPathA, GetWindowsDirectoryA, the root of
// drive C) with per-user places on a Linux desktop; win32/ makes those calls,
// falling back to the user's own folders where Windows refuses writing.
// The comments below describe the Linux places.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// The private temporary directory, with a trailing '/': "slidesaver-<uid>"
// under $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp. It is created with mode
// 0700; an existing one is used only when it is a real directory (not a
// link) owned by us and closed to everyone else. When the fixed name is taken
// by something we cannot trust, a fresh mkdtemp directory beside it serves
// for the rest of the process. The first player of a user holds that
// folder while it runs; another one running at the same time gets a folder
// of its own inside it, named by its process id and removed when it exits.
// Throws shell::FileError when no base works.
std::string TempDirectory();

// The per-user data directory, without a trailing '/':
// $XDG_DATA_HOME/slidesaver, else ~/.local/share/slidesaver. Created (0700)
// when missing, as far as the system lets us.
std::string WindowsDirectory();

// The diagnostic log: $XDG_STATE_HOME/slidesaver/errors.log, else
// ~/.local/state/slidesaver/errors.log.
std::string LogFilePath();

// The running program's own file.
std::string ExecutablePath();

// Creates dir and its missing parents; the new ones get `mode`. Returns false
// when dir does not exist afterwards.
bool MakeDirectories(const std::string& dir, unsigned mode);

// The characters that end a folder in a path: "/", on Windows also "\".
std::string_view PathSeparators();

// What separates the folders listed in $PATH: ':', on Windows ';'.
char SearchPathSeparator();

// A screen saver program's file name on this system: name itself, on
// Windows name + ".scr".
std::string SaverFileName(const std::string& name);

// The folder part of a file's path, without the last separator ('/', on
// Windows also '\'); "" when the path has none.
std::string ParentDirectory(const std::string& path);

}  // namespace shell
