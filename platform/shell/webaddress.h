// The check every web address from a package passes before anything opens
// it, and the launcher each system's driver provides for the addresses that
// pass; internal to platform/shell.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

struct WebAddressVerdict {
  std::optional<std::string> address;  // the address to open
  const char* reason = nullptr;        // why it was refused
};

// The rule of SafeWebAddress, with the reason for a refusal.
WebAddressVerdict CheckWebAddress(std::string_view utf8);

// The address as it may appear in a log: controls and broken bytes escaped,
// so a crafted address cannot forge or hide log lines; long ones cut.
std::string AddressForLog(std::string_view text);

// Hands an address that passed the check to the system's default program
// without waiting for it: xdg-open on Linux, the shell on Windows. nullopt
// when it was started, else why not, for the log.
std::optional<std::string> LaunchWebAddress(const std::string& address);

}  // namespace shell
