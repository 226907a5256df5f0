// Input through xdotool, as a person at the keyboard and mouse would give it.
#include <optional>

#include "tests/support/process.h"
#include "tests/support/x11.h"

namespace testsupport {

bool Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess xdotool(argv);
  const std::optional<int> status = xdotool.Wait(std::chrono::seconds(10));
  return status && *status == 0;
}

bool MouseMove(int x, int y) { return Xdotool({"mousemove", std::to_string(x), std::to_string(y)}); }

bool Key(const std::string& keys) { return Xdotool({"key", keys}); }

bool Click(int button) { return Xdotool({"click", std::to_string(button)}); }

}  // namespace testsupport
