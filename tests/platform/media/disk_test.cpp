// The SDL player on SDL's disk driver, which writes the mixed samples to a
// file: each melody, played to its end, leaves sound in it. For MIDI this is
// the proof that the sound font was found and used.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "player_fixture.h"

namespace slidesaver::testing {
namespace {

using media::NotifyValue;

struct AudibleCase {
  const char* name;
  Bytes (*make)();
  double minPeak, maxPeak;  // of full scale
};

void PrintTo(const AudibleCase& c, std::ostream* os) { *os << c.name; }

class DiskPlayTest : public PlayerTest, public ::testing::WithParamInterface<AudibleCase> {
 protected:
  void ChooseDriver() override {
    output_ = dir_ + "/mixed.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
  }
  std::string output_;
};

TEST_P(DiskPlayTest, TheMelodyIsHeard) {
  const AudibleCase& c = GetParam();
  Start(Write(c.name, c.make()), true);
  ASSERT_TRUE(RunUntilReports(1));
  EXPECT_EQ(Values(), std::vector{NotifyValue::Successful});
  ASSERT_TRUE(media::SdlDeviceTakesSigned16()) << "the samples below are read as 16-bit";
  player_.reset();  // closes the device and its file

  const Bytes raw = ReadBytes(output_);
  const std::size_t count = raw.size() / 2;
  ASSERT_GT(count, 0u);
  double peak = 0, sumSquares = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::int16_t s;
    std::memcpy(&s, raw.data() + 2 * i, 2);
    const double v = s / 32768.0;
    peak = std::max(peak, std::abs(v));
    sumSquares += v * v;
  }
  const double rms = std::sqrt(sumSquares / static_cast<double>(count));
  EXPECT_GE(peak, c.minPeak);
  EXPECT_LE(peak, c.maxPeak);
  // Over the whole file, silence before and after included.
  EXPECT_GT(rms, c.minPeak / 20) << "peak " << peak;
}

INSTANTIATE_TEST_SUITE_P(Formats, DiskPlayTest,
                         // The WAV's peak comes through untouched; the synthesised ones need only
                         // be clearly audible.
                         ::testing::Values(AudibleCase{"tone.wav", ShortTone, 0.45, 0.55},
                                           AudibleCase{"notes.mid", ThreeNotes, 0.03, 1.0},
                                           AudibleCase{"hum.mp3", ShortHum, 0.03, 1.0}),
                         [](const auto& info) { return SafeName(info.param.name); });

}  // namespace
}  // namespace slidesaver::testing
