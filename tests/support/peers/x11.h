// The programs around the saver on X11, played by the tests and benchmarks:
// a screenshot tool, a screen-saver host's or another program's windows, a
// pixel probe. Each opens a connection of its own to the server DISPLAY
// names. Never linked into the player.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/raster.h"

typedef struct _XDisplay Display;

namespace peers {

// Whether an X server answers at display name (":42"); the connection is
// closed again at once.
bool DisplayAnswers(const std::string& name);

// The pixels of window (0: the root window) as they are on the server now;
// an empty bitmap when the window does not exist or is not viewable.
raster::Bitmap GrabWindow(std::uint64_t window = 0);

// The names of the atoms in a window's _NET_WM_STATE property
// ("_NET_WM_STATE_FULLSCREEN", ...); empty when it has none.
std::vector<std::string> WindowStates(std::uint64_t window);

// Writes a screenshot (or any bitmap) as an image file, by its extension.
bool SaveScreenshot(const raster::Bitmap& bitmap, const std::string& path);

// Single pixels of the root window, for code that polls until a picture
// appears: one connection kept open and a 1 x 1 read per pixel, cheap
// enough to call in a loop.
class ScreenProbe {
 public:
  // On the server DISPLAY names. Throws std::runtime_error without one.
  ScreenProbe();
  ScreenProbe(const ScreenProbe&) = delete;
  ScreenProbe& operator=(const ScreenProbe&) = delete;
  ~ScreenProbe();

  // The pixel at (x, y) as 0xFFRRGGBB; 0 when it cannot be read.
  raster::Pixel At(int x, int y);

 private:
  Display* display_ = nullptr;
};

// A change to the screen as the X server reports it: one rectangle of one
// drawing request, from the DAMAGE extension's raw rectangles on the root
// window (which take in everything drawn into the windows on it).
struct ScreenChange {
  // The server's clock when it drew, in milliseconds; it wraps at 2^32.
  std::uint32_t serverMs = 0;
  // This process's clock when the report was read.
  std::chrono::steady_clock::time_point received;
  int x = 0, y = 0, width = 0, height = 0;
  // Whether this is the last rectangle of its request.
  bool last = true;
};

// Every change to the screen of the server DISPLAY names from construction
// on, for timing what another program shows from outside it. One
// connection of its own, read only when Next is called: the server keeps
// the reports meanwhile.
class ScreenChanges {
 public:
  // Throws std::runtime_error without a server or its DAMAGE extension.
  ScreenChanges();
  ScreenChanges(const ScreenChanges&) = delete;
  ScreenChanges& operator=(const ScreenChanges&) = delete;
  ~ScreenChanges();

  // The changes reported since the last call, waiting up to timeout for
  // the first; empty when none came or a signal interrupted the wait.
  std::vector<ScreenChange> Next(std::chrono::milliseconds timeout);

 private:
  Display* display_ = nullptr;
  unsigned long damage_ = 0;
  int eventBase_ = 0;
};

// A window another program might own: a plain child of the root window (or
// of parent) with a solid background, mapped and on the server when the
// constructor returns.
class X11Window {
 public:
  X11Window(int x, int y, int width, int height, raster::COLORREF background, std::uint64_t parent = 0);
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;
  ~X11Window();

  std::uint64_t Id() const { return window_; }
  // Destroys the window now (as a host does with its preview pane).
  void Destroy();
  // Gives the window the input focus, as another program taking it would.
  void TakeFocus();
  // Whether a mouse button was pressed on the window itself within timeout.
  bool WaitForButtonPress(std::chrono::milliseconds timeout);

 private:
  Display* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace peers
