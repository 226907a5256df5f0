// The Qt 6 Widgets backend of the forms layer, for X11 (and Qt's offscreen
// platform in tests).
#pragma once

#include <memory>

#include "platform/forms/forms.h"

class QWidget;

namespace forms::qt {

// Creates the QApplication and the main form. argc and argv must outlive the
// application, as Qt keeps referring to them. Only one application may exist
// at a time.
std::unique_ptr<forms::Application> CreateApplication(int& argc, char** argv);

// The widget behind a form of this backend, for other Qt code of the
// platform layer that puts controls on it; nullptr for any other form.
QWidget* FormWidget(forms::Form& form);

}  // namespace forms::qt
