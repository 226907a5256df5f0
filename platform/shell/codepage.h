// The ANSI code page of package texts. Savers were made on Chinese Windows,
// so the texts are GBK (code page 936); glibc's iconv converts them, and on
// Windows the system's own tables (win32/).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Package text to UTF-8. Bytes that are not GBK become U+FFFD, one per bad
// byte, so a damaged text still shows what it can.
std::string AnsiToUtf8(std::string_view ansi);

// UTF-8 to package text; nullopt when the text is not UTF-8 or holds a
// character GBK has no code for.
std::optional<std::string> Utf8ToAnsi(std::string_view utf8);

// True when every byte sequence of ansi is GBK.
bool IsValidAnsi(std::string_view ansi);

}  // namespace shell
