/*
 * Classifies input events: a visitor over the event variant decides whether an event ends the
 * saver, comparing pointer moves with the start position, and a second test picks out plain key
 * presses.
 */
#include "slideshow/input.h"

#include <cstdlib>
#include <variant>

namespace slidesaver {

namespace {

struct EndsSaver {
  raster::Point startPos;

  bool operator()(const forms::KeyEvent&) const { return true; }
  bool operator()(const forms::ButtonEvent& button) const { return button.down; }
  bool operator()(const forms::PointerMove& move) const {
    // Strictly more than the jitter: with kMouseJitter 5, x going from 100 to 105 keeps the saver,
    // 106 ends it.
    return std::abs(move.at.x - startPos.x) > kMouseJitter || std::abs(move.at.y - startPos.y) > kMouseJitter;
  }
  bool operator()(const forms::Activation&) const { return true; }
};

}  // namespace

bool InputEndsSaver(const forms::InputEvent& input, raster::Point startPos) {
  return std::visit(EndsSaver{startPos}, input);
}

bool PressesKey(const forms::InputEvent& input, forms::Key key) {
  const auto* event = std::get_if<forms::KeyEvent>(&input);
  return event && event->down && !event->systemKey && event->key == key;
}

}  // namespace slidesaver
