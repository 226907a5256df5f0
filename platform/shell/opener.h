// Opening web addresses with the desktop's default program. An address comes
// from a package, which anyone can hand the user, so only web and mail
// addresses are ever opened.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The address to open for utf8, or nullopt when it must not be opened:
// http, https and mailto addresses pass (a bare "www." address becomes
// http); a file path, "file:", "javascript:", a command line or anything
// with control characters or spaces does not.
std::optional<std::string> SafeWebAddress(std::string_view utf8);

// Hands a safe address to xdg-open without a shell and without waiting for
// it; refuses anything else. Both outcomes are logged to stderr. Returns
// whether the opener was started.
bool OpenWebAddress(std::string_view utf8);

}  // namespace shell
