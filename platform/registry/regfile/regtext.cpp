/*
 * Converts between a KeyNode tree and REGEDIT4-style text. FormatRegText writes the signature and
 * the encoding line, then AppendKey walks the tree depth first, sending names and strings through
 * AppendQuoted or AppendKeyName. There TextCharLength decides for each byte whether it goes out as
 * ASCII, as a GBK pair shown in UTF-8, or as \xNN. ParseRegText splits the text into trimmed lines
 * and hands each to a LineReader. An encoding comment seen before any section makes later readers
 * turn UTF-8 back into GBK, and each section line picks the node that the following value lines
 * fill.
 */
#include "platform/registry/regfile/regtext.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/shell/codepage.h"

namespace registry {

namespace {

constexpr std::string_view kSignature = "REGEDIT4";
// The line that tells a reader (and a person) how text is written. Files
// without it come from before, when every byte outside ASCII was escaped.
constexpr std::string_view kEncodingLine =
    "; encoding: UTF-8. Names and strings are the saver's GBK text shown as UTF-8;\n"
    "; \\xNN is a byte that is not text, \\\\ a backslash, \\\" a quote.\n";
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

// How many bytes at the start of bytes make one character a person can
// read: 1 for printable ASCII, 2 for a GBK character that goes to UTF-8 and
// back unchanged; 0 for a byte that is not text, written as \xNN.
std::size_t TextCharLength(std::string_view bytes) {
  // bytes must not be empty; callers pass the rest of a string from an index below its size.
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return IsPrintable(lead) ? 1 : 0;
  // A pair counts as text only if converting it to UTF-8 and back gives the same two bytes, so the
  // reader's Utf8ToAnsi restores it exactly. A lead byte of 0x80 or 0xff, or a high byte with
  // nothing after it, is escaped without trying.
  if (bytes.size() < 2 || lead == 0x80 || lead == 0xff) return 0;
  const std::string_view pair = bytes.substr(0, 2);
  const std::optional<std::string> back = shell::Utf8ToAnsi(shell::AnsiToUtf8(pair));
  return back && *back == pair ? 2 : 0;
}

void AppendQuoted(std::string& out, std::string_view bytes) {
  out += '"';
  for (std::size_t i = 0; i < bytes.size();) {
    const char c = bytes[i];
    const std::size_t n = TextCharLength(bytes.substr(i));
    // Backslash and quote are checked before n, so they are always escaped even though both are
    // printable.
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (n == 1) {
      out += c;
    } else if (n == 2) {
      out += shell::AnsiToUtf8(bytes.substr(i, 2));
    } else {
      // Each such byte becomes four characters, e.g. 0x01 gives \x01, and a lone 0xa1 at the end
      // gives \xa1.
      const auto byte = static_cast<unsigned char>(c);
      out += "\\x";
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 15];
    }
    // Escaped bytes, quotes and backslashes all advance by one byte; only a GBK pair advances by
    // two.
    i += n == 2 ? 2 : 1;
  }
  out += '"';
}

// A key name goes bare in a section header unless a byte of it could be
// read as syntax or is not text.
void AppendKeyName(std::string& out, std::string_view name) {
  // Builds into a separate string, so that when a later byte forces quoting, nothing of the bare
  // form has reached out. For example, the name A\B is written quoted as "A\\B".
  std::string text;
  for (std::size_t i = 0; i < name.size();) {
    const char c = name[i];
    const std::size_t n = TextCharLength(name.substr(i));
    if (n == 0 || c == '\\' || c == ']' || c == '"') {
      AppendQuoted(out, name);
      return;
    }
    text += n == 1 ? std::string(1, c) : shell::AnsiToUtf8(name.substr(i, 2));
    i += n;
  }
  out += text;
}

void AppendValue(std::string& out, const std::string& name, const Value& value) {
  // An empty name is the unnamed value, written @, which ValueLine reads back as the empty name.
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
  // The bit pattern is written as eight hex digits, high nibble first: 30 gives dword:0000001e and
  // -1 gives dword:ffffffff.
  const auto bits = static_cast<std::uint32_t>(std::get<std::int32_t>(value));
  out += "dword:";
  for (int shift = 28; shift >= 0; shift -= 4) out += kHexDigits[(bits >> shift) & 15];
}

void AppendKey(std::string& out, const KeyNode& node, const std::string& header, bool isRoot) {
  // A section is written for a key with values, or for a leaf other than the root, so an empty key
  // still has a line and survives a reread. An empty root writes nothing. Map order keeps sections
  // and values sorted by name.
  if (!node.values.empty() || (node.subkeys.empty() && !isRoot)) {
    out += '[' + header + "]\n";
    for (const auto& [name, value] : node.values) {
      AppendValue(out, name, value);
      out += '\n';
    }
    out += '\n';
  }
  for (const auto& [name, child] : node.subkeys) {
    // Each child header extends its parent's, so every section spells its full path from
    // HKEY_CURRENT_USER.
    std::string childHeader = header + '\\';
    AppendKeyName(childHeader, name);
    AppendKey(out, child, childHeader, false);
  }
}

// One line of the file, blanks already trimmed from both ends, read from
// left to right.
class LineReader {
 public:
  // fileName_ is held by reference, so the reader must not outlive the name it was given;
  // ParseRegText keeps both within one loop step.
  LineReader(std::string_view line, const std::string& fileName, std::size_t number, bool utf8)
      : line_(line), fileName_(fileName), number_(number), utf8_(utf8) {}

  // "; encoding: UTF-8", in any case, with anything after it.
  bool IsUtf8EncodingLine() {
    // Matches ";", blanks, "encoding:", blanks, "utf-8", ignoring case. Whatever follows is not
    // looked at, so the full line FormatRegText writes qualifies.
    if (!Take(';')) return false;
    SkipBlanks();
    if (!TakeWord("encoding:")) return false;
    SkipBlanks();
    return TakeWord("utf-8");
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw StoreError(fileName_ + ", line " + std::to_string(number_) + ": " + what);
  }

  KeyPath SectionPath() {
    Expect('[');
    // TakeWord ignores case, so a lowercase root name also reads; [HKEY_CURRENT_USER] alone gives
    // the empty path, the root itself.
    if (!TakeWord(kRootName)) Fail("a section must name a key under [HKEY_CURRENT_USER]");
    KeyPath path;
    while (!Take(']')) {
      if (!Take('\\')) Fail("expected \\ or ] in the section name");
      std::string name;
      if (Peek() == '"') {
        name = Quoted();
      } else {
        std::string text;
        while (!AtEnd() && Peek() != '\\' && Peek() != ']') text += line_[pos_++];
        name = FromText(text);
      }
      if (name.empty()) Fail("an empty key name in the section name");
      path.push_back(std::move(name));
      // Checked per name, so an over-deep header fails before any node is created for it.
      if (path.size() > kMaxKeyDepth) {
        Fail("keys nested deeper than " + std::to_string(kMaxKeyDepth) + " levels");
      }
    }
    if (!AtEnd()) Fail("unexpected text after the section name");
    return path;
  }

  std::pair<std::string, Value> ValueLine() {
    std::string name;
    // "@" and an empty quoted name "" both give the empty name, the key's unnamed value.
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
      // Any other type, such as hex:, makes the whole file fail to parse.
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
    // On a mismatch nothing is consumed, so a caller can try another word at the same position.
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

  // Text as it stands in the file to the bytes it stands for: in a UTF-8
  // file, characters back to GBK; before, bytes as they are.
  std::string FromText(const std::string& text) const {
    if (!utf8_) return text;
    const std::optional<std::string> bytes = shell::Utf8ToAnsi(text);
    if (!bytes) Fail("text that is not UTF-8, or that GBK cannot hold (write such bytes as \\xNN)");
    return *bytes;
  }

  std::string Quoted() {
    Expect('"');
    std::string bytes;
    while (true) {
      if (AtEnd()) Fail("a string without its closing quote");
      const char c = line_[pos_++];
      if (c == '"') return bytes;
      // A UTF-8 character spans several bytes of 0x80 or more, so the whole run is collected and
      // converted at once. In a file without the encoding line, FromText keeps the run as it is.
      if (static_cast<unsigned char>(c) >= 0x80) {
        // A run of text outside ASCII, converted as a whole.
        std::string text(1, c);
        while (!AtEnd() && static_cast<unsigned char>(line_[pos_]) >= 0x80) text += line_[pos_++];
        bytes += FromText(text);
        continue;
      }
      if (c != '\\') {
        bytes += c;
        continue;
      }
      // Take has already moved past the escaped character, so line_[pos_ - 1] is the backslash or
      // quote itself.
      if (Take('\\') || Take('"')) {
        bytes += line_[pos_ - 1];
      } else if (Take('x') || Take('X')) {
        // Both digits are checked before pos_ moves: \x4 at the end or \x4g fails, while \x4A
        // gives the byte 0x4a.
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
      // A ninth digit fails before shifting, so bits never overflow; ffffffff gives 0xffffffff,
      // which the cast turns into -1.
      if (digits == 8) Fail("a dword has at most 8 hex digits");
      bits = bits << 4 | static_cast<std::uint32_t>(digit);
    }
    if (digits == 0) Fail("dword: must be followed by hex digits");
    return static_cast<std::int32_t>(bits);
  }

  std::string_view line_;
  const std::string& fileName_;
  std::size_t number_;
  bool utf8_;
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
  bool utf8 = false;
  std::size_t number = 0;
  // Lines end at LF, and a last line without one is still read; pos may then pass the end, which
  // ends the loop.
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Blank and comment lines are counted too, so line numbers in messages match the file.
    ++number;
    // The CR is removed before trimming, so blanks before a CR LF ending are trimmed as well.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimBlanks(line);
    if (line.empty()) continue;
    LineReader reader(line, fileName, number, utf8);
    // Comment lines are skipped anywhere, even before the signature.
    if (line.front() == ';') {
      // Said before the first section, it holds for the whole file.
      if (!section && reader.IsUtf8EncodingLine()) utf8 = true;
      continue;
    }

    if (!signatureSeen) {
      // The signature must be the first line that is neither blank nor a comment, compared exactly
      // after trimming. An empty text never reaches this check and gives an empty root.
      if (line != kSignature) reader.Fail("a settings file must begin with the line REGEDIT4");
      signatureSeen = true;
    } else if (line.front() == '[') {
      // Create returns an existing node, so a repeated section adds to it, and its later values
      // overwrite earlier ones of the same name.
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
  out += '\n';
  // The encoding line is always written, because otherwise the UTF-8 text that AppendQuoted
  // produces would be read back as raw bytes instead of being turned back into GBK.
  out += kEncodingLine;
  out += '\n';
  AppendKey(out, root, std::string(kRootName), true);
  return out;
}

}  // namespace registry
