// Package texts on Windows: code page 936 through the system's own tables.
#include "platform/shell/codepage.h"

#include "platform/shell/win32/winapi.h"

#include "platform/shell/win32/wide.h"

namespace shell {

namespace {

constexpr UINT kAnsi = 936;

// The byte count of the GBK character at the start of text: a lead byte
// takes its trail byte along, everything else stands alone.
std::size_t CharacterLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  return lead >= 0x81 && lead <= 0xfe && text.size() >= 2 ? 2 : 1;
}

// One character to UTF-16; false when code page 936 has no such character.
bool DecodeOne(std::string_view character, std::wstring& out) {
  wchar_t buffer[4];
  const int n = MultiByteToWideChar(kAnsi, MB_ERR_INVALID_CHARS, character.data(),
                                    static_cast<int>(character.size()), buffer, 4);
  if (n <= 0) return false;
  out.append(buffer, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  std::wstring wide;
  for (std::size_t i = 0; i < ansi.size();) {
    const std::size_t length = CharacterLength(ansi.substr(i));
    if (DecodeOne(ansi.substr(i, length), wide)) {
      i += length;
    } else {
      wide += L'\xFFFD';  // one per bad byte, so a damaged text shows what it can
      ++i;
    }
  }
  return win32::Narrow(wide);
}

std::optional<std::string> Utf8ToAnsi(std::string_view utf8) {
  if (utf8.empty()) return std::string();
  const int size = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), n);
  BOOL lossy = FALSE;
  const int m = WideCharToMultiByte(kAnsi, WC_NO_BEST_FIT_CHARS, wide.data(), n, nullptr, 0, nullptr, &lossy);
  if (m <= 0 || lossy) return std::nullopt;
  std::string out(static_cast<std::size_t>(m), '\0');
  WideCharToMultiByte(kAnsi, WC_NO_BEST_FIT_CHARS, wide.data(), n, out.data(), m, nullptr, &lossy);
  if (lossy) return std::nullopt;
  return out;
}

bool IsValidAnsi(std::string_view ansi) {
  std::wstring wide;
  for (std::size_t i = 0; i < ansi.size();) {
    const std::size_t length = CharacterLength(ansi.substr(i));
    if (!DecodeOne(ansi.substr(i, length), wide)) return false;
    i += length;
  }
  return true;
}

}  // namespace shell
