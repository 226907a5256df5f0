// The current user's registry on Linux: one text file in REGEDIT4 form (see
// regtext.h), $XDG_CONFIG_HOME/slidesaver/user.reg.
//
// OpenKey reads the file afresh; a missing file or directory is an empty
// store, a file that does not parse or cannot be read is a StoreError that
// names it (and the line). Closing a key that was written to (or made) takes
// a lock beside the file, reads the file again, applies only this key's
// writes, and replaces the whole file atomically; a file that no longer
// parses is never overwritten. Any failure leaves the old file as it was.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/registry/registry.h"

namespace registry {

class RegFileRegistry final : public Registry {
 public:
  explicit RegFileRegistry(std::string filePath) : path_(std::move(filePath)) {}

  std::unique_ptr<RegistryKey> OpenKey(const KeyPath& path, bool create) override;

  const std::string& FilePath() const { return path_; }

 private:
  std::string path_;
};

// $XDG_CONFIG_HOME/slidesaver/user.reg, else ~/.config/slidesaver/user.reg.
// Only absolute paths in the environment count.
std::string UserRegistryPath();

// The store at UserRegistryPath().
std::unique_ptr<Registry> OpenUserRegistry();

}  // namespace registry
