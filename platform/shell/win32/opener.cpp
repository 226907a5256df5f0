// Opening web addresses on Windows: the shell's default program for an
// address that passed the check of webaddress.h.
#include "platform/shell/opener.h"

#include "platform/shell/win32/winapi.h"
// after windows.h, which it builds on
#include <shellapi.h>

#include <cstdio>

#include "platform/shell/webaddress.h"
#include "platform/shell/win32/wide.h"

namespace shell {

namespace {

void Log(const std::string& line) {
  const std::string text = "slidesaver: " + line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

bool OpenWebAddress(std::string_view utf8) {
  const WebAddressVerdict verdict = CheckWebAddress(utf8);
  if (!verdict.address) {
    Log("refused to open " + AddressForLog(utf8) + ": " + verdict.reason);
    return false;
  }
  const std::string& address = *verdict.address;
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", win32::Widen(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result <= 32) {
    Log("cannot open " + AddressForLog(address) + ": the shell answered " + std::to_string(result));
    return false;
  }
  Log("opening " + AddressForLog(address));
  return true;
}

}  // namespace shell
