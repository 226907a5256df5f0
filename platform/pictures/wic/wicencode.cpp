// JPEG and PNG files made by the Windows Imaging Component's encoders.
#include "platform/pictures/wic/wic.h"

#include "platform/pictures/imagefile.h"

#include <objidl.h>

namespace pictures {

namespace {

// The bitmap's pixels in container's format; quality (1 to 100) for JPEG,
// 0 for none.
std::vector<unsigned char> Encode(const raster::Bitmap& bmp, const GUID& container, const char* name,
                                  int quality) {
  // Any failed step throws, and the Ptr destructors then release the COM objects already made.
  const auto Check = [name](HRESULT hr) {
    if (FAILED(hr)) throw PictureError(std::string("cannot encode the picture as ") + name);
  };
  // An empty bitmap is refused before COM starts, since Row(0) would have no pixels to hand over.
  if (bmp.Empty()) throw PictureError(std::string("cannot encode an empty bitmap as ") + name);
  // Declared before every Ptr, so it is destroyed last and the objects are released before COM is
  // uninitialised.
  const wic::ComScope com;
  const wic::Ptr<IWICImagingFactory> factory = wic::CreateFactory();
  wic::Ptr<IStream> stream;
  // The stream grows in global memory that is freed along with the stream, so the bytes are copied
  // out before returning.
  Check(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()));
  wic::Ptr<IWICBitmapEncoder> encoder;
  Check(factory->CreateEncoder(container, nullptr, encoder.Out()));
  Check(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache));
  wic::Ptr<IWICBitmapFrameEncode> frame;
  wic::Ptr<IPropertyBag2> options;
  Check(encoder->CreateNewFrame(frame.Out(), options.Out()));
  if (quality > 0) {
    PROPBAG2 option{};
    option.pstrName = const_cast<wchar_t*>(L"ImageQuality");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R4;
    // Quality maps to ImageQuality between 0.01 and 1.0; for example, 85 becomes 0.85.
    value.fltVal = static_cast<float>(std::clamp(quality, 1, 100)) / 100.0f;
    Check(options->Write(1, &option, &value));
  }
  Check(frame->Initialize(options.get()));
  const UINT w = static_cast<UINT>(bmp.Width()), h = static_cast<UINT>(bmp.Height());
  Check(frame->SetSize(w, h));
  // Our pixels are BGRA in memory with the alpha byte set; the encoder takes
  // them as BGR with a padding byte.
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
  Check(frame->SetPixelFormat(&format));
  wic::Ptr<IWICBitmap> source;
  // Hands over the pixels as one buffer starting at Row(0): a 300x225 bitmap gives a stride of
  // 1200 bytes and 270,000 bytes in all.
  Check(factory->CreateBitmapFromMemory(w, h, GUID_WICPixelFormat32bppBGR, w * 4, w * h * 4,
                                        const_cast<BYTE*>(reinterpret_cast<const BYTE*>(bmp.Row(0))),
                                        source.Out()));
  Check(frame->WriteSource(source.get(), nullptr));
  // The frame is committed before the encoder, which finishes the file in the stream.
  Check(frame->Commit());
  Check(encoder->Commit());
  HGLOBAL memory = nullptr;
  Check(GetHGlobalFromStream(stream.get(), &memory));
  STATSTG stat{};
  Check(stream->Stat(&stat, STATFLAG_NONAME));
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(memory));
  // The copy is the stream's size from Stat, not the size of the memory block behind it.
  std::vector<unsigned char> out(bytes, bytes + stat.cbSize.QuadPart);
  GlobalUnlock(memory);
  return out;
}

}  // namespace

std::vector<unsigned char> EncodeJpeg(const raster::Bitmap& bmp, int quality) {
  // After clamping, a quality of 0 or less becomes 1, so a JPEG always gets the quality option.
  return Encode(bmp, GUID_ContainerFormatJpeg, "JPEG", std::clamp(quality, 1, 100));
}

std::vector<unsigned char> EncodePng(const raster::Bitmap& bmp) {
  // Passing 0 leaves out the quality option, which applies only to JPEG.
  return Encode(bmp, GUID_ContainerFormatPng, "PNG", 0);
}

}  // namespace pictures
