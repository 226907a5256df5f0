#include "tests/support/melodies.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace slidesaver::testing {
namespace {

void Put(Bytes& b, const char* text) {
  for (; *text != '\0'; ++text) b.push_back(static_cast<std::uint8_t>(*text));
}
void PutLE(Bytes& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutBE(Bytes& b, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Writes bit fields most significant bit first, as MPEG audio stores them.
class BitWriter {
 public:
  explicit BitWriter(Bytes& out) : out_(out) {}
  void Put(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ % 8 == 0) out_.push_back(0);
      if ((value >> i) & 1) out_.back() |= static_cast<std::uint8_t>(0x80 >> (used_ % 8));
      ++used_;
    }
  }

 private:
  Bytes& out_;
  int used_ = 0;
};

}  // namespace

Bytes SineWav(double seconds, double hertz, double peak) {
  constexpr int rate = 44100;
  const int samples = static_cast<int>(seconds * rate);
  Bytes b;
  Put(b, "RIFF");
  PutLE(b, 36 + 2 * samples, 4);
  Put(b, "WAVEfmt ");
  PutLE(b, 16, 4);
  PutLE(b, 1, 2);  // PCM
  PutLE(b, 1, 2);  // mono
  PutLE(b, rate, 4);
  PutLE(b, rate * 2, 4);  // bytes a second
  PutLE(b, 2, 2);         // bytes a frame
  PutLE(b, 16, 2);
  Put(b, "data");
  PutLE(b, 2 * samples, 4);
  for (int i = 0; i < samples; ++i) {
    const double v = peak * 32767.0 * std::sin(2 * std::numbers::pi * hertz * i / rate);
    PutLE(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v))), 2);
  }
  return b;
}

Bytes NotesMidi(const std::vector<int>& keys) {
  constexpr int quarter = 96;   // ticks a beat; the default tempo is 120 beats a minute
  Bytes track{0x00, 0xC0, 19};  // channel 1: church organ
  for (int key : keys) {
    const auto k = static_cast<std::uint8_t>(key);
    track.insert(track.end(), {0x00, 0x90, k, 100});                                   // note on
    track.insert(track.end(), {static_cast<std::uint8_t>(quarter / 4), 0x80, k, 64});  // off 1/8 s later
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});  // end of track
  Bytes b;
  Put(b, "MThd");
  PutBE(b, 6, 4);
  PutBE(b, 0, 2);  // format 0
  PutBE(b, 1, 2);  // one track
  PutBE(b, quarter, 2);
  Put(b, "MTrk");
  PutBE(b, static_cast<std::uint32_t>(track.size()), 4);
  b.insert(b.end(), track.begin(), track.end());
  return b;
}

Bytes HumMp3(int frames) {
  constexpr int frameBytes = 144 * 128000 / 44100;  // 417, no padding
  constexpr int line = 20;                          // the one spectral line that sounds
  // Main data of one granule: no scale factors (scalefac_compress 0), no big
  // values, then count1 quadruples in table B, whose code for the values
  // vwxy is the four bits of vwxy inverted, each non-zero value followed by
  // its sign bit.
  constexpr int zeroQuads = line / 4;
  constexpr int granuleBits = zeroQuads * 4 + 4 + 1;
  Bytes b;
  for (int f = 0; f < frames; ++f) {
    Bytes frame{0xFF, 0xFB, 0x90, 0xC0};  // MPEG-1 Layer III, no CRC, 128 kbit/s, 44100 Hz, mono
    BitWriter side(frame);
    side.Put(0, 9);  // main_data_begin: the main data starts in this frame
    side.Put(0, 5);  // private bits
    side.Put(0, 4);  // scfsi
    for (int granule = 0; granule < 2; ++granule) {
      side.Put(granuleBits, 12);  // part2_3_length
      side.Put(0, 9);             // big_values
      side.Put(202, 8);           // global_gain: peaks near a quarter of full scale
      side.Put(0, 4);             // scalefac_compress
      side.Put(0, 1);             // window_switching_flag: one long block
      side.Put(0, 15);            // table_select x 3
      side.Put(0, 4);             // region0_count
      side.Put(0, 3);             // region1_count
      side.Put(0, 1);             // preflag
      side.Put(0, 1);             // scalefac_scale
      side.Put(1, 1);             // count1table_select: table B
    }
    Bytes main;
    BitWriter data(main);
    for (int granule = 0; granule < 2; ++granule) {
      for (int q = 0; q < zeroQuads; ++q) data.Put(0b1111, 4);  // 0000
      data.Put(0b0111, 4);                                      // 1000: v = 1 ...
      data.Put(0, 1);                                           // ... positive
    }
    frame.insert(frame.end(), main.begin(), main.end());
    frame.resize(frameBytes, 0);
    b.insert(b.end(), frame.begin(), frame.end());
  }
  return b;
}

}  // namespace slidesaver::testing
