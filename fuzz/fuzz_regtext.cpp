// Fuzz target for the settings file's text parser. The input is the file's
// text. A text that parses must come back the same through the writer: the
// written text parses into the same keys and values. Any crash, sanitizer
// report, hang or round trip that changes the settings is a finding;
// refusals are expected.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "platform/registry/regfile/regtext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  registry::KeyNode parsed;
  try {
    parsed = registry::ParseRegText(text, "fuzz.reg");
  } catch (const std::exception&) {
    return 0;
  }
  const std::string written = registry::FormatRegText(parsed);
  try {
    if (registry::ParseRegText(written, "written.reg") == parsed) return 0;
    std::fprintf(stderr, "the written settings read back different:\n%s\n", written.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the written settings cannot be read back (%s):\n%s\n", e.what(), written.c_str());
  }
  std::abort();
}
