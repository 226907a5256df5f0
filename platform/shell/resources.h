// What a Windows program file carries as resources (version information,
// manifest, icons), read back the way the system reads them. For the
// checks of what the build put into our Windows programs; Windows only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// The fixed part of the version information and the strings of its
// US English, Unicode block ("(missing)" for a string that is not there).
struct ProgramVersion {
  std::uint32_t signature = 0;
  std::uint32_t fileVersionHigh = 0, fileVersionLow = 0;  // major.minor, patch.build
  std::uint32_t productVersionHigh = 0;
  bool application = false;  // the file type says: an application
  std::string fileVersion, originalFilename, productName;
};
// nullopt when the file has no version information.
std::optional<ProgramVersion> ReadProgramVersion(const std::string& path);

// Resource types by their numbers.
inline constexpr int kIconResource = 3, kGroupIconResource = 14, kManifestResource = 24;

// The bytes of resource id of type; empty when the file or the resource is
// not there.
std::string ReadProgramResource(const std::string& path, int type, int id);

// Icon id drawn by the system at size x size, as 0xAARRGGBB, top row
// first; empty when there is none.
std::vector<std::uint32_t> DrawProgramIcon(const std::string& path, int id, int size);

}  // namespace shell
