// UTF-8 <-> UTF-16 for the Windows backends: the program speaks UTF-8, the
// system's W functions UTF-16. Internal to platform/.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell::win32 {

// Ill-formed input becomes U+FFFD, as the system converts it.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// wmain's UTF-16 arguments as the UTF-8 argc and argv that main gets on
// other systems: titles, texts and file names in any script.
class Utf8Arguments {
 public:
  Utf8Arguments(int argc, wchar_t** argv);
  Utf8Arguments(const Utf8Arguments&) = delete;
  Utf8Arguments& operator=(const Utf8Arguments&) = delete;
  int Count() const { return static_cast<int>(args_.size()); }
  char** Values() { return pointers_.data(); }  // ends with a null pointer

 private:
  std::vector<std::string> args_;
  std::vector<char*> pointers_;
};

// The system's message for a GetLastError() code, in UTF-8, without the
// trailing line break.
std::string SystemMessage(unsigned long error);

}  // namespace shell::win32
