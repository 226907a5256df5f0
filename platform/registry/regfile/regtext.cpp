#include "platform/registry/regfile/regtext.h"

#include <cstdint>
#include <utility>

namespace registry {

namespace {

constexpr std::string_view kSignature = "REGEDIT4";
constexpr std::string_view kRootName = "HKEY_CURRENT_USER";
constexpr char kHexDigits[] = "0123456789abcdef";

bool IsPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7e; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void AppendQuoted(std::string& out, std::string_view bytes) {
  out += '"';
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (IsPrintable(byte)) {
      out += c;
    } else {
      out += "\\x";
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 15];
    }
  }
  out += '"';
}

// A key name goes bare in a section header unless a byte of it could be
// read as syntax.
void AppendKeyName(std::string& out, std::string_view name) {
  for (const char c : name) {
    if (!IsPrintable(static_cast<unsigned char>(c)) || c == '\\' || c == ']' || c == '"') {
      AppendQuoted(out, name);
      return;
    }
  }
  out += name;
}

void AppendValue(std::string& out, const std::string& name, const Value& value) {
  if (name.empty()) {
    out += '@';
  } else {
    AppendQuoted(out, name);
  }
  out += '=';
  if (const auto* text = std::get_if<std::string>(&value)) {
    AppendQuoted(out, *text);
    return;
  }
  const auto bits = static_cast<std::uint32_t>(std::get<std::int32_t>(value));
  out += "dword:";
  for (int shift = 28; shift >= 0; shift -= 4) out += kHexDigits[(bits >> shift) & 15];
}

void AppendKey(std::string& out, const KeyNode& node, const std::string& header, bool isRoot) {
  if (!node.values.empty() || (node.subkeys.empty() && !isRoot)) {
    out += '[' + header + "]\n";
    for (const auto& [name, value] : node.values) {
      AppendValue(out, name, value);
      out += '\n';
    }
    out += '\n';
  }
  for (const auto& [name, child] : node.subkeys) {
    std::string childHeader = header + '\\';
    AppendKeyName(childHeader, name);
    AppendKey(out, child, childHeader, false);
  }
}

// One line of the file, blanks already trimmed from both ends, read from
// left to right.
class LineReader {
 public:
  LineReader(std::string_view line, const std::string& fileName, std::size_t number)
      : line_(line), fileName_(fileName), number_(number) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw StoreError(fileName_ + ", line " + std::to_string(number_) + ": " + what);
  }

  KeyPath SectionPath() {
    Expect('[');
    if (!TakeWord(kRootName)) Fail("a section must name a key under [HKEY_CURRENT_USER]");
    KeyPath path;
    while (!Take(']')) {
      if (!Take('\\')) Fail("expected \\ or ] in the section name");
      std::string name;
      if (Peek() == '"') {
        name = Quoted();
      } else {
        while (!AtEnd() && Peek() != '\\' && Peek() != ']') name += line_[pos_++];
      }
      if (name.empty()) Fail("an empty key name in the section name");
      path.push_back(std::move(name));
      if (path.size() > kMaxKeyDepth) {
        Fail("keys nested deeper than " + std::to_string(kMaxKeyDepth) + " levels");
      }
    }
    if (!AtEnd()) Fail("unexpected text after the section name");
    return path;
  }

  std::pair<std::string, Value> ValueLine() {
    std::string name;
    if (!Take('@')) {
      if (Peek() != '"') Fail("expected a \"name\"=value line");
      name = Quoted();
    }
    SkipBlanks();
    Expect('=');
    SkipBlanks();
    Value value;
    if (Peek() == '"') {
      value = Quoted();
    } else if (TakeWord("dword:")) {
      value = Dword();
    } else {
      Fail("unsupported value; only \"strings\" and dword:hex numbers are kept");
    }
    if (!AtEnd()) Fail("unexpected text after the value");
    return {std::move(name), std::move(value)};
  }

 private:
  bool AtEnd() const { return pos_ >= line_.size(); }
  char Peek() const { return AtEnd() ? '\0' : line_[pos_]; }

  bool Take(char c) {
    if (AtEnd() || line_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  void Expect(char c) {
    if (!Take(c)) Fail(std::string("expected ") + c);
  }

  // Case does not matter, as for regedit.
  bool TakeWord(std::string_view word) {
    if (line_.size() - pos_ < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (LowerAscii(line_[pos_ + i]) != LowerAscii(word[i])) return false;
    }
    pos_ += word.size();
    return true;
  }

  void SkipBlanks() {
    while (!AtEnd() && IsBlank(line_[pos_])) ++pos_;
  }

  std::string Quoted() {
    Expect('"');
    std::string bytes;
    while (true) {
      if (AtEnd()) Fail("a string without its closing quote");
      const char c = line_[pos_++];
      if (c == '"') return bytes;
      if (c != '\\') {
        bytes += c;
        continue;
      }
      if (Take('\\') || Take('"')) {
        bytes += line_[pos_ - 1];
      } else if (Take('x') || Take('X')) {
        const int high = HexValue(Peek());
        const int low = high < 0 ? -1 : HexValue(pos_ + 1 < line_.size() ? line_[pos_ + 1] : '\0');
        if (low < 0) Fail("\\x must be followed by two hex digits");
        bytes += static_cast<char>(high * 16 + low);
        pos_ += 2;
      } else {
        Fail("unknown escape in a string (use \\\\, \\\" or \\xNN)");
      }
    }
  }

  std::int32_t Dword() {
    std::uint32_t bits = 0;
    int digits = 0;
    for (int digit; (digit = HexValue(Peek())) >= 0; ++pos_, ++digits) {
      if (digits == 8) Fail("a dword has at most 8 hex digits");
      bits = bits << 4 | static_cast<std::uint32_t>(digit);
    }
    if (digits == 0) Fail("dword: must be followed by hex digits");
    return static_cast<std::int32_t>(bits);
  }

  std::string_view line_;
  const std::string& fileName_;
  std::size_t number_;
  std::size_t pos_ = 0;
};

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

KeyNode ParseRegText(std::string_view text, const std::string& fileName) {
  KeyNode root;
  KeyNode* section = nullptr;
  bool signatureSeen = false;
  std::size_t number = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimBlanks(line);
    if (line.empty() || line.front() == ';') continue;

    LineReader reader(line, fileName, number);
    if (!signatureSeen) {
      if (line != kSignature) reader.Fail("a settings file must begin with the line REGEDIT4");
      signatureSeen = true;
    } else if (line.front() == '[') {
      section = &root.Create(reader.SectionPath());
    } else {
      if (!section) reader.Fail("a value before the first [key] line");
      auto [name, value] = reader.ValueLine();
      section->values[std::move(name)] = std::move(value);
    }
  }
  return root;
}

std::string FormatRegText(const KeyNode& root) {
  std::string out(kSignature);
  out += "\n\n";
  AppendKey(out, root, std::string(kRootName), true);
  return out;
}

}  // namespace registry
