// Opening web addresses: the check that keeps a package from running
// anything but a browser or mail program, and the detached start of xdg-open.
#include "platform/shell/opener.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace shell {
namespace {

// One UTF-8 sequence at the start of text: its code point and length, or
// length 0 when the bytes there are not well-formed UTF-8.
struct Utf8Char {
  char32_t codePoint = 0;
  std::size_t length = 0;
};

Utf8Char DecodeUtf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t smallest = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, cp = lead & 0x1f, smallest = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, cp = lead & 0x0f, smallest = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, cp = lead & 0x07, smallest = 0x10000;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return {};
    cp = (cp << 6) | (byte(i) & 0x3f);
  }
  if (cp < smallest || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return {};
  return {cp, length};
}

// Characters that must not appear in an address we hand on: controls, and
// the spaces and invisible format marks that make an address read as
// something other than what it is (the ideographic space U+3000 is easy to
// type by accident in a Chinese text).
bool IsControlOrSpace(char32_t cp) {
  if (cp <= 0x20 || (cp >= 0x7f && cp <= 0xa0)) return true;
  if (cp == 0xad || cp == 0x1680 || cp == 0x180e || cp == 0x3000 || cp == 0xfeff) return true;
  if (cp >= 0x2000 && cp <= 0x200f) return true;  // spaces, zero-width marks, LRM/RLM
  if (cp >= 0x2028 && cp <= 0x202f) return true;  // line/paragraph separators, bidi embeddings
  if (cp >= 0x205f && cp <= 0x206f) return true;  // medium space, bidi isolates, invisible operators
  return false;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The host of what follows "scheme://": user information and port are
// allowed, but a host must be there.
bool HasHost(std::string_view afterSlashes) {
  std::string_view authority = afterSlashes.substr(0, afterSlashes.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty()) return false;
  if (authority.front() == '[') {  // an IPv6 literal
    const auto close = authority.find(']');
    return close != std::string_view::npos && close > 1;
  }
  return authority.front() != ':';
}

struct Verdict {
  std::optional<std::string> address;
  const char* reason = nullptr;  // why it was refused
};

Verdict Check(std::string_view text) {
  if (text.empty()) return {std::nullopt, "empty address"};
  if (text.front() == '-') return {std::nullopt, "starts with '-'"};  // an option to xdg-open
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8(text.substr(i));
    if (c.length == 0) return {std::nullopt, "not valid UTF-8"};
    if (IsControlOrSpace(c.codePoint)) return {std::nullopt, "contains a space or control character"};
    i += c.length;
  }

  // The scheme is written in lower case, which every opener understands.
  struct Scheme {
    std::string_view prefix;
    bool needsHost;
  };
  static constexpr Scheme kSchemes[] = {{"http://", true}, {"https://", true}, {"mailto:", false}};
  for (const Scheme& scheme : kSchemes) {
    if (!StartsWithNoCase(text, scheme.prefix)) continue;
    const std::string_view rest = text.substr(scheme.prefix.size());
    if (rest.empty()) return {std::nullopt, "nothing after the scheme"};
    if (scheme.needsHost && !HasHost(rest)) return {std::nullopt, "no host"};
    return {std::string(scheme.prefix) + std::string(rest), nullptr};
  }
  if (StartsWithNoCase(text, "www.")) {
    const std::string_view rest = text.substr(4);
    if (rest.empty() || std::string_view("/?#:@").find(rest.front()) != std::string_view::npos) {
      return {std::nullopt, "no host after \"www.\""};
    }
    return {"http://" + std::string(text), nullptr};
  }
  return {std::nullopt, "not an http, https or mailto address"};
}

// The address as it may appear in the log: controls and broken bytes
// escaped, so a crafted address cannot forge or hide log lines; long ones cut.
std::string ForLog(std::string_view text) {
  constexpr std::size_t kMaxLogged = 300;
  std::string out;
  std::size_t i = 0;
  while (i < text.size() && out.size() < kMaxLogged) {
    const Utf8Char c = DecodeUtf8(text.substr(i));
    if (c.length != 0 && (c.codePoint == ' ' || !IsControlOrSpace(c.codePoint))) {
      out.append(text.substr(i, c.length));
      i += c.length;
      continue;
    }
    const std::size_t n = c.length == 0 ? 1 : c.length;
    for (std::size_t k = 0; k < n; ++k) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[i + k]));
      out += escaped;
    }
    i += n;
  }
  if (i < text.size()) out += "...";
  return out;
}

void Log(const std::string& line) {
  const std::string text = "slidesaver: " + line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// xdg-open's full path from $PATH. Only absolute entries count: an empty or
// relative entry would run whatever lies in the current directory.
std::optional<std::string> FindOpener() {
  const char* path = std::getenv("PATH");
  const std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string_view::npos) end = dirs.size();
    const std::string_view dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir.front() != '/') continue;
    std::string candidate = std::string(dir) + "/xdg-open";
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

// In the grandchild, between fork and exec, where only async-signal-safe
// calls are allowed: the opened program starts with default signal
// handling, nothing blocked, and none of our descriptors but the standard
// three. The error pipe closes itself on a successful exec.
[[noreturn]] void ExecOpener(const char* program, char* const argv[], int errorPipe) {
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &defaults, nullptr);

  if (errorPipe != 3) {
    if (::dup3(errorPipe, 3, O_CLOEXEC) < 0) ::_exit(127);
    errorPipe = 3;
  }
  ::close_range(4, ~0u, 0);

  ::execve(program, argv, environ);
  const int error = errno;
  [[maybe_unused]] const ssize_t written = ::write(errorPipe, &error, sizeof error);
  ::_exit(127);
}

// Starts program with argv in a new session, detached: the child in between
// exits at once and is reaped here, so the opener's own end is collected by
// init and no zombie and no SIGCHLD handler are ever ours. Returns 0 or the
// errno of the failed step.
int SpawnDetached(const std::string& program, const std::string& argument) {
  std::string argv0 = "xdg-open";
  std::string argv1 = argument;
  char* argv[] = {argv0.data(), argv1.data(), nullptr};

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return errno;

  const pid_t middle = ::fork();
  if (middle < 0) {
    const int error = errno;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return error;
  }
  if (middle == 0) {
    ::close(pipeFds[0]);
    ::setsid();  // the browser outlives the saver and its terminal
    const pid_t opener = ::fork();
    if (opener == 0) ExecOpener(program.c_str(), argv, pipeFds[1]);
    if (opener < 0) {
      const int error = errno;
      [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &error, sizeof error);
    }
    ::_exit(0);
  }

  ::close(pipeFds[1]);
  while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  // End of file once exec has closed the grandchild's copy and the middle
  // child is gone; an int before that is the errno of a failed step.
  int error = 0;
  ssize_t got;
  while ((got = ::read(pipeFds[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(pipeFds[0]);
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

}  // namespace

std::optional<std::string> SafeWebAddress(std::string_view utf8) { return Check(utf8).address; }

bool OpenWebAddress(std::string_view utf8) {
  const Verdict verdict = Check(utf8);
  if (!verdict.address) {
    Log("refused to open " + ForLog(utf8) + ": " + verdict.reason);
    return false;
  }
  const std::string& address = *verdict.address;
  const std::optional<std::string> opener = FindOpener();
  if (!opener) {
    Log("cannot open " + ForLog(address) + ": xdg-open is not installed");
    return false;
  }
  if (const int error = SpawnDetached(*opener, address); error != 0) {
    Log("cannot open " + ForLog(address) + ": starting " + *opener + " failed: " + std::strerror(error));
    return false;
  }
  Log("opening " + ForLog(address));
  return true;
}

}  // namespace shell
