// The key tree both stores keep: NullRegistry holds one, the .reg file
// store parses its file into one and writes it back out. Also the open-key
// object both hand out, so that reading, typing and committing values works
// the same way whatever lies behind the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>

#include "platform/registry/registry.h"

namespace registry {

// A stored value: a 32-bit integer (REG_DWORD) or a byte string (REG_SZ).
using Value = std::variant<std::int32_t, std::string>;
using ValueMap = std::map<std::string, Value>;

// Windows refuses deeper keys; the bound also keeps a hostile file from
// nesting keys until a recursive walk runs out of stack.
inline constexpr std::size_t kMaxKeyDepth = 512;

// One key: its values and its subkeys, both by name. Names match byte for
// byte (Windows would ignore the case of ASCII letters; titles are ANSI
// bytes, so folding them here could merge two different Chinese titles).
struct KeyNode {
  ValueMap values;
  std::map<std::string, KeyNode> subkeys;

  // Paths here are normal (see NormalKeyPath).
  const KeyNode* Find(const KeyPath& path) const;
  KeyNode& Create(const KeyPath& path);

  bool operator==(const KeyNode& other) const;
};

// The path without its empty names. Throws RegistryError when it is deeper
// than kMaxKeyDepth.
KeyPath NormalKeyPath(const KeyPath& path);
// "Software\Vistaloom\Title", for messages.
std::string KeyPathText(const KeyPath& path);

// An open key of either store. Reads see the values the key had when it was
// opened, with its own writes over them; nothing reaches the store before
// the key is closed, not even a key that OpenKey had to create.
class StagedKey final : public RegistryKey {
 public:
  // Stores the writes under the key, making it and its parents as needed.
  // Throws RegistryError when it cannot; then nothing was stored.
  using Commit = std::function<void(const ValueMap& writes)>;

  // isNew: the key did not exist, so closing it stores it even without writes.
  StagedKey(KeyPath path, ValueMap values, bool isNew, Commit commit);
  ~StagedKey() override;

  bool ValueExists(const std::string& name) const override;
  std::int32_t ReadInteger(const std::string& name) const override;
  std::string ReadString(const std::string& name) const override;
  void WriteInteger(const std::string& name, std::int32_t value) override;
  void WriteString(const std::string& name, const std::string& value) override;
  // Commits once; the key counts as closed even when the commit throws.
  void CloseKey() override;

 private:
  std::string Describe(const std::string& name) const;  // for messages
  const Value& Find(const std::string& name) const;
  void Write(const std::string& name, Value value);

  KeyPath path_;
  ValueMap values_;
  ValueMap writes_;
  bool isNew_;
  bool closed_ = false;
  Commit commit_;
};

}  // namespace registry
