// The pixel memory of bitmaps, on huge pages where Linux has them.
#include <cstdlib>
#include <new>

#include "raster/raster.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace raster {

#if defined(__linux__)

namespace {

// The size of a huge page on x86-64 and most ARM64 systems; elsewhere the
// advice is harmless.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void* AllocatePixelMemory(std::size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  // Aligned and rounded to whole huge pages, so that all of it can be
  // backed by them.
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* memory = std::aligned_alloc(kHugePage, rounded);
  if (!memory) throw std::bad_alloc();
  ::madvise(memory, rounded, MADV_HUGEPAGE);
  return memory;
}

void FreePixelMemory(void* memory, std::size_t bytes) {
  if (bytes < kHugePage) {
    ::operator delete(memory);
  } else {
    std::free(memory);
  }
}

#else

void* AllocatePixelMemory(std::size_t bytes) { return ::operator new(bytes); }
void FreePixelMemory(void* memory, std::size_t) { ::operator delete(memory); }

#endif

}  // namespace raster
