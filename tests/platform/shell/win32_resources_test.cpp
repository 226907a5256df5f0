// The resources windres put into the Windows programs: the version
// information with the project's version, the manifest, and the icon in
// its three sizes, read back the way the system reads them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Program {
  const wchar_t* path;
  const wchar_t* fileName;
};

const Program kPrograms[] = {
    {SLIDESAVER_PLAYER, L"slidesaver.scr"},
    {SLIDESAVER_PACK_TOOL, L"slidesaver-pack.exe"},
};

// A program's file loaded for its resources only.
class ResourceModule {
 public:
  explicit ResourceModule(const wchar_t* path)
      : module_(LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ResourceModule() {
    if (module_) FreeLibrary(module_);
  }
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;

  HMODULE Get() const { return module_; }
  // The bytes of resource id of type, empty when there is none.
  std::string Bytes(const wchar_t* type, int id) const {
    const HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
    if (!found) return {};
    const HGLOBAL loaded = LoadResource(module_, found);
    const auto* data = static_cast<const char*>(LockResource(loaded));
    return data ? std::string(data, SizeofResource(module_, found)) : std::string();
  }

 private:
  HMODULE module_;
};

std::wstring StringValue(std::vector<char>& info, const std::wstring& name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = L"\\StringFileInfo\\040904B0\\" + name;
  if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return L"(missing)";
  return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(Resources, VersionInformationCarriesTheProjectVersion) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(testing::Message() << p.fileName);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(p.path, &handle);
    ASSERT_GT(size, 0u) << "no version information";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(p.path, 0, size, info.data()));
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xfeef04bdu);
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(SLIDESAVER_VERSION_MINOR, SLIDESAVER_VERSION_MAJOR));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, SLIDESAVER_VERSION_PATCH));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(StringValue(info, L"FileVersion"), SLIDESAVER_VERSION);
    EXPECT_EQ(StringValue(info, L"OriginalFilename"), p.fileName);
    EXPECT_EQ(StringValue(info, L"ProductName"), L"slidesaver");
  }
}

TEST(Resources, ManifestAsksForCommonControls6AsInvokerAndDpiAwareness) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(testing::Message() << p.fileName);
    const ResourceModule module(p.path);
    ASSERT_NE(module.Get(), nullptr);
    const std::string manifest = module.Bytes(MAKEINTRESOURCEW(24), 1);  // RT_MANIFEST
    ASSERT_FALSE(manifest.empty()) << "no manifest";
    for (const char* want : {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             "level=\"asInvoker\"", "<dpiAware", ">true</dpiAware>"}) {
      EXPECT_NE(manifest.find(want), std::string::npos) << "missing " << want;
    }
  }
}

#pragma pack(push, 2)
struct GroupIconEntry {
  BYTE width, height, colors, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

// The icon's colour at (x, y) as 0xAARRGGBB, drawn by the system at size.
std::vector<std::uint32_t> IconPixels(HMODULE module, int size) {
  const auto icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
  if (!icon) return {};
  ICONINFO parts{};
  GetIconInfo(icon, &parts);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size * size));
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = size;
  format.bmiHeader.biHeight = -size;  // top row first
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  const HDC screen = GetDC(nullptr);
  const int rows =
      GetDIBits(screen, parts.hbmColor, 0, static_cast<UINT>(size), pixels.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (parts.hbmColor) DeleteObject(parts.hbmColor);
  if (parts.hbmMask) DeleteObject(parts.hbmMask);
  DestroyIcon(icon);
  if (rows != size) return {};
  return pixels;
}

TEST(Resources, TheIconComesInThreeSizesAndShowsTheDrawing) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(testing::Message() << p.fileName);
    const ResourceModule module(p.path);
    ASSERT_NE(module.Get(), nullptr);
    const std::string group = module.Bytes(MAKEINTRESOURCEW(14), 1);  // RT_GROUP_ICON
    ASSERT_GE(group.size(), 6u) << "no icon group 1";
    const WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
    ASSERT_EQ(count, 3);
    ASSERT_EQ(group.size(), 6 + count * sizeof(GroupIconEntry));
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
      const auto* entry =
          reinterpret_cast<const GroupIconEntry*>(group.data() + 6 + i * sizeof(GroupIconEntry));
      EXPECT_EQ(entry->width, entry->height);
      EXPECT_EQ(entry->bitCount, 32);
      // Each image is there, with the size the group says.
      EXPECT_EQ(module.Bytes(MAKEINTRESOURCEW(3), entry->id).size(), entry->bytes);
      sizes.push_back(entry->width);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48}));

    // At 32 pixels: the front slide's frame at its top-left, the sun, the
    // slide behind at the top right, and nothing in the bottom-right corner.
    const std::vector<std::uint32_t> icon = IconPixels(module.Get(), 32);
    ASSERT_EQ(icon.size(), 32u * 32u);
    const auto at = [&](int x, int y) { return icon[static_cast<std::size_t>(y * 32 + x)]; };
    EXPECT_EQ(at(1, 7), 0xff2f3a48u);
    EXPECT_EQ(at(17, 13), 0xffffc52eu);
    EXPECT_EQ(at(28, 4), 0xffe8e8e8u);
    EXPECT_EQ(at(31, 31) >> 24, 0u) << "transparent";
  }
}

}  // namespace
