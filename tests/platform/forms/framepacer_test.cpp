// The frame pacer: which changed rectangles go to the screen at once, which
// wait for the next put, and that nothing that waits is ever lost.
#include "platform/forms/framepacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace formstest {
namespace {

using forms::FramePacer;
using raster::Rect;
using namespace std::chrono_literals;

// Reports the rectangle dirty at time at, measured from the clock's epoch, and lists the non-empty
// rectangles expected out of that call.
struct Step {
  Rect dirty;
  std::chrono::microseconds at;
  std::vector<Rect> put;  // what goes out, in order
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  // The rectangle still held back after the last step, read once through TakeWaiting.
  Rect waitingAtEnd;
};

// As these cases trace it, a frame 1000 µs or more after the last put goes at once, while closer
// frames wait and merge. For example, in the wipe case the frames at 5040 and 5080 wait, and at
// 6000 their union with the new column, {1,0,4,1080}, goes out. A far-away frame flushes what
// waits and then waits itself.
const Case kCases[] = {
    {"FirstFrameGoesAtOnce", {{{0, 0, 10, 10}, 5000us, {{0, 0, 10, 10}}}}, {}},
    {"ColumnsOfAWipeWaitAndGoTogether",
     {{{0, 0, 1, 1080}, 5000us, {{0, 0, 1, 1080}}},
      {{1, 0, 2, 1080}, 5040us, {}},
      {{2, 0, 3, 1080}, 5080us, {}},
      {{3, 0, 4, 1080}, 6000us, {{1, 0, 4, 1080}}},
      {{4, 0, 5, 1080}, 6100us, {}}},
     {4, 0, 5, 1080}},
    {"AFrameFarFromTheWaitingOnesPushesThemOutFirst",
     {{{0, 0, 10, 10}, 5000us, {{0, 0, 10, 10}}},
      {{10, 0, 20, 10}, 5100us, {}},
      {{1800, 1000, 1810, 1010}, 5200us, {{10, 0, 20, 10}}},
      {{1800, 1010, 1810, 1020}, 6200us, {{1800, 1000, 1810, 1020}}}},
     {}},
    {"AWholeFrameOverAWaitingOneAddsNothing",
     {{{0, 0, 1920, 1080}, 5000us, {{0, 0, 1920, 1080}}},
      {{0, 0, 1920, 1080}, 5500us, {}},
      {{0, 0, 1920, 1080}, 5900us, {}}},
     {0, 0, 1920, 1080}},
    {"AFrameWithoutChangesStillSendsWhatIsDue",
     {{{0, 0, 10, 10}, 5000us, {{0, 0, 10, 10}}},
      {{0, 10, 10, 20}, 5100us, {}},
      {{}, 5500us, {}},
      {{}, 6100us, {{0, 10, 10, 20}}},
      {{}, 7200us, {}}},
     {}},
    {"FramesFurtherApartThanTheIntervalEachGoAtOnce",
     {{{0, 0, 10, 10}, 5000us, {{0, 0, 10, 10}}},
      {{0, 10, 10, 20}, 6000us, {{0, 10, 10, 20}}},
      {{0, 20, 10, 30}, 8000us, {{0, 20, 10, 30}}}},
     {}},
};

class FramePacerTest : public ::testing::TestWithParam<Case> {};

TEST_P(FramePacerTest, PutsWhatIsDueAndKeepsTheRest) {
  const Case& c = GetParam();
  FramePacer pacer;
  const FramePacer::Clock::time_point start{};
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    std::vector<Rect> put;
    // Frame may return empty rectangles; only the non-empty ones are compared.
    for (const Rect& r : pacer.Frame(s.dirty, start + s.at)) {
      if (!r.Empty()) put.push_back(r);
    }
    EXPECT_EQ(put, s.put) << "step " << i;
  }
  // TakeWaiting hands over the held rectangle and clears it, so a second call gives an empty one.
  EXPECT_EQ(pacer.TakeWaiting(), c.waitingAtEnd);
  EXPECT_EQ(pacer.TakeWaiting(), Rect{});
}

// Each instantiation is named after its case, so a failure names the sequence.
INSTANTIATE_TEST_SUITE_P(Sequences, FramePacerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace formstest
