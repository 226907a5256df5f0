// The choice of the window system, the same on every system.
#include "app/backends.h"

#include <string_view>

namespace slidesaver {

namespace {

// Joins the names with ", " for the message when the request matches none; two systems a and b
// give "a, b", one gives its name alone.
std::string Names(std::span<const WindowSystem> systems) {
  std::string names;
  for (const WindowSystem& system : systems) names += (names.empty() ? "" : ", ") + std::string(system.name);
  return names;
}

}  // namespace

WindowSystemChoice ChooseWindowSystem(std::span<const WindowSystem> systems, const char* requested) {
  if (requested && *requested) {
    for (const WindowSystem& system : systems) {
      // Only the system of exactly the requested name is asked; when it does not answer, the
      // choice fails rather than trying the others.
      if (std::string_view(system.name) != requested) continue;
      if (system.answers()) return {&system, {}};
      return {nullptr, "SLIDESAVER_BACKEND=" + std::string(requested) + ", but " + system.name +
                           " does not answer: it needs " + system.needs};
    }
    return {nullptr, "SLIDESAVER_BACKEND=" + std::string(requested) +
                         " names no window system; known: " + Names(systems)};
  }
  std::string needs;
  for (const WindowSystem& system : systems) {
    if (system.answers()) return {&system, {}};
    // Each system that does not answer adds what it needs, separated by "; ".
    needs += (needs.empty() ? "" : "; ") + std::string(system.name) + " needs " + system.needs;
  }
  return {nullptr, "no window system answers: " + needs};
}

}  // namespace slidesaver
