// The dialog's controls on Win32, built from the same tables as everywhere:
// the common controls (tab control, up-down arrows on an edit, drop-down
// list, track bar, a list view with check boxes), buttons, statics, and our
// own image control. All are direct children of the form, so that their
// notifications reach it; the table's parent chain only places them and
// decides what shows.

#include <algorithm>

#include "platform/forms/win32/internal.h"
// after windows.h, which it builds on
#include <uxtheme.h>
#include "platform/shell/win32/wide.h"

namespace forms::win32 {

namespace {

constexpr wchar_t kImageClass[] = L"SlidesaverImage";
// A combo box's window height includes its dropped list. A 21-pixel row therefore gets a 221-pixel
// window, letting the list open up to 200 pixels below it.
constexpr int kComboListHeight = 200;
// The fixed tab size, in pixels, applied with TCM_SETITEMSIZE.
constexpr int kTabWidth = 70;
constexpr int kTabHeight = 20;

LRESULT CALLBACK ImageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // GWLP_USERDATA is set only after CreateWindowExW returns, so messages before that fall through
  // to the default procedure.
  auto* control = reinterpret_cast<WinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (control && message == WM_PAINT) {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(window, &ps);
    control->Paint(dc, ps.rcPaint);
    EndPaint(window, &ps);
    return 0;
  }
  // Background erasing is skipped because Paint fills every invalid pixel itself.
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterImageClass() {
  // Registers the class at most once per process.
  static bool registered = false;
  if (registered) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = ImageProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kImageClass;
  RegisterClassW(&wc);
  registered = true;
}

// Splits on '\n' into one entry per line. A trailing newline adds no entry, but an empty middle
// line does: "a\n\nb\n" gives a, empty, b.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// Drops each & and keeps the character after it. So "&&" yields "&", "&Open" yields "Open", and a
// lone trailing & stays.
std::wstring WithoutAccelerator(const std::wstring& text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// Any call means the family exists. Returning 0 stops the enumeration at the first match.
int CALLBACK FontExists(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// lfFaceName holds LF_FACESIZE wide characters. Copying at most one fewer leaves the zeroed last
// one as the terminator, so longer names are cut.
bool HasFamily(const std::wstring& family) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(wanted.lfFaceName, family.c_str(), LF_FACESIZE - 1);
  bool found = false;
  const HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &wanted, FontExists, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

}  // namespace

HFONT MakeFont(const std::string& family, int pixelHeight, bool bold, bool underline) {
  // The dialog's font is 宋体 (SimSun); without it, another that shows
  // Chinese at the same pixel height.
  std::wstring face = shell::win32::Widen(family);
  // The requested family is kept only when it is installed. Otherwise the first installed
  // candidate wins, and Tahoma is used if none is installed.
  if (face.empty() || !HasFamily(face)) {
    face = L"Tahoma";
    for (const wchar_t* candidate : {L"SimSun", L"NSimSun", L"Noto Sans CJK SC", L"Microsoft YaHei"}) {
      if (HasFamily(candidate)) {
        face = candidate;
        break;
      }
    }
  }
  // A negative height asks for the character height in pixels rather than the cell height. A
  // request of 0 or less gets 12 pixels.
  return CreateFontW(pixelHeight > 0 ? -pixelHeight : -12, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE,
                     underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

WinControl::WinControl(WinForm& form, const ControlSpec& spec, WinControl* parent)
    : form_(form), spec_(spec), parent_(parent), caption_(spec.caption) {
  // Sets visibility from the table. Showing later combines it with the parent chain and the
  // selected page.
  visible_ = !(spec.flags & kHidden);
  const HWND owner = form.Window();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // Table coordinates are relative to the parent, and ChildOrigin turns them into form-client
  // coordinates. A label at (8,16) in a top-level group box at (10,40) lands at (18,56).
  const POINT origin = parent ? parent->ChildOrigin() : POINT{0, 0};
  const int x = origin.x + spec.left, y = origin.y + spec.top;
  const std::wstring caption = shell::win32::Widen(spec.caption);
  // Every window is a child of the form, not of its table parent, so WM_COMMAND and WM_NOTIFY
  // reach the form's Handle.
  const auto make = [&](DWORD exStyle, const wchar_t* cls, DWORD style, int height) {
    return CreateWindowExW(exStyle, cls, caption.c_str(), WS_CHILD | WS_CLIPSIBLINGS | style, x, y,
                           spec.width, height, owner, nullptr, instance, nullptr);
  };
  switch (spec.kind) {
    case ControlKind::Panel: window_ = make(0, L"STATIC", 0, spec.height); break;
    case ControlKind::PageControl:
      // Tabs of one width, as the dialog was designed.
      window_ = make(0, WC_TABCONTROLW, WS_TABSTOP | TCS_FIXEDWIDTH, spec.height);
      SendMessageW(window_, TCM_SETITEMSIZE, 0, MAKELPARAM(kTabWidth, kTabHeight));
      // Pages in the dialog's face colour, which the group boxes on them
      // show through, rather than a theme's white.
      SetWindowTheme(window_, L"", L"");
      break;
    // A tab sheet gets no window of its own. It becomes a tab item of its page control, and its
    // children are placed inside that control's display area.
    case ControlKind::TabSheet: {
      if (!parent || parent->spec_.kind != ControlKind::PageControl)
        throw std::logic_error("a tab sheet needs tabs");
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      std::wstring text = caption;
      item.pszText = text.data();
      // Pages are numbered in creation order, so a page's index in pages_ equals its tab index.
      // Showing and SetCaption rely on this.
      const int index = static_cast<int>(parent->pages_.size());
      SendMessageW(parent->window_, TCM_INSERTITEMW, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&item));
      parent->pages_.push_back(this);
      break;
    }
    case ControlKind::GroupBox: window_ = make(0, L"BUTTON", BS_GROUPBOX, spec.height); break;
    case ControlKind::Label:
      window_ = make(0, L"STATIC", (spec.flags & kWordWrap) ? SS_LEFT : SS_LEFTNOWORDWRAP, spec.height);
      break;
    case ControlKind::LinkLabel:
      window_ = make(0, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOTIFY, spec.height);
      break;
    case ControlKind::Button:
      window_ =
          make(0, L"BUTTON", WS_TABSTOP | ((spec.flags & kDefaultButton) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
               spec.height);
      break;
    case ControlKind::CheckBox:
      window_ = make(0, L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, spec.height);
      // Any nonzero value starts the box checked.
      if (spec.value) SendMessageW(window_, BM_SETCHECK, BST_CHECKED, 0);
      break;
    case ControlKind::SpinEdit: {
      // ES_NUMBER lets only digits be typed into the edit.
      window_ = make(WS_EX_CLIENTEDGE, L"EDIT", WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, spec.height);
      // The up-down arrows are a separate sibling window kept in buddy_. UDS_SETBUDDYINT makes
      // them write their position as text into the edit.
      buddy_ = CreateWindowExW(0, UPDOWN_CLASSW, L"",
                               WS_CHILD | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                               0, 0, 0, 0, owner, nullptr, instance, nullptr);
      SendMessageW(buddy_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(window_), 0);
      // UDM_SETRANGE32 takes the minimum in wParam and the maximum in lParam.
      SendMessageW(buddy_, UDM_SETRANGE32, static_cast<WPARAM>(spec.min), static_cast<LPARAM>(spec.max));
      // The initial value passes through the same clamp as later calls.
      SetPosition(spec.value);
      break;
    }
    case ControlKind::ComboBox:
      window_ = make(0, L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                     (spec.height > 0 ? spec.height : 21) + kComboListHeight);
      // Items arrive as one string, one item per line. The value then selects an index, and an
      // out-of-range value selects nothing.
      SetItems(SplitLines(spec.items));
      SetItemIndex(spec.value);
      break;
    case ControlKind::TrackBar:
      window_ = make(0, TRACKBAR_CLASSW, WS_TABSTOP | TBS_AUTOTICKS | TBS_BOTTOM, spec.height);
      // Only the second range message asks for a redraw (TRUE).
      SendMessageW(window_, TBM_SETRANGEMIN, FALSE, spec.min);
      SendMessageW(window_, TBM_SETRANGEMAX, TRUE, spec.max);
      SetPosition(spec.value);
      break;
    case ControlKind::CheckListBox: {
      window_ =
          make(WS_EX_CLIENTEDGE, WC_LISTVIEWW,
               WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS, spec.height);
      // The check boxes are the list view's state images: image 1 is unchecked and image 2 is
      // checked, which ItemChecked and SetItemChecked read and write.
      SendMessageW(window_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                   LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
      LVCOLUMNW column{};
      column.mask = LVCF_WIDTH;
      // One column as wide as the control, less a vertical scroll bar's width and 4 pixels.
      column.cx = spec.width - GetSystemMetrics(SM_CXVSCROLL) - 4;
      SendMessageW(window_, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
      SetItems(SplitLines(spec.items));
      break;
    }
    case ControlKind::Bevel: window_ = make(WS_EX_STATICEDGE, L"STATIC", 0, spec.height); break;
    case ControlKind::Image:
      RegisterImageClass();
      window_ = make(0, kImageClass, 0, spec.height);
      // Lets ImageProc find this control when WM_PAINT arrives.
      SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      break;
  }
  // A control gets its own font when the table asks for a size, bold or a face, or when it is a
  // link, which is underlined. All other controls use the form's font.
  if (spec.fontHeight > 0 || (spec.flags & kBold) || *spec.fontName || spec.kind == ControlKind::LinkLabel) {
    // A missing size means 12 pixels, and a missing face means the design face, which MakeFont
    // replaces when it is not installed.
    ownFont_ = MakeFont(*spec.fontName ? spec.fontName : "宋体", spec.fontHeight > 0 ? spec.fontHeight : 12,
                        (spec.flags & kBold) != 0, spec.kind == ControlKind::LinkLabel);
  }
  // ApplyFont also sizes controls whose table gives no width or height, so it must run after the
  // window exists.
  ApplyFont(form.Font());
  if (spec.kind == ControlKind::SpinEdit) {
    // The arrows sit inside the edit's width, as the table's width includes them.
    SendMessageW(buddy_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(window_), 0);
  }
  // Controls are later told apart by window handle in the form's ControlOf, not by ID.
  if (window_ && spec.kind != ControlKind::Image) SetWindowLongPtrW(window_, GWLP_ID, 0);
}

WinControl::~WinControl() {
  // The buddy goes first. ownFont_ is deleted only after the window that used it is gone.
  if (buddy_) DestroyWindow(buddy_);
  if (window_) DestroyWindow(window_);
  if (ownFont_) DeleteObject(ownFont_);
}

POINT WinControl::ChildOrigin() const {
  const POINT origin = parent_ ? parent_->ChildOrigin() : POINT{0, 0};
  // A tab sheet ignores its table position. Its page area is the tab control's rectangle, mapped
  // to form coordinates and shrunk by TCM_ADJUSTRECT to exclude the tabs.
  if (spec_.kind == ControlKind::TabSheet) {
    // The page's area inside the tabs.
    RECT r{};
    GetWindowRect(parent_->window_, &r);
    MapWindowPoints(HWND_DESKTOP, form_.Window(), reinterpret_cast<POINT*>(&r), 2);
    SendMessageW(parent_->window_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    return {r.left, r.top};
  }
  return {origin.x + spec_.left, origin.y + spec_.top};
}

// A control shows only when it and every ancestor are visible and, for a tab sheet, when its page
// is selected. A check box on page 2 stays hidden while page 0 is selected.
bool WinControl::Showing() const {
  if (!visible_) return false;
  if (!parent_) return true;
  if (spec_.kind == ControlKind::TabSheet) {
    const auto& pages = parent_->pages_;
    const auto at = std::find(pages.begin(), pages.end(), this) - pages.begin();
    if (at != parent_->selectedPage_) return false;
  }
  return parent_->Showing();
}

// Controls with their own font keep it when the form's font changes.
void WinControl::ApplyFont(HFONT font) {
  if (!window_) return;
  const HFONT use = ownFont_ ? ownFont_ : font;
  if (use) SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(use), TRUE);
  // Tab sheets have no window to size.
  if (spec_.kind != ControlKind::TabSheet && (spec_.width <= 0 || spec_.height <= 0)) FitToCaption();
  if (spec_.kind == ControlKind::CheckListBox && use) {
    // Rows as high as the font's, as a list box's are.
  }
}

// Sizes a control whose table row gives no size to its caption.
void WinControl::FitToCaption() {
  // The accelerator marks are dropped before measuring, since they are not drawn as characters.
  const std::wstring text = WithoutAccelerator(shell::win32::Widen(caption_));
  const HDC dc = GetDC(window_);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0));
  const HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  // An empty caption is measured as one space, so the height still follows the font.
  GetTextExtentPoint32W(dc, text.empty() ? L" " : text.c_str(),
                        text.empty() ? 1 : static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(window_, dc);
  int w = spec_.width > 0 ? spec_.width : size.cx;
  int h = spec_.height > 0 ? spec_.height : size.cy;
  if (spec_.kind == ControlKind::CheckBox) {
    // A check box sized by its text adds the box's width and an 8-pixel gap. Its height is at
    // least the box's, plus 2.
    if (spec_.width <= 0) w += GetSystemMetrics(SM_CXMENUCHECK) + 8;
    h = std::max<int>(h, GetSystemMetrics(SM_CYMENUCHECK)) + 2;
  }
  if (spec_.kind == ControlKind::ComboBox) return;  // its height is the list's
  // Only the size changes; the position from the table stays.
  SetWindowPos(window_, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool WinControl::Checked() const {
  // Only check boxes can report checked; every other kind answers false.
  return spec_.kind == ControlKind::CheckBox && SendMessageW(window_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void WinControl::SetChecked(bool checked) {
  if (spec_.kind == ControlKind::CheckBox)
    SendMessageW(window_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

int WinControl::Position() const {
  switch (spec_.kind) {
    // A spin edit reads the arrows' 32-bit position. Kinds other than spin edits and track bars
    // report 0.
    case ControlKind::SpinEdit: {
      BOOL failed = FALSE;
      const auto p =
          static_cast<int>(SendMessageW(buddy_, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
      return p;
    }
    case ControlKind::TrackBar: return static_cast<int>(SendMessageW(window_, TBM_GETPOS, 0, 0));
    default: return 0;
  }
}

void WinControl::SetPosition(int position) {
  // quiet_ is true only while the control is being changed from code, which covers any
  // notification the change sends before the call returns.
  quiet_ = true;
  // The value is clamped only when the range is a real one: 150 in 0..100 becomes 100. With min >=
  // max (both 0, say), the value passes unchanged.
  if (spec_.min < spec_.max) position = std::clamp(position, spec_.min, spec_.max);
  if (spec_.kind == ControlKind::SpinEdit) SendMessageW(buddy_, UDM_SETPOS32, 0, position);
  if (spec_.kind == ControlKind::TrackBar) SendMessageW(window_, TBM_SETPOS, TRUE, position);
  quiet_ = false;
}

int WinControl::ItemIndex() const {
  switch (spec_.kind) {
    case ControlKind::ComboBox: return static_cast<int>(SendMessageW(window_, CB_GETCURSEL, 0, 0));
    case ControlKind::CheckListBox:
      // LVM_GETNEXTITEM from -1 returns the first selected row, or -1 when none is selected.
      return static_cast<int>(SendMessageW(window_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    case ControlKind::PageControl: return selectedPage_;
    default: return -1;
  }
}

void WinControl::SetItemIndex(int index) {
  quiet_ = true;
  // Out-of-range indexes clear the selection instead: 5 in a three-item combo selects nothing.
  if (index < 0 || index >= ItemCount()) index = -1;
  if (spec_.kind == ControlKind::ComboBox) SendMessageW(window_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  if (spec_.kind == ControlKind::CheckListBox) {
    LVITEMW clear{};
    clear.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Index -1 applies the cleared state to every row.
    SendMessageW(window_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
    if (index >= 0) {
      LVITEMW set{};
      set.state = set.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessageW(window_, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&set));
      SendMessageW(window_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
    }
  }
  // A page control switches only to a valid page, then reshows its controls. A selection made with
  // TCM_SETCURSEL sends no TCN_SELCHANGE.
  if (spec_.kind == ControlKind::PageControl && index >= 0) {
    selectedPage_ = index;
    SendMessageW(window_, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    form_.UpdateControls();
  }
  quiet_ = false;
}

// Replaces every item, which loses the selection. The constructor therefore sets the index after
// the items.
void WinControl::SetItems(const std::vector<std::string>& utf8Items) {
  quiet_ = true;
  if (spec_.kind == ControlKind::ComboBox) {
    SendMessageW(window_, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : utf8Items) {
      SendMessageW(window_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shell::win32::Widen(item).c_str()));
    }
  }
  if (spec_.kind == ControlKind::CheckListBox) {
    SendMessageW(window_, LVM_DELETEALLITEMS, 0, 0);
    for (std::size_t i = 0; i < utf8Items.size(); ++i) {
      std::wstring text = shell::win32::Widen(utf8Items[i]);
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      // Rows are inserted at increasing indexes, so they keep the input order.
      item.iItem = static_cast<int>(i);
      item.pszText = text.data();
      SendMessageW(window_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
  }
  quiet_ = false;
}

int WinControl::ItemCount() const {
  switch (spec_.kind) {
    case ControlKind::ComboBox: return static_cast<int>(SendMessageW(window_, CB_GETCOUNT, 0, 0));
    case ControlKind::CheckListBox: return static_cast<int>(SendMessageW(window_, LVM_GETITEMCOUNT, 0, 0));
    case ControlKind::PageControl: return static_cast<int>(pages_.size());
    default: return 0;
  }
}

bool WinControl::ItemChecked(int index) const {
  if (spec_.kind != ControlKind::CheckListBox || index < 0 || index >= ItemCount()) return false;
  const auto state = SendMessageW(window_, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_STATEIMAGEMASK);
  // The state image index sits in bits 12 to 15, so a state of 0x2000 means image 2, checked.
  return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void WinControl::SetItemChecked(int index, bool checked) {
  if (spec_.kind != ControlKind::CheckListBox || index < 0 || index >= ItemCount()) return;
  quiet_ = true;
  LVITEMW item{};
  item.stateMask = LVIS_STATEIMAGEMASK;
  // INDEXTOSTATEIMAGEMASK shifts the image index into those bits: 2 checks the row and 1 clears
  // it.
  item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  SendMessageW(window_, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  quiet_ = false;
}

void WinControl::SetVisible(bool visible) {
  visible_ = visible;
  // Only the flag changes here. UpdateControls then recomputes Showing for every control, so the
  // children of a hidden container hide too.
  form_.UpdateControls();
}

void WinControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (window_) EnableWindow(window_, enabled ? TRUE : FALSE);
  // The spin arrows are enabled or disabled with their edit.
  if (buddy_) EnableWindow(buddy_, enabled ? TRUE : FALSE);
}

void WinControl::SetCaption(const std::string& utf8) {
  caption_ = utf8;
  std::wstring text = shell::win32::Widen(utf8);
  // A tab sheet has no window, so it changes its tab's text instead. Its caption_ is still updated
  // for Mnemonic and FitToCaption.
  if (spec_.kind == ControlKind::TabSheet) {
    const auto& pages = parent_->pages_;
    const auto at = std::find(pages.begin(), pages.end(), this) - pages.begin();
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessageW(parent_->window_, TCM_SETITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
    return;
  }
  if (!window_) return;
  SetWindowTextW(window_, text.c_str());
  // Controls sized from their caption are resized to the new text.
  if (spec_.width <= 0 || spec_.height <= 0) FitToCaption();
}

raster::Canvas& WinControl::Canvas() {
  if (spec_.kind != ControlKind::Image) throw std::logic_error(std::string(spec_.name) + " is no image");
  // The image is created on first use at the table's size and filled white. Its canvas records the
  // dirty area that Present later copies to the window.
  if (!canvas_) {
    image_.SetSize(spec_.width, spec_.height, 0xffffffffu);
    canvas_ = std::make_unique<raster::Canvas>(image_);
  }
  return *canvas_;
}

// Maps WM_COMMAND codes to events: clicks for buttons, check boxes and links (SS_NOTIFY makes the
// static report them), and changes for spin edits and drop-down lists. Any other code is ignored.
void WinControl::Command(int code) {
  switch (spec_.kind) {
    case ControlKind::Button:
    case ControlKind::CheckBox:
      if (code == BN_CLICKED) Fire(OnClick);
      break;
    case ControlKind::LinkLabel:
      if (code == STN_CLICKED) Fire(OnClick);
      break;
    case ControlKind::SpinEdit:
      // EN_CHANGE also arrives when the arrows write their new value into the edit, so arrow
      // clicks fire OnChange as well.
      if (code == EN_CHANGE) Fire(OnChange);
      break;
    case ControlKind::ComboBox:
      if (code == CBN_SELCHANGE) Fire(OnChange);
      break;
    default: break;
  }
}

LRESULT WinControl::Notify(const NMHDR& header) {
  if (spec_.kind == ControlKind::PageControl && header.code == TCN_SELCHANGE) {
    // The new selection is read back from the control, and the pages are shown or hidden to match.
    selectedPage_ = static_cast<int>(SendMessageW(window_, TCM_GETCURSEL, 0, 0));
    form_.UpdateControls();
  }
  if (spec_.kind == ControlKind::CheckListBox) {
    // NM_CLICK comes for any click in the list, including one that toggles a check box.
    if (header.code == NM_CLICK) Fire(OnClick);
    // LVN_ITEMCHANGED comes for every state change, check marks included. Only a row that becomes
    // selected counts as a change.
    if (header.code == LVN_ITEMCHANGED) {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      if ((change.uChanged & LVIF_STATE) && (change.uNewState & LVIS_SELECTED) &&
          !(change.uOldState & LVIS_SELECTED)) {
        Fire(OnChange);
      }
    }
  }
  return 0;
}

void WinControl::Scrolled() {
  // Track bars report through WM_HSCROLL to the form, which forwards it here.
  if (spec_.kind == ControlKind::TrackBar) Fire(OnChange);
}

void WinControl::Paint(HDC dc, const RECT& area) {
  // Everything invalid is painted white first, so any area outside the image, or an image not yet
  // drawn, shows white.
  const HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  FillRect(dc, &area, white);
  if (!canvas_) return;
  const HWND window = window_;
  (void)window;
  const raster::Rect r{area.left, area.top, area.right, area.bottom};
  // Clipping to the image keeps the row pointer and the counts inside the bitmap.
  const raster::Rect inside = raster::Intersect(r, {0, 0, image_.Width(), image_.Height()});
  if (inside.Empty()) return;
  BITMAPINFO info{};
  // The DIB spans the image's full width but only the clipped rows, starting at row inside.top.
  // That is why the source x is inside.left and the source y is 0.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), image_.Width(), -inside.Height(), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  SetDIBitsToDevice(dc, inside.left, inside.top, static_cast<DWORD>(inside.Width()),
                    static_cast<DWORD>(inside.Height()), inside.left, 0, 0,
                    static_cast<UINT>(inside.Height()), image_.Row(inside.top), &info, DIB_RGB_COLORS);
}

void WinControl::Present() {
  if (!canvas_) return;
  // Only a control that is showing copies its dirty area to the window.
  const raster::Rect dirty = canvas_->TakeDirty();
  if (Showing()) PresentArea(window_, image_, dirty);
}

}  // namespace forms::win32
