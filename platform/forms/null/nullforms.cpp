#include "platform/forms/null/nullforms.h"

#include <algorithm>

namespace forms::null {

gdi::Canvas& NullForm::ImageCanvas() {
  if (image_.Width() != client.Width() || image_.Height() != client.Height() || !canvas_) {
    image_.SetSize(client.Width(), client.Height(), gdi::PixelFromColor(color));
    canvas_ = std::make_unique<gdi::Canvas>(image_);
  }
  return *canvas_;
}

void NullForm::EmbedInto(std::uint64_t parent, const gdi::Rect& rect, bool inputEnabled) {
  arrangements.push_back("embed " + std::to_string(parent) + (inputEnabled ? " input" : " noinput"));
  client = {0, 0, rect.Width(), rect.Height()};
}

void NullForm::MakeDialog(int w, int h) {
  arrangements.push_back("dialog " + std::to_string(w) + "x" + std::to_string(h));
  client = {0, 0, w, h};
}

void NullForm::Show() {
  visible = true;
  if (OnShow) OnShow();
}

void NullForm::Hide() {
  if (!visible) return;
  visible = false;
  if (OnHide) OnHide();
}

void NullForm::Close() {
  ++closes;
  if (OnClose) OnClose();
  Hide();
  app_.Terminate();
}

NullTimer::~NullTimer() { std::erase(app_.timers, this); }

void NullTimer::SetInterval(int ms) {
  interval_ = ms;
  if (enabled_) due_ = app_.now + interval_;
}

void NullTimer::SetEnabled(bool enabled) {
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
    fn();
  }
  while (!input.empty()) {
    const Message m = input.front();
    input.pop_front();
    if (filter) filter(m);
    if (m.message == WM_KEYDOWN && form.OnKeyDown) form.OnKeyDown(static_cast<int>(m.wParam));
  }
}

void NullApplication::ProcessMessages() {
  ++processed;
  if (onProcessMessages) onProcessMessages(processed);
  DeliverPending();
  // Timers due by now fire from the nested loop too, as they do on screen.
  for (NullTimer* t : std::vector<NullTimer*>(timers)) {
    if (t->Enabled() && t->Due() <= now) t->Fire();
  }
}

void NullApplication::Advance(long long ms) {
  const long long end = now + ms;
  while (!terminated) {
    DeliverPending();
    NullTimer* next = nullptr;
    for (NullTimer* t : timers) {
      if (t->Enabled() && t->Due() <= end && (!next || t->Due() < next->Due())) next = t;
    }
    if (!next) break;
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

void NullApplication::GrabDesktop(gdi::Canvas& canvas) {
  canvas.SetBrushColor(desktopColor);
  canvas.FillRect({0, 0, canvas.Width(), canvas.Height()});
}

}  // namespace forms::null
