// Controls of the Qt backend: the widgets a form's control table asks for,
// the set of them a form keeps, and the owned dialog form (the about box).
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/forms.h"

namespace forms::qt {

class QtControl;

// The controls of one form, built from its table onto its widget. Image
// controls are presented whenever the event loop wakes (ProcessMessages
// and the idle loop): only what their canvases marked dirty.
class ControlSet {
 public:
  ControlSet();
  ~ControlSet();
  ControlSet(const ControlSet&) = delete;
  ControlSet& operator=(const ControlSet&) = delete;

  void Build(QWidget& root, std::span<const ControlSpec> specs);
  Control* Find(std::string_view name);
  void PresentImages();

 private:
  std::vector<std::unique_ptr<QtControl>> controls_;
  QMetaObject::Connection awake_;
};

// The font for family at pixelHeight when the system has it; otherwise a
// CJK font from the system at a height that keeps the same captions whole
// in the same places.
QFont DialogFont(const std::string& family, int pixelHeight);

// A dialog owned by another form's window, shown modally.
std::unique_ptr<Form> CreateOwnedDialog(QWidget* owner);

}  // namespace forms::qt
