// Program start of the player: the application titled "Screen Saver", the
// screen-saver host deciding the mode from the command line, the saver
// window, and the message loop.
#pragma once

namespace slidesaver {

// The whole program; returns its exit code.
int RunSaver(int argc, char** argv);

}  // namespace slidesaver
