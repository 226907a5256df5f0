// The current user's registry on Windows: HKEY_CURRENT_USER itself. Key
// names and string values are package text (code page 936) on our side and
// UTF-16 in the registry, so a Chinese title reads right in the registry
// editor whatever the system's own code page is. Integers are REG_DWORD,
// strings REG_SZ; a value of another type reads as the wrong type.
//
// An open key reads the values it had when opened, with its own writes over
// them; the writes reach the registry when the key is closed, each value on
// its own (the registry has no transaction across values).
#pragma once

#include <memory>

#include "platform/registry/registry.h"

namespace registry {

std::unique_ptr<Registry> OpenUserRegistry();

}  // namespace registry
