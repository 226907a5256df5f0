// The login password checked through PAM, as screen lockers check it.
#pragma once

#include <memory>
#include <string>

#include "platform/host/password.h"

namespace host {

// The PAM service the saver authenticates with: "slidesaver" when the
// system has a file for it (in /etc/pam.d or /usr/lib/pam.d), otherwise
// "login", which every Debian-like system has and which asks for the
// login password through the usual common-auth stack.
std::string PamServiceName();

// Checks the password of the user running the program (by its user id,
// not $USER) through service. PAM's own delay after a wrong password
// (pam_faildelay, pam_unix) slows guessing; at least two seconds are asked
// for here as well.
std::unique_ptr<PasswordChecker> CreatePamChecker(const std::string& service = PamServiceName());

}  // namespace host
