// Which web addresses may be opened, and opening them: the rule behind
// SafeWebAddress and the log of what was opened or refused, the same on
// every system; only the launcher is each system's own.
#include "platform/shell/webaddress.h"

#include <cstdio>

#include "platform/shell/opener.h"

namespace shell {
namespace {

// One UTF-8 sequence at the start of text: its code point and length, or
// length 0 when the bytes there are not well-formed UTF-8.
struct Utf8Char {
  char32_t codePoint = 0;
  std::size_t length = 0;
};

Utf8Char DecodeUtf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t smallest = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, cp = lead & 0x1f, smallest = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, cp = lead & 0x0f, smallest = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, cp = lead & 0x07, smallest = 0x10000;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return {};
    cp = (cp << 6) | (byte(i) & 0x3f);
  }
  if (cp < smallest || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return {};
  return {cp, length};
}

// Characters that must not appear in an address we hand on: controls, and
// the spaces and invisible format marks that make an address read as
// something other than what it is (the ideographic space U+3000 is easy to
// type by accident in a Chinese text).
bool IsControlOrSpace(char32_t cp) {
  if (cp <= 0x20 || (cp >= 0x7f && cp <= 0xa0)) return true;
  if (cp == 0xad || cp == 0x1680 || cp == 0x180e || cp == 0x3000 || cp == 0xfeff) return true;
  if (cp >= 0x2000 && cp <= 0x200f) return true;  // spaces, zero-width marks, LRM/RLM
  if (cp >= 0x2028 && cp <= 0x202f) return true;  // line/paragraph separators, bidi embeddings
  if (cp >= 0x205f && cp <= 0x206f) return true;  // medium space, bidi isolates, invisible operators
  return false;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The host of what follows "scheme://": user information and port are
// allowed, but a host must be there.
bool HasHost(std::string_view afterSlashes) {
  std::string_view authority = afterSlashes.substr(0, afterSlashes.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty()) return false;
  if (authority.front() == '[') {  // an IPv6 literal
    const auto close = authority.find(']');
    return close != std::string_view::npos && close > 1;
  }
  return authority.front() != ':';
}

void Log(const std::string& line) {
  const std::string text = "slidesaver: " + line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

WebAddressVerdict CheckWebAddress(std::string_view text) {
  if (text.empty()) return {std::nullopt, "empty address"};
  if (text.front() == '-') return {std::nullopt, "starts with '-'"};  // an option to xdg-open
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = DecodeUtf8(text.substr(i));
    if (c.length == 0) return {std::nullopt, "not valid UTF-8"};
    if (IsControlOrSpace(c.codePoint)) return {std::nullopt, "contains a space or control character"};
    i += c.length;
  }

  // The scheme is written in lower case, which every opener understands.
  struct Scheme {
    std::string_view prefix;
    bool needsHost;
  };
  static constexpr Scheme kSchemes[] = {{"http://", true}, {"https://", true}, {"mailto:", false}};
  for (const Scheme& scheme : kSchemes) {
    if (!StartsWithNoCase(text, scheme.prefix)) continue;
    const std::string_view rest = text.substr(scheme.prefix.size());
    if (rest.empty()) return {std::nullopt, "nothing after the scheme"};
    if (scheme.needsHost && !HasHost(rest)) return {std::nullopt, "no host"};
    return {std::string(scheme.prefix) + std::string(rest), nullptr};
  }
  if (StartsWithNoCase(text, "www.")) {
    const std::string_view rest = text.substr(4);
    if (rest.empty() || std::string_view("/?#:@").find(rest.front()) != std::string_view::npos) {
      return {std::nullopt, "no host after \"www.\""};
    }
    return {"http://" + std::string(text), nullptr};
  }
  return {std::nullopt, "not an http, https or mailto address"};
}

std::string AddressForLog(std::string_view text) {
  constexpr std::size_t kMaxLogged = 300;
  std::string out;
  std::size_t i = 0;
  while (i < text.size() && out.size() < kMaxLogged) {
    const Utf8Char c = DecodeUtf8(text.substr(i));
    if (c.length != 0 && (c.codePoint == ' ' || !IsControlOrSpace(c.codePoint))) {
      out.append(text.substr(i, c.length));
      i += c.length;
      continue;
    }
    const std::size_t n = c.length == 0 ? 1 : c.length;
    for (std::size_t k = 0; k < n; ++k) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[i + k]));
      out += escaped;
    }
    i += n;
  }
  if (i < text.size()) out += "...";
  return out;
}

std::optional<std::string> SafeWebAddress(std::string_view utf8) { return CheckWebAddress(utf8).address; }

bool OpenWebAddress(std::string_view utf8) {
  const WebAddressVerdict verdict = CheckWebAddress(utf8);
  if (!verdict.address) {
    Log("refused to open " + AddressForLog(utf8) + ": " + verdict.reason);
    return false;
  }
  const std::string& address = *verdict.address;
  if (const std::optional<std::string> failure = LaunchWebAddress(address)) {
    Log("cannot open " + AddressForLog(address) + ": " + *failure);
    return false;
  }
  Log("opening " + AddressForLog(address));
  return true;
}

}  // namespace shell
