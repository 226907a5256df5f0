#include "platform/media/mci/mciplayer.h"

#include "platform/shell/win32/winapi.h"
// after windows.h, which it builds on
#include <mmsystem.h>

#include <algorithm>
#include <cwctype>

#include "platform/shell/win32/wide.h"

namespace media {

namespace {

constexpr wchar_t kWindowClass[] = L"SlidesaverMciNotify";

struct DeviceType {
  const wchar_t* extension;
  const wchar_t* device;
};
constexpr DeviceType kDeviceTypes[] = {
    {L"wav", L"waveaudio"}, {L"mid", L"sequencer"}, {L"midi", L"sequencer"},
    {L"rmi", L"sequencer"}, {L"mp3", L"mpegvideo"},
};

// The MCI device for the file's extension; nullptr for one MCI cannot play.
const wchar_t* DeviceFor(const std::wstring& path) {
  const auto dot = path.find_last_of(L'.');
  const auto slash = path.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return nullptr;
  std::wstring ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](wchar_t c) { return std::towlower(c); });
  for (const DeviceType& t : kDeviceTypes) {
    if (ext == t.extension) return t.device;
  }
  return nullptr;
}

// Keeps the driver of an open device's type loaded until the process ends.
// A driver posts MM_MCINOTIFY from its play thread and then returns through
// its own code; a device closed in that report was the driver's last, which
// unloaded it under the returning thread (Wine's mciwave.dll faulted at the
// return address after its mciDriverNotify call, every few seconds under
// qemu and now and then natively). The drivers are the system's own DLLs,
// named per type under MCI32.
void PinDriver(const wchar_t* type) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\MCI32", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return;
  }
  wchar_t driver[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH * sizeof(wchar_t);
  DWORD kind = 0;
  const LONG read = RegQueryValueExW(key, type, nullptr, &kind, reinterpret_cast<BYTE*>(driver), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || kind != REG_SZ) return;
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, driver, &module);
}

std::string MciMessage(MCIERROR error) {
  wchar_t text[256] = {};
  if (!mciGetErrorStringW(error, text, 256)) return "MCI error " + std::to_string(error);
  return shell::win32::Narrow(text);
}

NotifyValue ValueOf(WPARAM flags) {
  switch (flags) {
    case MCI_NOTIFY_SUCCESSFUL: return NotifyValue::Successful;
    case MCI_NOTIFY_SUPERSEDED: return NotifyValue::Superseded;
    case MCI_NOTIFY_ABORTED: return NotifyValue::Aborted;
    default: return NotifyValue::Failure;
  }
}

class MciPlayer final : public MediaPlayer {
 public:
  MciPlayer() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kWindowClass;
    RegisterClassW(&wc);  // fails harmlessly when a second player registers again
    window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!window_) throw MediaError("cannot create the window for media reports");
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }

  ~MciPlayer() override {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    CloseDevice();
    DestroyWindow(window_);
  }

  void SetFileName(const std::string& path) override { fileName_ = shell::win32::Widen(path); }

  void Open() override {
    CloseDevice();
    const wchar_t* type = DeviceFor(fileName_);
    if (!type) throw MediaError("no media device plays " + shell::win32::Narrow(fileName_));
    MCI_OPEN_PARMSW open{};
    open.lpstrDeviceType = type;
    open.lpstrElementName = fileName_.c_str();
    const MCIERROR error = mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT,
                                           reinterpret_cast<DWORD_PTR>(&open));
    if (error) throw MediaError("cannot open " + shell::win32::Narrow(fileName_) + ": " + MciMessage(error));
    device_ = open.wDeviceID;
    PinDriver(type);
  }

  void Play() override {
    if (!device_) throw MediaError("play without an open device");
    MCI_PLAY_PARMS play{};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(window_);
    play.dwFrom = 0;
    DWORD flags = MCI_FROM;
    if (notify_) flags |= MCI_NOTIFY;
    const MCIERROR error = mciSendCommandW(device_, MCI_PLAY, flags, reinterpret_cast<DWORD_PTR>(&play));
    if (error) throw MediaError("cannot play " + shell::win32::Narrow(fileName_) + ": " + MciMessage(error));
  }

  void Close() override { CloseDevice(); }

  void SetNotify(bool notify) override { notify_ = notify; }
  bool Notify() const override { return notify_; }
  NotifyValue GetNotifyValue() const override { return value_; }

 private:
  void CloseDevice() {
    if (!device_) return;
    MCI_GENERIC_PARMS close{};
    close.dwCallback = reinterpret_cast<DWORD_PTR>(window_);
    mciSendCommandW(device_, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&close));
    device_ = 0;
  }

  void Report(WPARAM flags, LPARAM device) {
    const NotifyValue value = ValueOf(flags);
    // The end of a melody closed since is no end of the current one.
    if (value == NotifyValue::Successful && static_cast<MCIDEVICEID>(device) != device_) return;
    value_ = value;
    if (OnNotify) OnNotify();
  }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MM_MCINOTIFY) {
      if (auto* player = reinterpret_cast<MciPlayer*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        player->Report(wParam, lParam);
      }
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
  std::wstring fileName_;
  MCIDEVICEID device_ = 0;
  bool notify_ = false;
  NotifyValue value_ = NotifyValue::Successful;
};

}  // namespace

std::unique_ptr<MediaPlayer> CreateMciPlayer() { return std::make_unique<MciPlayer>(); }

}  // namespace media
