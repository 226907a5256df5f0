// UTF-8 <-> UTF-16 for the Windows backends: the program speaks UTF-8, the
// system's W functions UTF-16. Internal to platform/.
#pragma once

#include <string>
#include <string_view>

namespace shell::win32 {

// Ill-formed input becomes U+FFFD, as the system converts it.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The system's message for a GetLastError() code, in UTF-8, without the
// trailing line break.
std::string SystemMessage(unsigned long error);

}  // namespace shell::win32
