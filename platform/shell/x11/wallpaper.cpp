/*
 * Shows a picture as the desktop wallpaper by the first route that works. The desktop is
 * recognised from XDG_CURRENT_DESKTOP or DESKTOP_SESSION; Xfce is set through xfconf-query and the
 * GNOME-like desktops through gsettings, each run as a child program whose exit code decides
 * success. When that route fails, or the desktop is not recognised, the caller's callback decodes
 * the picture and it becomes the X root window's background. Each failed route is logged to stderr
 * with the slidesaver prefix.
 */
#include "platform/shell/wallpaper.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/shell/process.h"
#include "platform/shell/x11/rootpixmap.h"

namespace shell {
namespace {

// Only ASCII letters change; other bytes, including those of UTF-8 characters, pass through
// unchanged, which suffices for the desktop names compared in DesktopOf.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void Log(const std::string& line) { std::fprintf(stderr, "slidesaver: %s\n", line.c_str()); }

// False both when the program could not be started and when it exited with a nonzero code.
bool Succeeds(const std::vector<std::string>& argv) {
  const ProgramResult result = RunProgram(argv, false);
  return result.started && result.exitCode == 0;
}

// A GVariant string literal of text, as gsettings parses its value.
std::string Quoted(std::string_view text) {
  // Backslash and apostrophe each get a backslash before them: O'Brien becomes 'O\'Brien'.
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\\' || c == '\'') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

bool ApplyThroughGsettings(DesktopKind desktop, const std::string& path, bool stretched) {
  const std::string options = Quoted(stretched ? "stretched" : "centered");
  const std::string uri = Quoted(FileUri(path));
  switch (desktop) {
    case DesktopKind::Gnome: {
      const char* schema = "org.gnome.desktop.background";
      if (!Succeeds({"gsettings", "set", schema, "picture-uri", uri})) return false;
      // Only GNOME 42 and later have a dark-style picture; older ones refuse it.
      Succeeds({"gsettings", "set", schema, "picture-uri-dark", uri});
      return Succeeds({"gsettings", "set", schema, "picture-options", options});
    }
    case DesktopKind::Cinnamon: {
      const char* schema = "org.cinnamon.desktop.background";
      // && stops at the first failure, so the style is left untouched when the picture could not
      // be set.
      return Succeeds({"gsettings", "set", schema, "picture-uri", uri}) &&
             Succeeds({"gsettings", "set", schema, "picture-options", options});
    }
    case DesktopKind::Mate: {
      // MATE keeps a plain file name, not a URI.
      const char* schema = "org.mate.background";
      return Succeeds({"gsettings", "set", schema, "picture-filename", Quoted(path)}) &&
             Succeeds({"gsettings", "set", schema, "picture-options", options});
    }
    // Xfce and Other have no schema here and report failure.
    default: return false;
  }
}

// Xfce keeps one picture per monitor and workspace; each that the desktop
// has set up gets ours.
bool ApplyThroughXfconf(const std::string& path, bool stretched) {
  // Lists every property of the channel, one name per line; a failed listing means there are no
  // Xfce settings to change.
  const ProgramResult list = RunProgram({"xfconf-query", "--channel", "xfce4-desktop", "--list"}, true);
  if (!list.started || list.exitCode != 0) return false;
  // Xfce's image styles: 1 centred, 3 stretched.
  const std::string style = stretched ? "3" : "1";
  const std::string suffix = "/last-image";
  bool any = false;
  std::size_t start = 0;
  // Splits the listing at newlines; a last line without one runs to the end, and blank lines fail
  // the suffix test below.
  while (start < list.output.size()) {
    std::size_t end = list.output.find('\n', start);
    if (end == std::string::npos) end = list.output.size();
    const std::string property = list.output.substr(start, end - start);
    start = end + 1;
    // Only names that are longer than /last-image and end in it count, so the bare suffix on its
    // own is skipped.
    if (property.size() <= suffix.size() ||
        property.compare(property.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    // For /a/b/last-image the base is /a/b, and the style goes to /a/b/image-style, which --create
    // makes as an int if it is missing.
    const std::string base = property.substr(0, property.size() - suffix.size());
    if (Succeeds({"xfconf-query", "--channel", "xfce4-desktop", "--property", property, "--set", path}) &&
        Succeeds({"xfconf-query", "--channel", "xfce4-desktop", "--property", base + "/image-style",
                  "--create", "--type", "int", "--set", style})) {
      any = true;
    }
  }
  // True when at least one picture and its style were both set; finding none gives false, and the
  // caller falls back.
  return any;
}

}  // namespace

// The first recognised name in the colon-separated list wins, in the order given: "ubuntu:GNOME"
// gives Gnome at "ubuntu", and "X-Cinnamon" matches after lowering. DESKTOP_SESSION is consulted
// only when XDG_CURRENT_DESKTOP is unset or empty.
DesktopKind DesktopOf(const char* xdgCurrentDesktop, const char* desktopSession) {
  std::string names = xdgCurrentDesktop != nullptr && *xdgCurrentDesktop ? xdgCurrentDesktop : "";
  if (names.empty() && desktopSession != nullptr) names = desktopSession;
  std::size_t start = 0;
  // <= lets an empty string or a trailing colon still yield one empty name; after the last name,
  // start passes the size and the loop ends.
  while (start <= names.size()) {
    std::size_t end = names.find(':', start);
    if (end == std::string::npos) end = names.size();
    const std::string name = Lower(std::string_view(names).substr(start, end - start));
    start = end + 1;
    if (name == "cinnamon" || name == "x-cinnamon") return DesktopKind::Cinnamon;
    if (name == "mate") return DesktopKind::Mate;
    if (name == "xfce" || name == "xfce4" || name == "xubuntu") return DesktopKind::Xfce;
    if (name == "gnome" || name == "gnome-classic" || name == "ubuntu" || name == "unity" ||
        name == "budgie" || name == "budgie-desktop" || name == "pantheon") {
      return DesktopKind::Gnome;
    }
  }
  return DesktopKind::Other;
}

std::string FileUri(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char ch : path) {
    // Unsigned, so bytes above 127 index kHex by their high and low nibbles.
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// decode runs only on the root-window path, so a desktop that takes the file by its path never
// pays for decoding it.
bool ApplyWallpaper(const std::string& path, bool stretched, const WallpaperPixels& decode) {
  const DesktopKind desktop = DesktopOf(std::getenv("XDG_CURRENT_DESKTOP"), std::getenv("DESKTOP_SESSION"));
  if (desktop == DesktopKind::Xfce) {
    if (ApplyThroughXfconf(path, stretched)) return true;
    Log("xfconf-query did not take the wallpaper; setting the root window's background instead");
  } else if (desktop != DesktopKind::Other) {
    if (ApplyThroughGsettings(desktop, path, stretched)) return true;
    Log("gsettings did not take the wallpaper; setting the root window's background instead");
  }
  std::string error;
  // An exception from decoding or from SetRootBackground is logged like any other failure instead
  // of leaving this function.
  try {
    if (x11::SetRootBackground(decode(), stretched, &error)) return true;
  } catch (const std::exception& e) {
    error = e.what();
  }
  Log("the wallpaper could not be shown: " + error);
  return false;
}

}  // namespace shell
