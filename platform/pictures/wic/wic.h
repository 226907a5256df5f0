// What the Windows picture backend's sources share: COM set-up, an owning
// pointer for COM objects, the imaging factory, and GDI's metafile
// playback. Internal to platform/pictures/wic.
#pragma once

#include "platform/shell/win32/winapi.h"
// after windows.h, which it builds on
#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "platform/pictures/picture.h"
#include "raster/raster.h"

namespace pictures {

// Plays a WMF or EMF picture's bytes onto a bitmap of its own size, on
// white, with GDI's PlayEnhMetaFile (a WMF through SetWinMetaFileBits).
// Throws PictureError.
raster::Bitmap PlayMetafile(std::span<const std::uint8_t> data, PictureFormat format);

namespace wic {

// COM on this thread for as long as the scope lives; a thread that has it
// already keeps it.
class ComScope {
 public:
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT hr_;
};

// One reference to a COM object.
template <typename T>
class Ptr {
 public:
  Ptr() = default;
  explicit Ptr(T* object) : p_(object) {
    if (p_) p_->AddRef();
  }
  Ptr(const Ptr&) = delete;
  Ptr& operator=(const Ptr&) = delete;
  Ptr(Ptr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ptr& operator=(Ptr&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ~Ptr() { Reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  // For the functions that hand out a new reference.
  T** Out() {
    Reset();
    return &p_;
  }

 private:
  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  T* p_ = nullptr;
};

// The imaging factory; throws PictureError where WIC is missing. Needs a
// ComScope.
Ptr<IWICImagingFactory> CreateFactory();

}  // namespace wic
}  // namespace pictures
