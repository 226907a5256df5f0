/*
 * Backs Registry with the Windows registry under HKEY_CURRENT_USER. OpenKey opens the key for
 * reading and copies its DWORD and string values into a StagedKey. When the key is missing and
 * create is set, it hands out an empty new one instead. The commit creates or opens the key and
 * sets each staged value. Names and strings are ANSI bytes in the program and UTF-16 for the API:
 * FromAnsi goes through UTF-8 to wide text, and ToAnsi converts back with code page 936.
 */
#include "platform/registry/win32/winregistry.h"

#include "platform/shell/win32/winapi.h"

#include <cstring>
#include <vector>

#include "platform/registry/keytree.h"
#include "platform/shell/codepage.h"
#include "platform/shell/win32/wide.h"

namespace registry {

namespace {

std::wstring FromAnsi(const std::string& ansi) { return shell::win32::Widen(shell::AnsiToUtf8(ansi)); }

// Makes two calls: the first, with no buffer, returns the byte count, and the second fills a
// string of that size. Empty input returns early.
std::string ToAnsi(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(936, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(936, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

// Joins the names with backslashes, e.g. Software and Vistaloom give Software\Vistaloom. The empty
// path gives an empty string, which names HKEY_CURRENT_USER itself.
std::wstring SubkeyName(const KeyPath& normal) {
  std::wstring name;
  for (const std::string& part : normal) {
    if (!name.empty()) name += L'\\';
    name += FromAnsi(part);
  }
  return name;
}

[[noreturn]] void Fail(const std::string& what, const KeyPath& path, LSTATUS status) {
  throw RegistryError(what + " " + KeyPathText(path) + ": " + shell::win32::SystemMessage(status));
}

// Closes the key when it goes out of scope, including when ReadValues or a write throws.
class KeyHandle {
 public:
  explicit KeyHandle(HKEY key) : key_(key) {}
  ~KeyHandle() {
    if (key_) RegCloseKey(key_);
  }
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_;
};

// Every REG_DWORD and REG_SZ (or REG_EXPAND_SZ) value of key.
ValueMap ReadValues(HKEY key, const KeyPath& path) {
  ValueMap values;
  DWORD count = 0, longestName = 0, longestData = 0;
  // The longest name is counted in characters without the terminator, hence the +1 below; the
  // longest data is counted in bytes.
  LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                    &longestName, &longestData, nullptr, nullptr);
  if (status != ERROR_SUCCESS) Fail("cannot read", path, status);
  std::vector<wchar_t> name(longestName + 1);
  std::vector<BYTE> data(longestData + sizeof(wchar_t));
  for (DWORD i = 0; i < count; ++i) {
    // Both lengths are in-out parameters, so they are reset to the buffer sizes before every call.
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataSize = static_cast<DWORD>(data.size());
    DWORD type = 0;
    status = RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &dataSize);
    // If values were removed since the count was taken, the loop ends early instead of failing.
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS) Fail("cannot read", path, status);
    const std::string valueName = ToAnsi(std::wstring_view(name.data(), nameLength));
    // A DWORD must be exactly four bytes; any other size is skipped like an unsupported type.
    if (type == REG_DWORD && dataSize == sizeof(DWORD)) {
      std::int32_t v = 0;
      std::memcpy(&v, data.data(), sizeof v);
      values[valueName] = v;
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
      // Stored string data may or may not include its terminating null, so trailing nulls are
      // trimmed. REG_EXPAND_SZ is read as it stands, without expanding.
      std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), dataSize / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      values[valueName] = ToAnsi(text);
    }
    // Other types (binary, multi-string) have no place in our values: such
    // a value reads as missing.
  }
  return values;
}

void WriteValues(const KeyPath& path, const ValueMap& writes) {
  HKEY raw = nullptr;
  // Creates the key and any missing parents, or opens the key when it exists; only KEY_SET_VALUE
  // is requested.
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, SubkeyName(path).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                   nullptr, &raw, nullptr);
  if (status != ERROR_SUCCESS) Fail("cannot create", path, status);
  const KeyHandle key(raw);
  for (const auto& [name, value] : writes) {
    const std::wstring wideName = FromAnsi(name);
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
      // The integer is stored as its bit pattern, so -1 becomes 0xFFFFFFFF.
      const DWORD dword = static_cast<DWORD>(*number);
      status = RegSetValueExW(key.get(), wideName.c_str(), 0, REG_DWORD,
                              reinterpret_cast<const BYTE*>(&dword), sizeof dword);
    } else {
      const std::wstring text = FromAnsi(std::get<std::string>(value));
      // The size is in bytes and includes the terminating null: "ab" gives (2 + 1) * 2 = 6.
      status =
          RegSetValueExW(key.get(), wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    if (status != ERROR_SUCCESS) Fail("cannot write \"" + name + "\" in", path, status);
  }
}

class UserRegistry final : public Registry {
 public:
  std::unique_ptr<RegistryKey> OpenKey(const KeyPath& path, bool create) override {
    const KeyPath normal = NormalKeyPath(path);
    HKEY raw = nullptr;
    const LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, SubkeyName(normal).c_str(), 0, KEY_READ, &raw);
    ValueMap values;
    bool isNew = false;
    if (status == ERROR_SUCCESS) {
      const KeyHandle key(raw);
      values = ReadValues(key.get(), normal);
    } else if (status == ERROR_FILE_NOT_FOUND) {
      // Only a missing key counts as absent; any other failing status throws below.
      if (!create) return nullptr;
      isNew = true;
    } else {
      Fail("cannot open", normal, status);
    }
    // The commit captures the normal path by value and needs no state from this registry.
    return std::make_unique<StagedKey>(normal, std::move(values), isNew,
                                       [normal](const ValueMap& writes) { WriteValues(normal, writes); });
  }
};

}  // namespace

std::unique_ptr<Registry> OpenUserRegistry() { return std::make_unique<UserRegistry>(); }

}  // namespace registry
