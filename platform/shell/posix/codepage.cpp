/*
 * Converts between GBK package text and UTF-8 through iconv. Each public call opens its own
 * Converter, so no conversion state is shared between calls or threads. Run feeds iconv through a
 * 1 KB buffer and lets a callback decide at each bad sequence: AnsiToUtf8 writes U+FFFD and skips
 * one byte, the other two stop at the first one.
 */
#include "platform/shell/codepage.h"

#include <cerrno>
#include <iconv.h>

#include "platform/shell/files.h"

namespace shell {

namespace {

constexpr const char kAnsi[] = "CP936";
constexpr const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {
    // iconv_open signals failure with (iconv_t)-1 and sets errno.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw FileError(errno, std::string("no iconv conversion from ") + from + " to " + to);
    }
  }
  ~Converter() { ::iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts in; on a bad or incomplete sequence calls onBad(remaining) which
  // returns how many input bytes to skip (0 stops and reports failure).
  template <typename OnBad>
  bool Run(std::string_view in, std::string& out, OnBad onBad) {
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // iconv takes a non-const pointer but only reads the input.
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
      char* dst = buf;
      std::size_t dstLeft = sizeof buf;
      const std::size_t r = ::iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buf, static_cast<std::size_t>(dst - buf));
      if (r != static_cast<std::size_t>(-1)) continue;
      // E2BIG only means the buffer is full; its bytes are already appended.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: a bad or incomplete sequence at src.
      const std::size_t skip = onBad(out);
      if (skip == 0) return false;
      src += skip;
      srcLeft -= skip;
    }
    // Flushes any shift state left at the end of the input.
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    ::iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, static_cast<std::size_t>(dst - buf));
    return true;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  Converter c("UTF-8", kAnsi);
  std::string out;
  c.Run(ansi, out, [](std::string& o) {
    o += kReplacement;
    return std::size_t{1};
  });
  return out;
}

std::optional<std::string> Utf8ToAnsi(std::string_view utf8) {
  Converter c(kAnsi, "UTF-8");
  std::string out;
  if (!c.Run(utf8, out, [](std::string&) { return std::size_t{0}; })) return std::nullopt;
  return out;
}

bool IsValidAnsi(std::string_view ansi) {
  Converter c("UTF-8", kAnsi);
  std::string out;
  return c.Run(ansi, out, [](std::string&) { return std::size_t{0}; });
}

}  // namespace shell
