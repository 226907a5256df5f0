// Opening web addresses on Windows: the shell's default program for an
// address that passed the check of webaddress.h.
#include "platform/shell/webaddress.h"

#include "platform/shell/win32/winapi.h"
// after windows.h, which it builds on
#include <shellapi.h>

#include <string>

#include "platform/shell/win32/wide.h"

namespace shell {

std::optional<std::string> LaunchWebAddress(const std::string& address) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", win32::Widen(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) return "the shell answered " + std::to_string(result);
  return std::nullopt;
}

}  // namespace shell
