// Loading pictures on Windows through the Windows Imaging Component: BMP,
// ICO (its largest image), GIF (first frame), PNG and JPEG (upright by its
// EXIF orientation, and reduced by WIC's scaler to 1/2, 1/4 or 1/8 while
// that still covers the size it will be shown at). Metafiles are played by
// GDI (metafile.cpp). Every picture is decoded from its bytes in memory, and
// the same checks as everywhere run on them before a decoder sees them.
#include "platform/shell/win32/winapi.h"
// after windows.h, which they build on
#include <wincodec.h>
#include <wincodecsdk.h>

#include <cstdint>
#include <span>
#include <utility>

#include "platform/pictures/picture.h"
#include "platform/pictures/precheck.h"
#include "platform/pictures/rlebmp.h"
#include "raster/orient.h"
#include "platform/pictures/wic/wic.h"
#include "platform/shell/win32/wide.h"

namespace pictures {

namespace {

void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) {
    throw PictureError(std::string(what) + " (" + shell::win32::SystemMessage(static_cast<DWORD>(hr)) + ")");
  }
}

// The smallest of 1/8, 2/8, ... 8/8 of the picture's size, in eighths, that
// still covers the hint (both sides, or one when fitted inside it), as the
// JPEG decoder of the Linux build chooses it.
int Eighths(UINT width, UINT height, SizeHint hint) {
  if (hint.width <= 0 && hint.height <= 0) return 8;
  for (int k = 1; k < 8; ++k) {
    const auto w = static_cast<int>((width * k + 7) / 8), h = static_cast<int>((height * k + 7) / 8);
    const bool wide = w >= hint.width, high = h >= hint.height;
    if (hint.fitInside ? (hint.width > 0 && wide) || (hint.height > 0 && high) : wide && high) return k;
  }
  return 8;
}

struct Decoded {
  raster::Bitmap bitmap;
  PictureSize natural;
};

// Decodes one frame of a picture's bytes (the container sniffed by WIC when
// container is null). keepTransparency keeps pixels below half opacity as
// the mask.
Decoded DecodeWithWic(std::span<const std::uint8_t> bytes, const GUID* container, bool keepTransparency,
                      UINT frameIndex, bool jpeg, SizeHint hint) {
  const wic::ComScope com;
  const wic::Ptr<IWICImagingFactory> factory = wic::CreateFactory();
  // The stream only reads the bytes; its interface takes them unqualified.
  wic::Ptr<IWICStream> stream;
  Check(factory->CreateStream(stream.Out()), "cannot read the picture");
  Check(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
        "cannot read the picture");
  wic::Ptr<IWICBitmapDecoder> decoder;
  if (container) {
    Check(factory->CreateDecoder(*container, nullptr, decoder.Out()), "no decoder for this kind of picture");
    Check(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand), "not a readable picture");
  } else {
    Check(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                           decoder.Out()),
          "not a picture this system reads");
  }
  wic::Ptr<IWICBitmapFrameDecode> frame;
  Check(decoder->GetFrame(frameIndex, frame.Out()), "the picture has no readable image");
  UINT width = 0, height = 0;
  Check(frame->GetSize(&width, &height), "the picture has no size");
  CheckBudget(width, height);

  wic::Ptr<IWICBitmapSource> source(frame.get());
  // Read by our own parser, as on Linux: not every imaging component gives
  // a JPEG's metadata (Wine's does not).
  const int orientation = jpeg ? JpegExifOrientation(bytes) : 1;
  const bool swaps = orientation >= 5;
  Decoded out;
  out.natural = swaps ? PictureSize{static_cast<int>(height), static_cast<int>(width)}
                      : PictureSize{static_cast<int>(width), static_cast<int>(height)};
  if (jpeg) {
    const SizeHint fileHint = swaps ? SizeHint{hint.height, hint.width, hint.fitInside} : hint;
    if (const int k = Eighths(width, height, fileHint); k < 8) {
      wic::Ptr<IWICBitmapScaler> scaler;
      Check(factory->CreateBitmapScaler(scaler.Out()), "cannot scale the picture");
      width = (width * static_cast<UINT>(k) + 7) / 8;
      height = (height * static_cast<UINT>(k) + 7) / 8;
      Check(scaler->Initialize(source.get(), width, height, WICBitmapInterpolationModeFant),
            "cannot scale the picture");
      source = wic::Ptr<IWICBitmapSource>(scaler.get());
    }
  }
  wic::Ptr<IWICFormatConverter> converter;
  Check(factory->CreateFormatConverter(converter.Out()), "cannot convert the picture");
  Check(converter->Initialize(source.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                              WICBitmapPaletteTypeCustom),
        "cannot convert the picture");

  // BGRA in memory is the bitmap's 0xAARRGGBB pixel.
  raster::Bitmap& bmp = out.bitmap;
  bmp.SetSize(static_cast<int>(width), static_cast<int>(height));
  const UINT stride = width * 4;
  Check(converter->CopyPixels(nullptr, stride, stride * height, reinterpret_cast<BYTE*>(bmp.Row(0))),
        "the picture's data is damaged");
  bool holes = false;
  for (raster::Pixel p : bmp.Pixels()) {
    if (keepTransparency && (p >> 24) < 128) holes = true;
  }
  if (holes) bmp.EnableMask();
  for (int y = 0; y < bmp.Height(); ++y) {
    raster::Pixel* row = bmp.Row(y);
    for (int x = 0; x < bmp.Width(); ++x) {
      if (holes && (row[x] >> 24) < 128) bmp.SetOpaque(x, y, false);
      row[x] |= 0xff000000u;
    }
  }
  bmp = raster::Oriented(std::move(bmp), orientation);
  return out;
}

Decoded DecodeByFormat(std::span<const std::uint8_t> bytes, PictureFormat format, SizeHint hint) {
  switch (format) {
    // A Windows bitmap draws opaque unless asked otherwise, so its alpha
    // (if any) is not a mask; icons and GIFs draw transparently.
    case PictureFormat::Bmp:
      PrecheckBmp(bytes);
      if (auto rle = DecodeRunLengthBmp(bytes)) {
        Decoded out;
        out.natural = {rle->Width(), rle->Height()};
        out.bitmap = std::move(*rle);
        return out;
      }
      return DecodeWithWic(bytes, &GUID_ContainerFormatBmp, false, 0, false, {});
    case PictureFormat::Ico:
      return DecodeWithWic(bytes, &GUID_ContainerFormatIco, true, static_cast<UINT>(BestIconImage(bytes)),
                           false, {});
    case PictureFormat::Gif:
      PrecheckGif(bytes);
      return DecodeWithWic(bytes, &GUID_ContainerFormatGif, true, 0, false, {});
    case PictureFormat::Png:
      PrecheckPng(bytes);
      return DecodeWithWic(bytes, &GUID_ContainerFormatPng, true, 0, false, {});
    case PictureFormat::Jpeg:
      // Some imaging components decode the whole picture when they open it.
      PrecheckJpeg(bytes);
      return DecodeWithWic(bytes, &GUID_ContainerFormatJpeg, false, 0, true, hint);
    case PictureFormat::Wmf:
    case PictureFormat::Emf: {
      Decoded out;
      out.bitmap = PlayMetafile(bytes, format);
      out.natural = {out.bitmap.Width(), out.bitmap.Height()};
      return out;
    }
    case PictureFormat::Unknown: break;
  }
  throw PictureError("no decoder for this kind of picture");
}

}  // namespace

namespace wic {

Ptr<IWICImagingFactory> CreateFactory() {
  Ptr<IWICImagingFactory> factory;
  Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                         reinterpret_cast<void**>(factory.Out())),
        "the Windows Imaging Component is missing");
  return factory;
}

}  // namespace wic

// The imaging component needs COM on the decoding thread, and the window
// system starts fast enough that nothing would be won.
bool DecodesBeforeToolkit(PictureFormat /*format*/) { return false; }

raster::Bitmap DecodePicture(std::span<const std::uint8_t> bytes, PictureFormat format, SizeHint hint,
                             PictureSize* natural) {
  if (format != PictureFormat::Unknown && format != PictureFormat::Wmf && format != PictureFormat::Emf) {
    CheckLooksLike(bytes, format);
  }
  Decoded decoded = DecodeByFormat(bytes, format, hint);
  if (natural) *natural = decoded.natural;
  return std::move(decoded.bitmap);
}

raster::Bitmap LoadAnyImage(const std::string& path) {
  if (HasPictureExtension(path)) return LoadPicture(path);
  // Any other picture the imaging component recognises by its content.
  return DecodeWithWic(ReadPictureFile(path, kMaxPictureBytes), nullptr, true, 0, false, {}).bitmap;
}

}  // namespace pictures
