// The resources windres put into the Windows programs: the version
// information with the project's version, the manifest, and the icon in
// its three sizes, read back the way the system reads them.
#include "platform/shell/resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Program {
  const char* path;
  const char* fileName;
};

const Program kPrograms[] = {
    {SLIDESAVER_PLAYER, "slidesaver.scr"},
    {SLIDESAVER_PACK_TOOL, "slidesaver-pack.exe"},
};

// Little-endian fields of a resource's bytes.
unsigned Word(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}
std::uint32_t DoubleWord(const std::string& bytes, std::size_t at) {
  return Word(bytes, at) | static_cast<std::uint32_t>(Word(bytes, at + 2)) << 16;
}

TEST(Resources, VersionInformationCarriesTheProjectVersion) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(testing::Message() << p.fileName);
    const std::optional<shell::ProgramVersion> v = shell::ReadProgramVersion(p.path);
    ASSERT_TRUE(v) << "no version information";
    EXPECT_EQ(v->signature, 0xfeef04bdu);
    EXPECT_EQ(v->fileVersionHigh, std::uint32_t{SLIDESAVER_VERSION_MAJOR} << 16 | SLIDESAVER_VERSION_MINOR);
    EXPECT_EQ(v->fileVersionLow, std::uint32_t{SLIDESAVER_VERSION_PATCH} << 16);
    EXPECT_EQ(v->productVersionHigh, v->fileVersionHigh);
    EXPECT_TRUE(v->application);
    EXPECT_EQ(v->fileVersion, SLIDESAVER_VERSION);
    EXPECT_EQ(v->originalFilename, p.fileName);
    EXPECT_EQ(v->productName, "slidesaver");
  }
}

TEST(Resources, ManifestAsksForCommonControls6AsInvokerAndPerMonitorDpiAwareness) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(testing::Message() << p.fileName);
    const std::string manifest = shell::ReadProgramResource(p.path, shell::kManifestResource, 1);
    ASSERT_FALSE(manifest.empty()) << "no manifest";
    for (const char* want :
         {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "level=\"asInvoker\"",
          ">true/pm</dpiAware>", ">PerMonitorV2, PerMonitor</dpiAwareness>"}) {
      EXPECT_NE(manifest.find(want), std::string::npos) << "missing " << want;
    }
  }
}

TEST(Resources, TheIconComesInThreeSizesAndShowsTheDrawing) {
  // A group: reserved, type, count (words), then 14 bytes an image: width,
  // height, colours, reserved (bytes), planes, bit count (words), its
  // size (double word), its icon resource's id (word).
  constexpr std::size_t kEntry = 14;
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(testing::Message() << p.fileName);
    const std::string group = shell::ReadProgramResource(p.path, shell::kGroupIconResource, 1);
    ASSERT_GE(group.size(), 6u) << "no icon group 1";
    const unsigned count = Word(group, 4);
    ASSERT_EQ(count, 3u);
    ASSERT_EQ(group.size(), 6 + count * kEntry);
    std::vector<int> sizes;
    for (unsigned i = 0; i < count; ++i) {
      const std::size_t entry = 6 + i * kEntry;
      const int width = static_cast<unsigned char>(group[entry]);
      EXPECT_EQ(width, static_cast<unsigned char>(group[entry + 1]));
      EXPECT_EQ(Word(group, entry + 6), 32u);
      // Each image is there, with the size the group says.
      EXPECT_EQ(
          shell::ReadProgramResource(p.path, shell::kIconResource, static_cast<int>(Word(group, entry + 12)))
              .size(),
          DoubleWord(group, entry + 8));
      sizes.push_back(width);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));

    // At 32 pixels: the front slide's frame at its top-left, the sun, the
    // slide behind at the top right, and nothing in the bottom-right corner.
    const std::vector<std::uint32_t> icon = shell::DrawProgramIcon(p.path, 1, 32);
    ASSERT_EQ(icon.size(), 32u * 32u);
    const auto at = [&](int x, int y) { return icon[static_cast<std::size_t>(y * 32 + x)]; };
    EXPECT_EQ(at(1, 7), 0xff2f3a48u);
    EXPECT_EQ(at(17, 13), 0xffffc52eu);
    EXPECT_EQ(at(28, 4), 0xffe8e8e8u);
    EXPECT_EQ(at(31, 31) >> 24, 0u) << "transparent";
  }
}

}  // namespace
