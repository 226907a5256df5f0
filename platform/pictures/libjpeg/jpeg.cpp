// JPEG through libjpeg. libjpeg reports errors by calling back into us; we
// leave it with longjmp, so every libjpeg call runs inside a "stage": a
// small frame that only calls setjmp and then the stage's work, kept out of
// line so that none of the work's variables live in the frame the jump
// returns to. No frame in between holds a C++ object with a destructor.
// The bitmap is allocated between stages.
#include "platform/pictures/libjpeg/jpeg.h"
#include "platform/pictures/precheck.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

namespace pictures {

namespace {

// A progressive JPEG may carry any number of scans, each a full pass over the
// picture; a few hundred is already far more than any encoder writes.
constexpr int kMaxScans = 500;
// libjpeg's own working memory (coefficient buffers of progressive pictures).
constexpr long kMaxLibjpegMemory = 512L * 1024 * 1024;

// Pixels land in memory as the bytes of 0xFFRRGGBB.
constexpr J_COLOR_SPACE kPixelSpace =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

struct ErrorTrap {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, trap->message);
  std::longjmp(trap->jump, 1);
}

// A picture counts as decoded when every row came from its data. A missing
// end marker or a stray byte between segments (both common in camera files)
// loses nothing, so those two warnings pass; running out of data inside the
// pixels, or any other damage libjpeg would paper over with grey, fails the
// picture. Trace messages (level >= 0) are ignored.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  const int code = cinfo->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_EXTRANEOUS_DATA) return;
  if (code == JWRN_HIT_MARKER && cinfo->is_decompressor) {
    auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    // A progressive picture reads all of its scans before the first row.
    if (d->progressive_mode && d->output_scanline == 0) {
      std::snprintf(trap->message, sizeof trap->message, "the data ends in scan %d, before its last row",
                    d->input_scan_number);
    } else {
      // The picture's own rows that its data holds whole: the bands of
      // blocks read before this one. Counted on the input side, so that a
      // thumbnail's scaled decode and a full one name the same row.
      const unsigned long long row =
          static_cast<unsigned long long>(d->input_iMCU_row) * d->max_v_samp_factor * DCTSIZE;
      std::snprintf(trap->message, sizeof trap->message, "the data ends at row %llu of %u",
                    std::min<unsigned long long>(row, d->image_height),
                    static_cast<unsigned>(d->image_height));
    }
    std::longjmp(trap->jump, 1);
  }
  OnError(cinfo);
}

void OnProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
    std::snprintf(trap->message, sizeof trap->message, "more than %d scans", kMaxScans);
    std::longjmp(trap->jump, 1);
  }
}

void InstallTrap(ErrorTrap& trap, jpeg_common_struct* cinfo) {
  cinfo->err = jpeg_std_error(&trap.pub);
  trap.pub.error_exit = OnError;
  trap.pub.emit_message = OnMessage;
  trap.message[0] = '\0';
}

// The EXIF orientation, 1 to 8, from the APP1 segments libjpeg kept for us;
// 1 (as stored) when there is none or it cannot be read.
int ExifOrientation(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
    if (m->marker != JPEG_APP0 + 1) continue;
    const int orientation = ExifOrientationOf(m->data, m->data_length);
    if (orientation != 0) return orientation;
  }
  return 1;
}

// Orientations 5 to 8 turn the picture a quarter: its width is its height.
bool SwapsSides(int orientation) { return orientation >= 5; }

// How a stored pixel reaches its upright place: mirrored, then for a
// quarter turn the coordinates swapped.
struct Turn {
  bool swap, mirrorX, mirrorY;
};
constexpr Turn kTurns[9] = {{},
                            {false, false, false},
                            {false, true, false},
                            {false, true, true},
                            {false, false, true},
                            {true, false, false},
                            {true, false, true},
                            {true, true, true},
                            {true, true, false}};

struct Decoder {
  jpeg_decompress_struct cinfo;
  ErrorTrap trap;
  jpeg_progress_mgr progress;
  std::span<const std::uint8_t> bytes;
  bool created = false;
  bool cmyk = false;
  int orientation = 1;
};

// Stage 1: header and output size. Returns false with trap.message set.
[[gnu::noinline]] bool ReadHeader(Decoder* d, SizeHint hint) {
  jpeg_create_decompress(&d->cinfo);
  d->created = true;
  d->cinfo.mem->max_memory_to_use = kMaxLibjpegMemory;
  d->progress.progress_monitor = OnProgress;
  d->cinfo.progress = &d->progress;
  jpeg_mem_src(&d->cinfo, d->bytes.data(), static_cast<unsigned long>(d->bytes.size()));
  jpeg_save_markers(&d->cinfo, JPEG_APP0 + 1, 0xffff);
  jpeg_read_header(&d->cinfo, TRUE);
  d->orientation = ExifOrientation(d->cinfo);
  // The hint is for the upright picture.
  if (SwapsSides(d->orientation)) std::swap(hint.width, hint.height);

  const std::int64_t w = d->cinfo.image_width;
  const std::int64_t h = d->cinfo.image_height;
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || w * h > kPixelBudget) {
    std::snprintf(d->trap.message, sizeof d->trap.message,
                  "%lldx%lld pixels is larger than the picture budget", static_cast<long long>(w),
                  static_cast<long long>(h));
    return false;
  }
  d->cmyk = d->cinfo.jpeg_color_space == JCS_CMYK || d->cinfo.jpeg_color_space == JCS_YCCK;
  d->cinfo.out_color_space = d->cmyk ? JCS_CMYK : kPixelSpace;
  // libjpeg scales by eighths as it decodes: a 6000 x 4000 photograph
  // fitted to a 3840 x 2160 screen needs only 5/8 of its pixels, not all.
  unsigned eighths = 8;
  for (unsigned k = 1; k < 8 && (hint.width > 0 || hint.height > 0); ++k) {
    const std::int64_t sw = (w * k + 7) / 8;
    const std::int64_t sh = (h * k + 7) / 8;
    const bool wide = sw >= hint.width, high = sh >= hint.height;
    if (hint.fitInside ? (hint.width > 0 && wide) || (hint.height > 0 && high) : wide && high) {
      eighths = k;
      break;
    }
  }
  d->cinfo.scale_num = eighths;
  d->cinfo.scale_denom = 8;
  jpeg_calc_output_dimensions(&d->cinfo);
  return true;
}

bool ReadHeaderStage(Decoder* d, SizeHint hint) {
  if (setjmp(d->trap.jump)) return false;
  return ReadHeader(d, hint);
}

// Stage 2: the pixels, straight into the bitmap's rows when the picture is
// stored upright, else row by row through a scratch line into their upright
// places, so that a turned picture is never held twice.
[[gnu::noinline]] void Decode(Decoder* d, raster::Bitmap* bmp) {
  jpeg_start_decompress(&d->cinfo);
  const Turn turn = kTurns[d->orientation];
  const bool direct = d->orientation == 1 && !d->cmyk;
  const int width = static_cast<int>(d->cinfo.output_width);
  const int height = static_cast<int>(d->cinfo.output_height);
  JSAMPARRAY scratch = nullptr;
  if (!direct) {
    scratch = (*d->cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d->cinfo), JPOOL_IMAGE,
                                            d->cinfo.output_width * 4, 1);
  }
  // Adobe writes CMYK inverted; everyone else does not.
  const bool inverted = d->cinfo.saw_Adobe_marker;
  while (d->cinfo.output_scanline < d->cinfo.output_height) {
    const int y = static_cast<int>(d->cinfo.output_scanline);
    if (direct) {
      JSAMPROW target = reinterpret_cast<JSAMPROW>(bmp->Row(y));
      jpeg_read_scanlines(&d->cinfo, &target, 1);
      continue;
    }
    jpeg_read_scanlines(&d->cinfo, scratch, 1);
    const JSAMPLE* s = scratch[0];
    const int b = turn.mirrorY ? height - 1 - y : y;
    for (int x = 0; x < width; ++x, s += 4) {
      raster::Pixel p = 0;
      if (d->cmyk) {
        unsigned c = s[0], m = s[1], yellow = s[2], k = s[3];
        if (!inverted) c = 255 - c, m = 255 - m, yellow = 255 - yellow, k = 255 - k;
        p = 0xff000000u | ((c * k / 255) << 16) | ((m * k / 255) << 8) | (yellow * k / 255);
      } else {
        std::memcpy(&p, s, sizeof p);
      }
      const int a = turn.mirrorX ? width - 1 - x : x;
      if (turn.swap) {
        bmp->Set(b, a, p);
      } else {
        bmp->Set(a, b, p);
      }
    }
  }
  jpeg_finish_decompress(&d->cinfo);
}

bool DecodeStage(Decoder* d, raster::Bitmap* bmp) {
  if (setjmp(d->trap.jump)) return false;
  Decode(d, bmp);
  return true;
}

struct Encoder {
  jpeg_compress_struct cinfo;
  ErrorTrap trap;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  bool created = false;
};

[[gnu::noinline]] void Encode(Encoder* e, const raster::Bitmap* bmp, int quality) {
  jpeg_create_compress(&e->cinfo);
  e->created = true;
  jpeg_mem_dest(&e->cinfo, &e->out, &e->outSize);
  e->cinfo.image_width = static_cast<JDIMENSION>(bmp->Width());
  e->cinfo.image_height = static_cast<JDIMENSION>(bmp->Height());
  e->cinfo.input_components = 4;
  e->cinfo.in_color_space = kPixelSpace;
  jpeg_set_defaults(&e->cinfo);
  jpeg_set_quality(&e->cinfo, quality, TRUE);
  jpeg_start_compress(&e->cinfo, TRUE);
  while (e->cinfo.next_scanline < e->cinfo.image_height) {
    // libjpeg's row type is not const, but it only reads input rows.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(
        const_cast<raster::Pixel*>(bmp->Row(static_cast<int>(e->cinfo.next_scanline))));
    jpeg_write_scanlines(&e->cinfo, &row, 1);
  }
  jpeg_finish_compress(&e->cinfo);
}

bool EncodeStage(Encoder* e, const raster::Bitmap* bmp, int quality) {
  if (setjmp(e->trap.jump)) return false;
  Encode(e, bmp, quality);
  return true;
}

}  // namespace

raster::Bitmap DecodeJpeg(std::span<const std::uint8_t> bytes, SizeHint hint, PictureSize* natural) {
  auto d = std::make_unique<Decoder>();
  std::memset(&d->cinfo, 0, sizeof d->cinfo);
  std::memset(&d->progress, 0, sizeof d->progress);
  InstallTrap(d->trap, reinterpret_cast<jpeg_common_struct*>(&d->cinfo));
  d->bytes = bytes;
  struct Cleanup {
    Decoder* d;
    ~Cleanup() {
      if (d->created) jpeg_destroy_decompress(&d->cinfo);
    }
  } cleanup{d.get()};

  if (!ReadHeaderStage(d.get(), hint))
    throw PictureError(std::string("not a readable JPEG picture (") + d->trap.message + ")");
  if (natural) {
    *natural = {static_cast<int>(d->cinfo.image_width), static_cast<int>(d->cinfo.image_height)};
    if (SwapsSides(d->orientation)) std::swap(natural->width, natural->height);
  }
  const int w = static_cast<int>(d->cinfo.output_width);
  const int h = static_cast<int>(d->cinfo.output_height);
  raster::Bitmap bmp(SwapsSides(d->orientation) ? h : w, SwapsSides(d->orientation) ? w : h);
  if (!DecodeStage(d.get(), &bmp)) {
    throw PictureError(std::string("damaged JPEG picture (") + d->trap.message + ")");
  }
  return bmp;
}

std::vector<unsigned char> EncodeJpeg(const raster::Bitmap& bmp, int quality) {
  if (bmp.Empty()) throw PictureError("cannot encode an empty bitmap as JPEG");
  auto e = std::make_unique<Encoder>();
  std::memset(&e->cinfo, 0, sizeof e->cinfo);
  InstallTrap(e->trap, reinterpret_cast<jpeg_common_struct*>(&e->cinfo));
  struct Cleanup {
    Encoder* e;
    ~Cleanup() {
      if (e->created) jpeg_destroy_compress(&e->cinfo);
      std::free(e->out);
    }
  } cleanup{e.get()};
  if (!EncodeStage(e.get(), &bmp, quality))
    throw PictureError(std::string("JPEG encoding failed: ") + e->trap.message);
  return std::vector<unsigned char>(e->out, e->out + e->outSize);
}

}  // namespace pictures
