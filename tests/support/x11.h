// X11 helpers for GUI tests: the X11 peers of tests/support/peers (screenshots,
// windows that play another program's, a pixel probe) and input through
// xdotool.
#pragma once

#include <string>
#include <vector>

#include "tests/support/peers/x11.h"

namespace testsupport {

using peers::DisplayAnswers;
using peers::GrabWindow;
using peers::SaveScreenshot;
using peers::ScreenProbe;
using peers::WindowStates;
using peers::X11Window;

// xdotool on DISPLAY; true when it ran and succeeded within ten seconds.
bool Xdotool(const std::vector<std::string>& args);
bool MouseMove(int x, int y);
// Key names as xdotool knows them: "Escape", "F1", "a", "alt+x".
bool Key(const std::string& keys);
// 1 left, 2 middle, 3 right.
bool Click(int button);

}  // namespace testsupport
