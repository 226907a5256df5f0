/*
 * Serves keys from an in-memory KeyNode tree kept in a shared State. OpenKey copies the key's
 * values into a StagedKey whose commit lambda writes them back into that tree, and KeyExists and
 * FindValue read the tree directly.
 */
#include "platform/registry/null/nullregistry.h"

#include <utility>

namespace registry {

NullRegistry::NullRegistry() : state_(std::make_shared<State>()) {}

std::unique_ptr<RegistryKey> NullRegistry::OpenKey(const KeyPath& path, bool create) {
  KeyPath key = NormalKeyPath(path);
  // A path that is too deep throws from NormalKeyPath before failOpens is checked.
  if (state_->failOpens) throw StoreError("the memory registry was told to fail");
  const KeyNode* node = state_->root.Find(key);
  if (!node && !create) return nullptr;
  ValueMap values = node ? node->values : ValueMap();
  // Captures the shared State rather than this, so a key closed after its registry is gone still
  // commits into the same tree.
  auto commit = [state = state_, key](const ValueMap& writes) {
    if (state->failCommits) throw RegistryError("told to fail writing " + KeyPathText(key));
    ValueMap& stored = state->root.Create(key).values;
    for (const auto& [name, value] : writes) stored[name] = value;
    ++state->commits;
  };
  return std::make_unique<StagedKey>(key, std::move(values), node == nullptr, std::move(commit));
}

bool NullRegistry::KeyExists(const KeyPath& path) const {
  return state_->root.Find(NormalKeyPath(path)) != nullptr;
}

const Value* NullRegistry::FindValue(const KeyPath& path, const std::string& name) const {
  const KeyNode* node = state_->root.Find(NormalKeyPath(path));
  if (!node) return nullptr;
  const auto it = node->values.find(name);
  return it == node->values.end() ? nullptr : &it->second;
}

}  // namespace registry
