// Held keys as Windows reports them: X11 repeats a held key as a release
// followed by a press, and a saver that ends on any key release would end
// while F2 is still held.
#pragma once

namespace forms::qt {

// Asks the X server to repeat held keys with presses alone (XKB's
// detectable auto-repeat) for the application's connection. Does nothing
// without an X server or XKB.
void RepeatKeysWithoutReleases();

}  // namespace forms::qt
