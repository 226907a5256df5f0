// The Win32 backend of the forms layer.
#pragma once

#include <memory>

#include "platform/forms/forms.h"

namespace forms::win32 {

// Creates the application and its main form; one at a time.
std::unique_ptr<forms::Application> CreateApplication();

}  // namespace forms::win32
