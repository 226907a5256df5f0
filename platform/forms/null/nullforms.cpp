/*
 * The screenless backend at work: forms write their arrangements down instead of drawing, controls
 * keep their values and act when a test clicks them, and a fake millisecond clock drives the
 * timers. NullApplication holds raw lists of live timers and monitor forms, which NullTimer and
 * NullForm destructors erase themselves from. ProcessMessages presents image controls, runs the
 * test hook, delivers posted calls and then queued input, and fires due timers. Advance moves the
 * clock from one due timer to the next.
 */
#include "platform/forms/null/nullforms.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <variant>

namespace forms::null {

raster::Canvas& NullForm::ImageCanvas() {
  // When the client size differs from the bitmap (say MakeDialog(400, 300) after the default
  // 320x240), the bitmap is refilled with the form's colour and a new canvas replaces the old one,
  // so what was drawn is lost.
  if (image_.Width() != client.Width() || image_.Height() != client.Height() || !canvas_) {
    image_.SetSize(client.Width(), client.Height(), raster::PixelFromColor(color));
    canvas_ = std::make_unique<raster::Canvas>(image_);
  }
  return *canvas_;
}

void NullForm::ImageTextOut(int x, int y, const std::string& utf8) {
  // Going through ImageCanvas makes the canvas when there is none yet, so its brush colour can be
  // recorded with the text.
  texts.push_back({x, y, utf8, ImageCanvas().BrushColor()});
}

void NullForm::EmbedInto(std::uint64_t parent, const raster::Rect& rect, bool inputEnabled) {
  arrangements.push_back("embed " + std::to_string(parent) + (inputEnabled ? " input" : " noinput"));
  // Only the size of rect is kept; the client rectangle starts at (0, 0).
  client = {0, 0, rect.Width(), rect.Height()};
}

// Only monitor forms are in that list; for any other form nothing is erased.
NullForm::~NullForm() { std::erase(app_.monitorForms, this); }

void NullForm::MakeFullScreenOn(const raster::Rect& monitor) {
  arrangements.push_back("fullscreen on " + std::to_string(monitor.left) + "," + std::to_string(monitor.top) +
                         " " + std::to_string(monitor.Width()) + "x" + std::to_string(monitor.Height()));
  client = {0, 0, monitor.Width(), monitor.Height()};
}

void NullForm::MakeDialog(int w, int h) {
  arrangements.push_back("dialog " + std::to_string(w) + "x" + std::to_string(h));
  client = {0, 0, w, h};
}

void NullForm::MakeOwnedBy(std::uint64_t nativeOwner) {
  arrangements.push_back("owned by " + std::to_string(nativeOwner));
}

void NullForm::Show() {
  visible = true;
  if (OnShow) OnShow();
}

void NullForm::Hide() {
  // A form that is already hidden raises no second OnHide, for example when ShowModal's Hide
  // follows a Close made inside the modal hook.
  if (!visible) return;
  visible = false;
  if (OnHide) OnHide();
}

void NullForm::Close() {
  ++closes;
  if (OnClose) OnClose();
  Hide();
  // Forms made by CreateOwnedForm or CreateMonitorForm are owned, so closing them leaves the
  // application running.
  if (!owned_) app_.Terminate();
}

void NullForm::CreateControls(std::span<const ControlSpec> specs) {
  for (const ControlSpec& spec : specs) {
    // A parent's row must come earlier in the table; an unknown name throws.
    if (*spec.parent && !Find(spec.parent)) throw std::logic_error(std::string("no parent ") + spec.parent);
    controls_.push_back(std::make_unique<NullControl>(spec));
  }
}

NullControl* NullForm::Find(std::string_view name) {
  for (auto& c : controls_) {
    // The const char* is compared by its text. With duplicate names, the first control wins.
    if (c->Spec().name == name) return c.get();
  }
  return nullptr;
}

bool NullForm::PressKey(Key key) {
  // Keys other than Return and Escape give 0, and nothing is pressed. The first matching button
  // decides the result, even when it is hidden or disabled and Click returns false.
  const unsigned flag = key == Key::Return ? kDefaultButton : key == Key::Escape ? kCancelButton : 0u;
  for (auto& c : controls_) {
    if (flag && (c->Spec().flags & flag) && c->Spec().kind == ControlKind::Button) return c->Click();
  }
  return false;
}

void NullForm::PresentControls() {
  for (auto& c : controls_) {
    if (c->Spec().kind == ControlKind::Image) c->Present();
  }
}

std::unique_ptr<Form> NullForm::CreateOwnedForm() { return std::make_unique<NullForm>(app_, true); }

void NullForm::ShowModal() {
  ++modalShows;
  Show();
  // The hook stands for the user's time with the dialog. Without it the form is shown and hidden
  // at once.
  if (app_.onShowModal) app_.onShowModal(*this);
  Hide();
}

NullControl::NullControl(const ControlSpec& spec) : spec_(spec), caption_(spec.caption) {
  visible_ = !(spec.flags & kHidden);
  checked_ = spec.kind == ControlKind::CheckBox && spec.value != 0;
  // Position takes the design value for every kind, while checked and the index take it only for
  // CheckBox and ComboBox. Splitting "a\n\nb" gives three items, the middle one empty; a trailing
  // '\n' adds none.
  position_ = spec.value;
  std::string_view items = spec.items;
  while (!items.empty()) {
    const std::size_t end = items.find('\n');
    items_.emplace_back(items.substr(0, end));
    items = end == std::string_view::npos ? std::string_view() : items.substr(end + 1);
  }
  itemChecks_.assign(items_.size(), false);
  if (spec.kind == ControlKind::ComboBox) index_ = spec.value;
}

void NullControl::SetPosition(int p) {
  // The value is clamped only when min < max: min 1 and max 10 turn 15 into 10, while the default
  // 0..0 keeps any value.
  if (spec_.min < spec_.max) p = std::clamp(p, spec_.min, spec_.max);
  position_ = p;
}

// An index outside the items means no selection.
void NullControl::SetItemIndex(int i) { index_ = i >= 0 && i < ItemCount() ? i : -1; }

void NullControl::SetItems(const std::vector<std::string>& items) {
  items_ = items;
  itemChecks_.assign(items_.size(), false);
  index_ = -1;
}

bool NullControl::ItemChecked(int i) const {
  return i >= 0 && i < ItemCount() && itemChecks_[static_cast<std::size_t>(i)];
}

void NullControl::SetItemChecked(int i, bool c) {
  if (i >= 0 && i < ItemCount()) itemChecks_[static_cast<std::size_t>(i)] = c;
}

raster::Canvas& NullControl::Canvas() {
  if (spec_.kind != ControlKind::Image) throw std::logic_error(std::string(spec_.name) + " is no image");
  if (!canvas_) {
    // The control is opaque white at its spec size; a size of 0 gives an empty bitmap.
    image_.SetSize(spec_.width, spec_.height, 0xffffffffu);
    canvas_ = std::make_unique<raster::Canvas>(image_);
  }
  return *canvas_;
}

bool NullControl::Click() {
  if (!Acts()) return false;
  if (spec_.kind == ControlKind::CheckBox) checked_ = !checked_;
  if (OnClick) OnClick();
  return true;
}

bool NullControl::ClickItem(int index) {
  if (!Acts() || index < 0 || index >= ItemCount()) return false;
  // OnClick runs for every item click, OnChange only when the selection moved.
  const bool changed = index != index_;
  index_ = index;
  if (OnClick) OnClick();
  if (changed && OnChange) OnChange();
  return true;
}

bool NullControl::ChangeTo(int value) {
  if (!Acts()) return false;
  if (spec_.kind == ControlKind::ComboBox) {
    SetItemIndex(value);
  } else {
    SetPosition(value);
  }
  // OnChange runs even when the value was clamped or did not change.
  if (OnChange) OnChange();
  return true;
}

bool NullControl::Present() {
  // TakeDirty clears the dirty area, so presents counts only frames with something new.
  if (!canvas_ || canvas_->TakeDirty().Empty()) return false;
  ++presents;
  return true;
}

NullTimer::~NullTimer() { std::erase(app_.timers, this); }

void NullTimer::SetInterval(int ms) {
  interval_ = ms;
  // Changing the interval of an enabled timer restarts its period from now.
  if (enabled_) due_ = app_.now + interval_;
}

void NullTimer::SetEnabled(bool enabled) {
  // Enabling a timer that is already enabled keeps its due time.
  if (enabled && !enabled_) due_ = app_.now + interval_;
  enabled_ = enabled;
}

void NullTimer::Fire() {
  due_ = app_.now + interval_;
  if (OnTimer) OnTimer();
}

NullApplication::NullApplication() = default;
NullApplication::~NullApplication() = default;

std::unique_ptr<Timer> NullApplication::CreateTimer() {
  auto t = std::make_unique<NullTimer>(*this);
  timers.push_back(t.get());
  return t;
}

void NullApplication::DeliverPending() {
  while (!posted.empty()) {
    auto fn = std::move(posted.front());
    posted.pop_front();
    // Moving the call out first lets it post more calls, and this loop runs those too.
    fn();
  }
  while (!input.empty()) {
    const InputEvent event = input.front();
    input.pop_front();
    if (filter) filter(event);
    const auto* key = std::get_if<KeyEvent>(&event);
    // The filter sees every event; only presses that are not system keys go on to the form.
    if (!key || !key->down || key->systemKey) continue;
    // A dialog's default and cancel buttons take Enter and Esc first.
    if (!form.PressKey(key->key) && form.OnKeyDown) form.OnKeyDown(*key);
  }
}

std::unique_ptr<Form> NullApplication::CreateMonitorForm() {
  auto f = std::make_unique<NullForm>(*this, true);
  monitorForms.push_back(f.get());
  return f;
}

void NullApplication::SetMonitors(std::vector<raster::Rect> now) {
  monitors = std::move(now);
  // Calling a copy lets the handler replace OnMonitorsChanged while it runs.
  if (auto handler = OnMonitorsChanged) handler();
}

void NullApplication::ProcessMessages() {
  ++processed;
  form.PresentControls();
  if (onProcessMessages) onProcessMessages(processed);
  DeliverPending();
  // Timers due by now fire from the nested loop too, as they do on screen.
  for (NullTimer* t : std::vector<NullTimer*>(timers)) {
    if (t->Enabled() && t->Due() <= now) t->Fire();
  }
}

// A 100 ms timer enabled at 0 fires at 100 and 200 during Advance(250), and the clock ends at 250.
// After a termination the clock stays at the last firing.
void NullApplication::Advance(long long ms) {
  const long long end = now + ms;
  while (!terminated) {
    DeliverPending();
    NullTimer* next = nullptr;
    for (NullTimer* t : timers) {
      if (t->Enabled() && t->Due() <= end && (!next || t->Due() < next->Due())) next = t;
    }
    if (!next) break;
    // The max keeps an overdue timer from moving the clock back.
    now = std::max(now, next->Due());
    next->Fire();
  }
  if (!terminated) now = std::max(now, end);
}

int NullApplication::Run() {
  Advance(limit);
  return 0;
}

void NullApplication::MessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon) {
  boxes.push_back({text, caption, icon});
  if (onMessageBox) onMessageBox(text);
}

int NullApplication::AskPassword(const std::string&, const std::string& prompt, std::span<char> secret) {
  ++passwordAsks;
  if (!onAskPassword) return -1;
  std::optional<std::string> typed = onAskPassword(prompt);
  // On Cancel or text too long for it, secret is left untouched.
  if (!typed || typed->size() > secret.size()) return -1;
  std::copy(typed->begin(), typed->end(), secret.begin());
  return static_cast<int>(typed->size());
}

void NullApplication::GrabDesktop(raster::Canvas& canvas, raster::Point origin) {
  grabOrigins.push_back(origin);
  canvas.SetBrushColor(desktopColor);
  // Only the origin is recorded; the whole canvas is filled with desktopColor.
  canvas.FillRect({0, 0, canvas.Width(), canvas.Height()});
}

}  // namespace forms::null
