// JPEG files made by the Windows Imaging Component's encoder.
#include "platform/pictures/wic/wic.h"

#include <objidl.h>

namespace pictures {

namespace {

void Check(HRESULT hr) {
  if (FAILED(hr)) throw PictureError("cannot encode the picture as JPEG");
}

}  // namespace

std::vector<unsigned char> EncodeJpeg(const gdi::Bitmap& bmp, int quality) {
  if (bmp.Empty()) throw PictureError("cannot encode an empty bitmap as JPEG");
  const wic::ComScope com;
  const wic::Ptr<IWICImagingFactory> factory = wic::CreateFactory();
  wic::Ptr<IStream> stream;
  Check(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()));
  wic::Ptr<IWICBitmapEncoder> encoder;
  Check(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, encoder.Out()));
  Check(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache));
  wic::Ptr<IWICBitmapFrameEncode> frame;
  wic::Ptr<IPropertyBag2> options;
  Check(encoder->CreateNewFrame(frame.Out(), options.Out()));
  PROPBAG2 name{};
  name.pstrName = const_cast<wchar_t*>(L"ImageQuality");
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_R4;
  value.fltVal = static_cast<float>(std::clamp(quality, 1, 100)) / 100.0f;
  Check(options->Write(1, &name, &value));
  Check(frame->Initialize(options.get()));
  const UINT w = static_cast<UINT>(bmp.Width()), h = static_cast<UINT>(bmp.Height());
  Check(frame->SetSize(w, h));
  // Our pixels are BGRA in memory with the alpha byte set; the encoder takes
  // them as BGR with a padding byte.
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
  Check(frame->SetPixelFormat(&format));
  wic::Ptr<IWICBitmap> source;
  Check(factory->CreateBitmapFromMemory(w, h, GUID_WICPixelFormat32bppBGR, w * 4, w * h * 4,
                                        const_cast<BYTE*>(reinterpret_cast<const BYTE*>(bmp.Row(0))),
                                        source.Out()));
  Check(frame->WriteSource(source.get(), nullptr));
  Check(frame->Commit());
  Check(encoder->Commit());
  HGLOBAL memory = nullptr;
  Check(GetHGlobalFromStream(stream.get(), &memory));
  STATSTG stat{};
  Check(stream->Stat(&stat, STATFLAG_NONAME));
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(memory));
  std::vector<unsigned char> out(bytes, bytes + stat.cbSize.QuadPart);
  GlobalUnlock(memory);
  return out;
}

}  // namespace pictures
