// Checking a whole package, for the authoring tool: everything the player
// would stumble over, and everything the writer would never have produced.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace slidesaver {

// One entry per problem, its technical detail (if any) on a second line
// indented by two spaces; empty when the package is sound. Besides what fails
// the reader (magic, sizes, counts, texts), it finds members the player would
// skip (a range outside the package, an Ext that cannot name a file, a
// picture that does not decode), a preview that is not a BMP, a background
// that does not decode, header values without meaning, texts that are not
// GBK, and sizes that disagree with the blocks.
// progress, when given, hears after each picture how many of how many.
std::vector<std::string> VerifyPackage(
    const std::string& path, const std::function<void(std::size_t done, std::size_t total)>& progress = {});

}  // namespace slidesaver
