// File names are UTF-8 everywhere in this program. The standard library
// reads a plain string as a path in the ANSI code page on Windows, so names
// cross into std::filesystem through these two.
#pragma once

#include <filesystem>
#include <string>

namespace shell {

inline std::filesystem::path Utf8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace shell
