// A registry held in memory, for the tests of the layers that read and write
// settings. It behaves as the file store does (see keytree.h for the shared
// rules) and lets a test look at what was stored, seed a store, and make it
// fail the way a broken file or a full disk would.
#pragma once

#include <memory>
#include <string>

#include "platform/registry/keytree.h"
#include "platform/registry/registry.h"

namespace registry {

class NullRegistry final : public Registry {
 public:
  NullRegistry();

  std::unique_ptr<RegistryKey> OpenKey(const KeyPath& path, bool create) override;

  // What is stored now (writes of keys still open are not).
  bool KeyExists(const KeyPath& path) const;
  // The stored value, or nullptr when there is none.
  const Value* FindValue(const KeyPath& path, const std::string& name) const;
  // The whole tree, to seed the store or compare it with an expected one.
  KeyNode& Tree() { return state_->root; }
  const KeyNode& Tree() const { return state_->root; }

  // How many closed keys stored something (values or a new key).
  int Commits() const { return state_->commits; }

  // From now on OpenKey throws StoreError, as for a file that does not parse.
  void FailOpens(bool fail) { state_->failOpens = fail; }
  // From now on closing a key with writes throws RegistryError and stores
  // nothing, as on a full disk.
  void FailCommits(bool fail) { state_->failCommits = fail; }

 private:
  // Shared with the open keys, so that a key may outlive its registry.
  struct State {
    KeyNode root;
    int commits = 0;
    bool failOpens = false;
    bool failCommits = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace registry
