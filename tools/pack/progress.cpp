/*
 * Draws one self-overwriting progress line on stderr, only when stderr is a terminal. Update
 * always records a new total but draws only after a second since construction and at most every
 * 100 ms. Clear erases the line with a carriage return and erase-line escape. Finish clears and
 * stops all drawing, and the destructor calls it so the line never outlives the object.
 */
#include "tools/pack/progress.h"

#include <cstdio>
#include <utility>

#include "platform/shell/files.h"

namespace tools {

namespace {

constexpr auto kQuietFor = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

}  // namespace

Progress::Progress(std::string what, std::int64_t total)
    : what_(std::move(what)),
      total_(total),
      terminal_(shell::ErrorsGoToTerminal()),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

Progress::~Progress() { Finish(); }

void Progress::Clear() {
  if (shown_) std::fputs("\r\033[K", stderr);
  shown_ = false;
}

void Progress::Finish() {
  Clear();
  terminal_ = false;
}

void Progress::Update(std::int64_t done, std::int64_t bytes, std::int64_t total) {
  if (total >= 0) total_ = total;
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // last_ starts equal to start_, so the first redraw comes about one second in; later ones wait
  // 100 ms each.
  if (now - start_ < kQuietFor || now - last_ < kRedrawEvery) return;
  last_ = now;
  shown_ = true;
  if (bytes >= 0) {
    std::fprintf(stderr, "\r\033[K%lld of %lld %s, %.1f MB written", static_cast<long long>(done),
                 static_cast<long long>(total_), what_.c_str(),
                 static_cast<double>(bytes) / (1024.0 * 1024.0));
  } else {
    std::fprintf(stderr, "\r\033[K%lld of %lld %s", static_cast<long long>(done),
                 static_cast<long long>(total_), what_.c_str());
  }
  std::fflush(stderr);
}

}  // namespace tools
