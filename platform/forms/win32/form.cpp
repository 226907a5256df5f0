// A form on Win32: one top-level window (or a child of a foreign one) whose
// client area is the image control; the dialog's controls are its direct
// children, placed by the table's parent chain.

#include <algorithm>
#include <cwctype>

#include "platform/forms/win32/internal.h"
#include "platform/shell/win32/wide.h"

namespace forms::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"SlidesaverForm";
constexpr wchar_t kFormProperty[] = L"SlidesaverForm";

void RegisterFormClass(WNDPROC proc) {
  static bool registered = false;
  if (registered) return;
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  wc.lpszClassName = kFormClass;
  RegisterClassW(&wc);
  registered = true;
}

BITMAPINFO RowsInfo(int width, int rows) {
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -rows, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  return info;
}

// Rows r.top..r.bottom as a top-down DIB of their own, so that the source
// origin means the same whichever way a driver counts rows.
void DrawRows(HDC dc, const raster::Bitmap& bmp, const raster::Rect& r) {
  const raster::Rect area = raster::Intersect(r, {0, 0, bmp.Width(), bmp.Height()});
  if (area.Empty()) return;
  const BITMAPINFO info = RowsInfo(bmp.Width(), area.Height());
  SetDIBitsToDevice(dc, area.left, area.top, static_cast<DWORD>(area.Width()),
                    static_cast<DWORD>(area.Height()), area.left, 0, 0, static_cast<UINT>(area.Height()),
                    bmp.Row(area.top), &info, DIB_RGB_COLORS);
}

}  // namespace

void PresentArea(HWND window, const raster::Bitmap& bmp, const raster::Rect& r) {
  if (!window || r.Empty()) return;
  const HDC dc = GetDC(window);
  DrawRows(dc, bmp, r);
  ReleaseDC(window, dc);
}

WinForm::WinForm(WinApplication& app, WinForm* owner) : app_(app), owner_(owner) {
  RegisterFormClass(WindowProc);
  const HWND ownerWindow = owner ? owner->Window() : app.OwnerWindow();
  window_ = CreateWindowExW(0, kFormClass, L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 320, 240, ownerWindow,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  SetPropW(window_, kFormProperty, this);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

WinForm::~WinForm() {
  ReleaseForeignOwner();
  controls_.clear();
  if (window_ && IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    RemovePropW(window_, kFormProperty);
    DestroyWindow(window_);
  }
  if (font_) DeleteObject(font_);
  AfterFullScreenEnds();
  if (monitorForm_) app_.ForgetMonitorForm(this);
}

void WinForm::SetCaption(const std::string& utf8) {
  SetWindowTextW(window_, shell::win32::Widen(utf8).c_str());
}

void WinForm::SetColor(raster::COLORREF color) {
  color_ = color;
  InvalidateRect(window_, nullptr, FALSE);
}

raster::Rect WinForm::ClientRect() const {
  RECT r{};
  GetClientRect(window_, &r);
  return {0, 0, r.right - r.left, r.bottom - r.top};
}

int WinForm::Width() const {
  RECT r{};
  GetWindowRect(window_, &r);
  return r.right - r.left;
}

double WinForm::RefreshRate() const {
  MONITORINFOEXW monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor)) return 0;
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsW(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode)) return 0;
  // 0 and 1 stand for the hardware's default rate, which is not told.
  return mode.dmDisplayFrequency > 1 ? mode.dmDisplayFrequency : 0;
}

raster::Canvas& WinForm::ImageCanvas() {
  const raster::Rect client = ClientRect();
  if (!canvas_ || image_.Width() != client.Width() || image_.Height() != client.Height()) {
    image_.SetSize(client.Width(), client.Height(), raster::PixelFromColor(color_));
    canvas_ = std::make_unique<raster::Canvas>(image_);
  }
  return *canvas_;
}

void WinForm::SetStretchedPicture(const raster::Bitmap& picture) {
  stretched_ = picture;
  InvalidateRect(window_, nullptr, FALSE);
}

void WinForm::ImageTextOut(int x, int y, const std::string& utf8) {
  raster::Canvas& canvas = ImageCanvas();
  const std::wstring text = shell::win32::Widen(utf8);
  const HDC screen = GetDC(window_);
  const HDC memory = CreateCompatibleDC(screen);
  // The form's font, else the design font: the text is Chinese.
  if (!font_) font_ = MakeFont("宋体", 12, false, false);
  const HGDIOBJ oldFont = SelectObject(memory, font_);
  SIZE size{};
  GetTextExtentPoint32W(memory, text.c_str(), static_cast<int>(text.size()), &size);
  const int w = std::min(size.cx, static_cast<LONG>(image_.Width() - x));
  const int h = std::min(size.cy, static_cast<LONG>(image_.Height() - y));
  if (w > 0 && h > 0 && x >= 0 && y >= 0) {
    BITMAPINFO info = RowsInfo(w, h);
    void* bits = nullptr;
    const HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ oldBitmap = SelectObject(memory, dib);
    const raster::COLORREF brush = canvas.BrushColor();
    SetBkColor(memory, brush);
    SetTextColor(memory, 0);
    const RECT box{0, 0, w, h};
    ExtTextOutW(memory, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &box, text.c_str(), static_cast<UINT>(text.size()),
                nullptr);
    GdiFlush();
    raster::Bitmap drawn(w, h);
    const auto* src = static_cast<const std::uint32_t*>(bits);
    for (int row = 0; row < h; ++row) {
      for (int col = 0; col < w; ++col) drawn.Set(col, row, 0xff000000u | src[row * w + col]);
    }
    canvas.BitBlt(x, y, drawn);
    SelectObject(memory, oldBitmap);
    DeleteObject(dib);
  }
  SelectObject(memory, oldFont);
  DeleteDC(memory);
  ReleaseDC(window_, screen);
}

void WinForm::EmbedInto(std::uint64_t nativeParent, const raster::Rect& rect, bool inputEnabled) {
  const HWND parent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(nativeParent));
  SetWindowLongPtrW(window_, GWL_STYLE, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  SetParent(window_, parent);
  SetWindowPos(window_, nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  EnableWindow(window_, inputEnabled ? TRUE : FALSE);
  embedded_ = true;
}

void WinForm::MakeFullScreen() {
  // The primary monitor, which starts at (0, 0) of the virtual screen.
  MakeFullScreenOn({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
}

void WinForm::MakeFullScreenOn(const raster::Rect& monitor) {
  SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_CLIPCHILDREN);
  SetWindowLongPtrW(window_, GWL_EXSTYLE, GetWindowLongPtrW(window_, GWL_EXSTYLE) | WS_EX_TOPMOST);
  SetWindowPos(window_, HWND_TOPMOST, monitor.left, monitor.top, monitor.Width(), monitor.Height(),
               SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (monitorForm_) return;
  // A running saver turns off the system's key combinations and its own
  // saver start; the system gives them back when told the saver has gone.
  BOOL old = FALSE;
  SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, &old, 0);
  fullScreen_ = true;
}

void WinForm::AfterFullScreenEnds() {
  if (!fullScreen_) return;
  BOOL old = FALSE;
  SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, &old, 0);
  fullScreen_ = false;
}

void WinForm::MakeDialog(int clientWidth, int clientHeight) {
  // Without WS_CLIPCHILDREN: group boxes show the face the form paints.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  SetWindowLongPtrW(window_, GWL_STYLE, style);
  SetWindowLongPtrW(window_, GWL_EXSTYLE, exStyle);
  RECT r{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  SetWindowPos(window_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  color_ = GetSysColor(COLOR_BTNFACE);
  dialog_ = true;
}

void WinForm::MakeOwnedBy(std::uint64_t nativeOwner) {
  const HWND owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(nativeOwner));
  if (!IsWindow(owner)) return;  // gone already: an ordinary dialog then
  SetWindowLongPtrW(window_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  foreignOwner_ = owner;
  // Centred on the owner, kept inside the work area of the owner's monitor.
  RECT ownerRect{}, own{};
  GetWindowRect(owner, &ownerRect);
  GetWindowRect(window_, &own);
  const int w = own.right - own.left, h = own.bottom - own.top;
  int x = (ownerRect.left + ownerRect.right - w) / 2, y = (ownerRect.top + ownerRect.bottom - h) / 2;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& area = monitor.rcWork;
    x = std::max<int>(area.left, std::min<int>(x, area.right - w));
    y = std::max<int>(area.top, std::min<int>(y, area.bottom - h));
  }
  SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WinForm::ReleaseForeignOwner() {
  if (!foreignOwner_) return;
  // Before this dialog hides, so the system activates the owner next.
  if (IsWindow(foreignOwner_)) EnableWindow(foreignOwner_, TRUE);
  foreignOwner_ = nullptr;
}

// Our forms are owned by the application's hidden tool window from the
// start, which keeps them off the taskbar.
void WinForm::SetToolWindowStyle() {}

void WinForm::Show() {
  if (shown_ || closing_) return;
  shown_ = true;
  if (foreignOwner_) EnableWindow(foreignOwner_, FALSE);
  ShowWindow(window_, embedded_ ? SW_SHOWNA : SW_SHOW);
  if (!embedded_) {
    SetForegroundWindow(window_);
    SetFocus(window_);
    if (dialog_) {
      // The focus goes to the first control that takes it, as in a dialog.
      if (const HWND first = GetNextDlgTabItem(window_, nullptr, FALSE)) SetFocus(first);
    }
  }
  UpdateWindow(window_);
  if (OnShow) OnShow();
}

void WinForm::Hide() {
  if (!shown_) return;
  shown_ = false;
  ShowWindow(window_, SW_HIDE);
  if (OnHide) OnHide();
}

void WinForm::Close() {
  if (monitorForm_) {
    Hide();
    return;
  }
  if (closing_) return;
  closing_ = true;
  if (OnClose) OnClose();
  ReleaseForeignOwner();
  Hide();
  if (owner_) {
    modalDone_ = true;
    closing_ = false;
    app_.Wake();
    return;
  }
  AfterFullScreenEnds();
  app_.Terminate();
}

void WinForm::SetFont(const std::string& family, int pixelHeight) {
  if (font_) DeleteObject(font_);
  font_ = MakeFont(family, pixelHeight, false, false);
  for (auto& c : controls_) c->ApplyFont(font_);
}

Control* WinForm::FindControl(std::string_view name) {
  for (auto& c : controls_) {
    if (c->Spec().name == name) return c.get();
  }
  return nullptr;
}

void WinForm::CreateControls(std::span<const ControlSpec> specs) {
  for (const ControlSpec& spec : specs) {
    WinControl* parent = nullptr;
    if (*spec.parent) {
      parent = static_cast<WinControl*>(FindControl(spec.parent));
      if (!parent) throw std::logic_error(std::string("no parent ") + spec.parent);
    }
    controls_.push_back(std::make_unique<WinControl>(*this, spec, parent));
  }
  // Containers go below what they hold, outermost lowest, so a frame never
  // paints over its contents.
  for (auto c = controls_.rbegin(); c != controls_.rend(); ++c) {
    const ControlKind kind = (*c)->Spec().kind;
    if ((*c)->Window() && (kind == ControlKind::Panel || kind == ControlKind::PageControl ||
                           kind == ControlKind::GroupBox || kind == ControlKind::Bevel)) {
      SetWindowPos((*c)->Window(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
  UpdateControls();
}

void WinForm::UpdateControls() {
  for (auto& c : controls_) {
    const int show = c->Showing() ? SW_SHOWNA : SW_HIDE;
    if (c->Window()) ShowWindow(c->Window(), show);
    if (c->Buddy()) ShowWindow(c->Buddy(), show);
  }
  // A hidden control's pixels under a group box of the new page stay: the
  // group box owns that area now and does not paint its inside. So the
  // face is painted anew under everything, then the controls over it.
  if (dialog_ && shown_) {
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
}

std::unique_ptr<Form> WinForm::CreateOwnedForm() { return std::make_unique<WinForm>(app_, this); }

void WinForm::ShowModal() {
  modalDone_ = false;
  WinForm* const previous = app_.ModalForm();
  app_.SetModalForm(this);
  const HWND ownerWindow = owner_ ? owner_->Window() : nullptr;
  if (ownerWindow) EnableWindow(ownerWindow, FALSE);
  Show();
  MSG msg;
  while (!modalDone_ && !app_.Terminated()) {
    Present();
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      PostQuitMessage(0);
      break;
    }
    app_.Deliver(msg);
  }
  if (ownerWindow) {
    EnableWindow(ownerWindow, TRUE);
    SetForegroundWindow(ownerWindow);
  }
  Hide();
  app_.SetModalForm(previous);
}

void WinForm::Present() {
  if (canvas_ && stretched_.Empty()) PresentArea(window_, image_, canvas_->TakeDirty());
  for (auto& c : controls_) {
    if (c->Spec().kind == ControlKind::Image) c->Present();
  }
}

bool WinForm::DialogKey(int virtualKey) {
  const unsigned flag = virtualKey == VK_RETURN ? kDefaultButton : kCancelButton;
  for (auto& c : controls_) {
    if (c->Spec().kind == ControlKind::Button && (c->Spec().flags & flag) && c->Showing() && c->Enabled()) {
      c->Command(BN_CLICKED);
      return true;
    }
  }
  if (OnKeyDown) {
    OnKeyDown(KeyEventOf(static_cast<WPARAM>(virtualKey), true, false));
    return true;
  }
  return false;
}

bool WinForm::Mnemonic(wchar_t letter) {
  const auto upper = [](wchar_t c) { return std::towupper(static_cast<wint_t>(c)); };
  for (auto& c : controls_) {
    const ControlKind kind = c->Spec().kind;
    if (!c->Showing() || !c->Enabled()) continue;
    if (kind != ControlKind::Label && kind != ControlKind::Button && kind != ControlKind::CheckBox) continue;
    const std::wstring caption = shell::win32::Widen(c->Caption());
    const auto amp = caption.find(L'&');
    if (amp == std::wstring::npos || amp + 1 >= caption.size() || upper(caption[amp + 1]) != upper(letter)) {
      continue;
    }
    if (kind == ControlKind::Label) {
      WinControl* buddy = static_cast<WinControl*>(FindControl(c->Spec().buddy));
      if (!buddy || !buddy->Window()) return false;
      SetFocus(buddy->Window());
      SendMessageW(buddy->Window(), EM_SETSEL, 0, -1);  // typing replaces, as on tabbing in
      return true;
    }
    SetFocus(c->Window());
    if (kind == ControlKind::CheckBox) {
      SendMessageW(c->Window(), BM_CLICK, 0, 0);
    } else {
      c->Command(BN_CLICKED);
    }
    return true;
  }
  return false;
}

WinControl* WinForm::ControlOf(HWND window) {
  for (auto& c : controls_) {
    if (c->Window() == window) return c.get();
  }
  return nullptr;
}

void WinForm::Paint() {
  PAINTSTRUCT ps;
  const HDC dc = BeginPaint(window_, &ps);
  const raster::Rect client = ClientRect();
  if (!stretched_.Empty()) {
    const BITMAPINFO info = RowsInfo(stretched_.Width(), stretched_.Height());
    SetStretchBltMode(dc, HALFTONE);
    StretchDIBits(dc, 0, 0, client.Width(), client.Height(), 0, 0, stretched_.Width(), stretched_.Height(),
                  stretched_.Row(0), &info, DIB_RGB_COLORS, SRCCOPY);
  } else if (dialog_) {
    // The dialog's face shows between its controls, which are all siblings
    // here, so group boxes and pages show it through.
    FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
  } else {
    const raster::Rect area{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom};
    const HBRUSH brush = CreateSolidBrush(color_);
    FillRect(dc, &ps.rcPaint, brush);
    DeleteObject(brush);
    if (canvas_) DrawRows(dc, image_, area);
  }
  EndPaint(window_, &ps);
}

LRESULT CALLBACK WinForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<WinForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form) return DefWindowProcW(window, message, wParam, lParam);
  return form->Handle(message, wParam, lParam);
}

LRESULT WinForm::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT:
      // Themed controls ask their parent for what lies behind them: in a
      // dialog the face. Elsewhere WM_PAINT draws everything.
      if (dialog_) {
        RECT r{};
        GetClientRect(window_, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
      }
      return 1;
    case WM_CLOSE: Close(); return 0;
    case WM_ACTIVATEAPP:
      // Sent, not posted, so it passes the filter here; and only losing the
      // activation is news, gaining it happens when the window is shown.
      if (!wParam) app_.Filter(Activation{Activation::Scope::Application, false});
      break;
    case WM_DISPLAYCHANGE: app_.MonitorsChanged(); break;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      if (wParam) app_.EndSession();
      return 0;
    case WM_DESTROY:
      // The host destroyed its preview pane, and our window with it.
      if (embedded_ && !owner_) app_.Terminate();
      window_ = IsWindow(window_) ? window_ : nullptr;
      break;
    case WM_SETCURSOR:
      if (WinControl* c = ControlOf(reinterpret_cast<HWND>(wParam));
          c && c->Spec().kind == ControlKind::LinkLabel) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_CTLCOLORSTATIC: {
      WinControl* c = ControlOf(reinterpret_cast<HWND>(lParam));
      const HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      if (c && c->Spec().kind == ControlKind::LinkLabel) SetTextColor(dc, raster::RGB(0, 0, 255));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_COMMAND:
      if (WinControl* c = ControlOf(reinterpret_cast<HWND>(lParam))) c->Command(HIWORD(wParam));
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (WinControl* c = ControlOf(header->hwndFrom)) return c->Notify(*header);
      // A spin edit's arrows report through their edit.
      for (auto& c : controls_) {
        if (c->Buddy() == header->hwndFrom) return c->Notify(*header);
      }
      return 0;
    }
    case WM_HSCROLL:
      if (WinControl* c = ControlOf(reinterpret_cast<HWND>(lParam))) c->Scrolled();
      return 0;
    default: break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace forms::win32
