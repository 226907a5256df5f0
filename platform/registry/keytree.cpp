/*
 * Keeps registry keys as a tree of named nodes with value maps, and holds the writes to one key
 * until it is closed. Find walks a path and gives null at the first missing name, while Create
 * makes whatever is missing. StagedKey serves reads from its own copy of the key's values and
 * records writes on the side. CloseKey, or the destructor, then passes just those writes to the
 * commit callback, at most once.
 */
#include "platform/registry/keytree.h"

#include <utility>

namespace registry {

const KeyNode* KeyNode::Find(const KeyPath& path) const {
  const KeyNode* node = this;
  for (const std::string& name : path) {
    const auto it = node->subkeys.find(name);
    if (it == node->subkeys.end()) return nullptr;
    node = &it->second;
  }
  // An empty path yields this node itself.
  return node;
}

KeyNode& KeyNode::Create(const KeyPath& path) {
  KeyNode* node = this;
  // operator[] makes the missing subkeys empty and leaves existing ones untouched.
  for (const std::string& name : path) node = &node->subkeys[name];
  return *node;
}

bool KeyNode::operator==(const KeyNode& other) const {
  return values == other.values && subkeys == other.subkeys;
}

KeyPath NormalKeyPath(const KeyPath& path) {
  KeyPath normal;
  for (const std::string& name : path) {
    // Empty names are dropped before the depth check, so {"", "A", "", "B"} becomes {"A", "B"} at
    // depth 2.
    if (!name.empty()) normal.push_back(name);
  }
  if (normal.size() > kMaxKeyDepth) {
    throw RegistryError("key nested deeper than " + std::to_string(kMaxKeyDepth) + " levels");
  }
  return normal;
}

std::string KeyPathText(const KeyPath& path) {
  std::string text;
  for (const std::string& name : path) text += (text.empty() ? "" : "\\") + name;
  // {"Software", "X"} gives "Software\X", and the empty path names the root.
  return text.empty() ? std::string("HKEY_CURRENT_USER") : text;
}

StagedKey::StagedKey(KeyPath path, ValueMap values, bool isNew, Commit commit)
    : path_(std::move(path)), values_(std::move(values)), isNew_(isNew), commit_(std::move(commit)) {}

StagedKey::~StagedKey() {
  // A key dropped without CloseKey still stores what was written to it, as
  // a Windows key handle would; there is nobody left to tell of a failure.
  try {
    CloseKey();
  } catch (...) {
  }
}

std::string StagedKey::Describe(const std::string& name) const {
  return "value \"" + name + "\" in " + KeyPathText(path_);
}

const Value& StagedKey::Find(const std::string& name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) throw RegistryError("no " + Describe(name));
  return it->second;
}

bool StagedKey::ValueExists(const std::string& name) const { return values_.count(name) != 0; }

std::int32_t StagedKey::ReadInteger(const std::string& name) const {
  const auto* value = std::get_if<std::int32_t>(&Find(name));
  if (!value) throw RegistryError(Describe(name) + " is a string, not an integer");
  return *value;
}

std::string StagedKey::ReadString(const std::string& name) const {
  const auto* value = std::get_if<std::string>(&Find(name));
  if (!value) throw RegistryError(Describe(name) + " is an integer, not a string");
  return *value;
}

void StagedKey::Write(const std::string& name, Value value) {
  if (closed_) throw RegistryError("write to " + KeyPathText(path_) + " after it was closed");
  // values_ lets later reads see the write, while writes_ holds only what is committed; for a
  // repeated name, the last write wins.
  values_[name] = value;
  writes_[name] = std::move(value);
}

void StagedKey::WriteInteger(const std::string& name, std::int32_t value) { Write(name, value); }

void StagedKey::WriteString(const std::string& name, const std::string& value) { Write(name, value); }

void StagedKey::CloseKey() {
  if (closed_) return;
  // Set before committing, so a commit that throws is not retried by the destructor, and later
  // writes throw.
  closed_ = true;
  // An existing key with no writes commits nothing, but a new key commits even when empty.
  if (writes_.empty() && !isNew_) return;
  commit_(writes_);
}

}  // namespace registry
