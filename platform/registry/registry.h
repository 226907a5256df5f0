// The current user's registry, as far as the saver needs it: keys by path,
// 32-bit integer and string values. Backends: regfile/ (a .reg text file
// under $XDG_CONFIG_HOME), win32/ (the registry itself), memory/ for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace registry {

// A key that cannot be read or written, a value of the wrong type, a store
// that cannot be parsed; what() says which (with the line for a bad file).
struct RegistryError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The store as a whole cannot be read (a file that does not parse, an I/O
// error): unlike a value of the wrong type, the caller may go on without it.
struct StoreError : RegistryError {
  using RegistryError::RegistryError;
};

// A key path under HKEY_CURRENT_USER, one name per element, so that a name
// is always one key whatever bytes it holds ("Software", "Vistaloom",
// title). Empty names are skipped: {"Software", "Vistaloom", ""} is the
// key Software\Vistaloom itself. Key and value names match byte for byte.
using KeyPath = std::vector<std::string>;

// An open key. Writes become visible to the store and reach the disk
// together when the key is closed; so does a key that OpenKey had to make.
// Until then the key reads its own writes over the values it was opened with.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;  // closes; a failure here is lost

  virtual bool ValueExists(const std::string& name) const = 0;
  // Throw RegistryError when the value is missing or of the other type.
  virtual std::int32_t ReadInteger(const std::string& name) const = 0;
  virtual std::string ReadString(const std::string& name) const = 0;  // bytes, any of 0..255

  virtual void WriteInteger(const std::string& name, std::int32_t value) = 0;
  virtual void WriteString(const std::string& name, const std::string& value) = 0;

  // Commits the writes; throws RegistryError when they cannot be stored, in
  // which case what was stored before stays as it was.
  virtual void CloseKey() = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // The key at path; nullptr when it does not exist and create is false.
  // With create, the key and its missing parents are made. Throws
  // StoreError when the store cannot be read, RegistryError for a path
  // deeper than Windows allows (512 names).
  virtual std::unique_ptr<RegistryKey> OpenKey(const KeyPath& path, bool create) = 0;
};

}  // namespace registry
