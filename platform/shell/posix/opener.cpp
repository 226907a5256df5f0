// Opening web addresses on Linux: xdg-open started detached for an
// address that passed the check of webaddress.h.
#include "platform/shell/webaddress.h"

#include "platform/shell/process.h"

namespace shell {

std::optional<std::string> LaunchWebAddress(const std::string& address) {
  const std::optional<std::string> opener = FindProgram("xdg-open");
  if (!opener) return "xdg-open is not installed";
  if (auto error = StartProgram({*opener, address})) return "starting " + *opener + " failed: " + *error;
  return std::nullopt;
}

}  // namespace shell
