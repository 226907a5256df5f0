// The password dialog of the Qt backend: what the screen-saver host shows
// when the saver may end only after the user's login password.
#pragma once

#include <span>
#include <string>

#include "platform/forms/qt/form.h"

namespace forms::qt {

// Application::AskPassword over form (on top of it when it fills the
// screen). The typed text is copied into secret; every copy the dialog
// made of it is overwritten before it returns.
int AskPasswordDialog(QtForm& form, const std::string& caption, const std::string& prompt,
                      std::span<char> secret);

}  // namespace forms::qt
