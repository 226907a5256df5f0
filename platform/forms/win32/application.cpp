// The application object on Win32: a hidden message window for timers and
// posted calls, a hidden owner window that keeps our forms off the taskbar,
// and the message loop, where the application-wide filter sees every input
// event before its window does.

#include <optional>
#include <utility>

#include "platform/forms/win32/internal.h"
#include "platform/forms/win32/winforms.h"
#include "platform/shell/win32/wide.h"

namespace forms::win32 {

namespace {

// Class names for the hidden message-only window and the hidden owner window, which the
// constructor registers and creates.
constexpr wchar_t kMessageClass[] = L"SlidesaverMessages";
constexpr wchar_t kOwnerClass[] = L"SlidesaverOwner";
// A private message in the WM_APP range. Post sends it to the message window, and MessageProc
// answers it by draining the queue with RunPosted.
constexpr UINT kRunPosted = WM_APP + 1;

// The pointer's position in a mouse message, in screen coordinates.
raster::Point ScreenPosition(const MSG& msg) {
  // Mouse messages pack client coordinates into lParam as two signed 16-bit halves. The short
  // casts keep negative values: a pointer 10 pixels left of the client area gives 0xFFF6 in the
  // low word, which reads as -10 before ClientToScreen maps it.
  POINT p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
  ClientToScreen(msg.hwnd, &p);
  return {p.x, p.y};
}

// Builds a button event for Filter at the message's screen position.
ButtonEvent Button(MouseButton button, bool down, const MSG& msg) {
  return {button, down, ScreenPosition(msg)};
}

// The input event of a retrieved message; nullopt for any other message and
// for input no rule reads (characters, double clicks, wheels, extra buttons).
std::optional<InputEvent> InputOf(const MSG& msg) {
  switch (msg.message) {
    // The WM_SYS variants set the last flag, so rules can tell keys pressed with Alt or F10 apart.
    case WM_KEYDOWN: return KeyEventOf(msg.wParam, true, false);
    case WM_KEYUP: return KeyEventOf(msg.wParam, false, false);
    case WM_SYSKEYDOWN: return KeyEventOf(msg.wParam, true, true);
    case WM_SYSKEYUP: return KeyEventOf(msg.wParam, false, true);
    case WM_MOUSEMOVE: return PointerMove{ScreenPosition(msg)};
    case WM_LBUTTONDOWN: return Button(MouseButton::Left, true, msg);
    case WM_LBUTTONUP: return Button(MouseButton::Left, false, msg);
    case WM_MBUTTONDOWN: return Button(MouseButton::Middle, true, msg);
    case WM_MBUTTONUP: return Button(MouseButton::Middle, false, msg);
    case WM_RBUTTONDOWN: return Button(MouseButton::Right, true, msg);
    case WM_RBUTTONUP: return Button(MouseButton::Right, false, msg);
    default: return std::nullopt;
  }
}

// EnumDisplayMonitors' callback: adds the monitor to the list in data, the
// primary first (the main form covers it).
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  // data carries the address of the vector that Monitors passes through the LPARAM.
  auto& list = *reinterpret_cast<std::vector<raster::Rect>*>(data);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // A monitor whose info cannot be read is skipped. Returning TRUE keeps the enumeration going.
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;
  const RECT& r = info.rcMonitor;
  const raster::Rect rect{r.left, r.top, r.right, r.bottom};
  // Inserting at the front keeps the primary at index 0 whatever order the system enumerates in.
  // For example, secondary, primary, secondary becomes primary, secondary, secondary.
  if (info.dwFlags & MONITORINFOF_PRIMARY) {
    list.insert(list.begin(), rect);
  } else {
    list.push_back(rect);
  }
  return TRUE;
}

}  // namespace

// Maps a virtual key to the few Key values the forms know. Any other key keeps KeyEvent's default
// key but still carries its raw virtual-key code in code.
KeyEvent KeyEventOf(WPARAM virtualKey, bool down, bool systemKey) {
  KeyEvent event;
  switch (virtualKey) {
    case VK_RETURN: event.key = Key::Return; break;
    case VK_ESCAPE: event.key = Key::Escape; break;
    case VK_F1: event.key = Key::F1; break;
    case VK_F2: event.key = Key::F2; break;
    default: break;
  }
  event.code = static_cast<int>(virtualKey);
  event.down = down;
  event.systemKey = systemKey;
  return event;
}

WinApplication::WinApplication() {
  // The common control classes (tabs, up-down, track bar, list view) must be initialised before
  // any form creates controls of those classes.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES |
                                                     ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW messageClass{};
  messageClass.lpfnWndProc = MessageProc;
  messageClass.hInstance = instance;
  messageClass.lpszClassName = kMessageClass;
  RegisterClassW(&messageClass);
  // HWND_MESSAGE makes a message-only window. It is never shown and receives only what is sent to
  // it, such as the timers and kRunPosted.
  messages_ = CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  // MessageProc finds the application through GWLP_USERDATA. Before this line it falls back to
  // DefWindowProcW.
  SetWindowLongPtrW(messages_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  WNDCLASSW ownerClass{};
  ownerClass.lpfnWndProc = DefWindowProcW;
  ownerClass.hInstance = instance;
  ownerClass.lpszClassName = kOwnerClass;
  RegisterClassW(&ownerClass);
  // A zero-sized WS_EX_TOOLWINDOW popup that is never shown, used only as an owner.
  owner_ = CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           instance, nullptr);
  // The main form is created last because it needs the owner window to exist already.
  mainForm_ = std::make_unique<WinForm>(*this, nullptr);
}

WinApplication::~WinApplication() {
  // The main form's window is destroyed while its owner window still exists. The cursor is shown
  // again if ShowCursor left it hidden, which restores the system's display count.
  mainForm_.reset();
  if (cursorHidden_) ::ShowCursor(TRUE);
  DestroyWindow(owner_);
  DestroyWindow(messages_);
}

std::unique_ptr<Timer> WinApplication::CreateTimer() { return std::make_unique<WinTimer>(*this); }

bool WinApplication::Deliver(MSG& msg) {
  // Returns false only for WM_QUIT. Every other message is filtered, offered to dialog handling,
  // and otherwise dispatched.
  if (msg.message == WM_QUIT) return false;
  // Every input message passes the application-wide filter before its window sees it, even when a
  // dialog key below consumes it.
  if (const std::optional<InputEvent> input = InputOf(msg)) Filter(*input);
  // The form is found through the property on the top-level ancestor, so messages aimed at a child
  // control reach its form too.
  const HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  auto* form = root ? reinterpret_cast<WinForm*>(GetPropW(root, L"SlidesaverForm")) : nullptr;
  if (form && msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
    // A dropped-down list takes its own Enter and Esc.
    const HWND focus = GetFocus();
    const bool listOpen = focus && SendMessageW(focus, CB_GETDROPPEDSTATE, 0, 0) != 0;
    // When the form takes Enter or Esc (through a default or cancel button, or its key handler),
    // the message is consumed and never translated.
    if (!listOpen && form->DialogKey(static_cast<int>(msg.wParam))) return true;
  }
  // In a dialog, Alt+letter arrives as WM_SYSCHAR. A caption whose & marks that letter activates
  // its control instead.
  if (form && form->IsDialog() && msg.message == WM_SYSCHAR &&
      form->Mnemonic(static_cast<wchar_t>(msg.wParam))) {
    return true;
  }
  // IsDialogMessageW gives dialogs Tab and arrow navigation. A message it has handled must not be
  // dispatched again.
  if (form && form->IsDialog() && IsDialogMessageW(root, &msg)) return true;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

// Presents pending drawing, then drains whatever is queued without blocking. A WM_QUIT found here
// terminates the application.
void WinApplication::ProcessMessages() {
  mainForm_->Present();
  for (WinForm* form : monitorForms_) form->Present();
  if (modal_) modal_->Present();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!Deliver(msg)) {
      Terminate();
      break;
    }
  }
}

void WinApplication::Sleep(int milliseconds) {
  ::Sleep(static_cast<DWORD>(milliseconds > 0 ? milliseconds : 0));
}

int WinApplication::Run() {
  MSG msg;
  while (!terminated_) {
    // What was drawn reaches the screen when the loop goes idle.
    mainForm_->Present();
    for (WinForm* form : monitorForms_) form->Present();
    // GetMessageW returns 0 on WM_QUIT and -1 on error, and both end the loop. Run checks
    // terminated_ only between messages.
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
    Deliver(msg);
  }
  return 0;
}

void WinApplication::Terminate() {
  terminated_ = true;
  // Terminate sets the flag first, and Wake follows it.
  Wake();
}

void WinApplication::MessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon) {
  // MB_TASKMODAL. Only Information and Error add an icon; any other value shows none.
  UINT style = MB_OK | MB_TASKMODAL;
  if (icon == MessageBoxIcon::Information) style |= MB_ICONINFORMATION;
  if (icon == MessageBoxIcon::Error) style |= MB_ICONERROR;
  // The box belongs to the running modal form, else to the main form. A hidden parent is replaced
  // by none, so the box is not tied to an invisible window.
  HWND parent = modal_ ? modal_->Window() : mainForm_->Window();
  if (!IsWindowVisible(parent)) parent = nullptr;
  MessageBoxW(parent, shell::win32::Widen(text).c_str(), shell::win32::Widen(caption).c_str(), style);
}

std::vector<raster::Rect> WinApplication::Monitors() const {
  std::vector<raster::Rect> monitors;
  // AddMonitor puts the primary monitor first. The list is empty if the enumeration yields no
  // monitor.
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

std::unique_ptr<Form> WinApplication::CreateMonitorForm() {
  auto form = std::make_unique<WinForm>(*this, nullptr);
  form->SetMonitorForm();
  // The application keeps only a raw pointer, used for Present. The caller owns the form, and the
  // form's destructor calls ForgetMonitorForm.
  monitorForms_.push_back(form.get());
  return form;
}

void WinApplication::MonitorsChanged() {
  // Coalesces bursts of display changes: while one run is pending, further calls return at once.
  // Three WM_DISPLAYCHANGE messages before the queue is drained give one OnMonitorsChanged call.
  if (std::exchange(monitorsChangePosted_, true)) return;
  Post([this] {
    // The flag is cleared before the handler runs, so a change made during the handler posts a new
    // run.
    monitorsChangePosted_ = false;
    // The handler is copied before the call, so it may replace OnMonitorsChanged while it runs.
    if (auto handler = OnMonitorsChanged) handler();
  });
}

raster::Point WinApplication::CursorPos() const {
  POINT p{};
  GetCursorPos(&p);
  return {p.x, p.y};
}

void WinApplication::ShowCursor(bool visible) {
  // Returns early when the state already matches. Two ShowCursor(false) calls therefore lower the
  // system's count only once.
  if (visible == !cursorHidden_) return;
  // The system counts shows and hides; we keep ours to one step.
  ::ShowCursor(visible ? TRUE : FALSE);
  cursorHidden_ = !visible;
}

// Copies the screen area at origin, of the canvas's size, into the canvas at (0, 0).
void WinApplication::GrabDesktop(raster::Canvas& canvas, raster::Point origin) {
  const int w = canvas.Width(), h = canvas.Height();
  // An empty canvas needs no GDI objects.
  if (w <= 0 || h <= 0) return;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  // The negative height makes a top-down DIB, so row y of bits is screen row origin.y + y,
  // matching the index in the copy loop.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib) {
    const HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
    // GDI may batch the blit. The flush makes the pixels present in bits before they are read.
    GdiFlush();
    raster::Bitmap copy(w, h);
    const auto* src = static_cast<const std::uint32_t*>(bits);
    for (int y = 0; y < h; ++y) {
      raster::Pixel* row = copy.Row(y);
      // The top byte of a 32-bit BI_RGB pixel carries no alpha, so it is set to opaque. The size_t
      // index keeps y * w from being computed in int.
      for (int x = 0; x < w; ++x) row[x] = 0xff000000u | src[static_cast<std::size_t>(y) * w + x];
    }
    canvas.BitBlt(0, 0, copy);
    SelectObject(memory, old);
    DeleteObject(dib);
  }
  // The memory and screen DCs are released even when no DIB could be made.
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

raster::Rect WinApplication::NativeWindowRect(std::uint64_t window) const {
  const HWND h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
  RECT r{};
  // Returns an empty rectangle for 0, for a handle that is no longer a window, or when the
  // rectangle cannot be read.
  if (!window || !IsWindow(h) || !GetWindowRect(h, &r)) return {};
  const HWND parent = GetAncestor(h, GA_PARENT);
  // Maps both corners (two POINTs) from screen coordinates to the parent's client coordinates. For
  // a top-level window the parent is the desktop, so the rectangle stays in screen coordinates.
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right, r.bottom};
}

std::uint64_t WinApplication::RootWindow() const {
  // The desktop window's handle, widened to the 64-bit id the forms use.
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(GetDesktopWindow()));
}

// May be called from any thread. The queue is guarded by postedLock_, which is released before the
// message is posted.
void WinApplication::Post(std::function<void()> fn) {
  {
    const std::lock_guard<std::mutex> hold(postedLock_);
    posted_.push_back(std::move(fn));
  }
  // Posts one message per call. Because RunPosted drains the whole queue, later messages may find
  // it empty and return at once.
  PostMessageW(messages_, kRunPosted, 0, 0);
}

// Each function runs outside the lock, so it may call Post itself. Such a call is picked up by
// this same loop.
void WinApplication::RunPosted() {
  for (;;) {
    std::function<void()> fn;
    {
      const std::lock_guard<std::mutex> hold(postedLock_);
      if (posted_.empty()) return;
      fn = std::move(posted_.front());
      posted_.pop_front();
    }
    fn();
  }
}

LRESULT CALLBACK WinApplication::MessageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* app = reinterpret_cast<WinApplication*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (app && message == WM_TIMER) {
    // A timer id missing from timers_ is ignored, but the message is still answered.
    if (const auto t = app->timers_.find(wParam); t != app->timers_.end()) t->second->Fire();
    return 0;
  }
  if (app && message == kRunPosted) {
    app->RunPosted();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Creates the Win32 application object behind the platform-neutral interface.
std::unique_ptr<forms::Application> CreateApplication() { return std::make_unique<WinApplication>(); }

}  // namespace forms::win32
