#include "tools/render/demo_music.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <string_view>
#include <utility>

namespace tools {

namespace {

void PutBig(std::vector<unsigned char>& v, std::uint32_t x, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) v.push_back(static_cast<unsigned char>(x >> (8 * i)));
}
void PutLittle(std::vector<unsigned char>& v, std::uint32_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(static_cast<unsigned char>(x >> (8 * i)));
}
// Byte by byte: a range insert here draws a bogus -Wstringop-overflow from GCC 12.
void PutText(std::vector<unsigned char>& v, std::string_view s) {
  for (char c : s) v.push_back(static_cast<unsigned char>(c));
}

// A MIDI variable-length quantity: seven bits a byte, most significant first.
void PutVariable(std::vector<unsigned char>& v, std::uint32_t x) {
  unsigned char bytes[5];
  int n = 0;
  do {
    bytes[n++] = static_cast<unsigned char>(x & 0x7f);
    x >>= 7;
  } while (x != 0);
  while (n-- > 0) v.push_back(static_cast<unsigned char>(bytes[n] | (n > 0 ? 0x80 : 0)));
}

constexpr std::uint32_t kTicksPerQuarter = 480;
constexpr std::uint32_t kEighth = kTicksPerQuarter / 2;
constexpr std::uint32_t kBar = 8 * kEighth;
constexpr std::uint32_t kMicrosecondsPerQuarter = 714286;  // 84 beats a minute

constexpr unsigned char kPiano = 0;    // channel of the melody and the broken chords
constexpr unsigned char kStrings = 1;  // channel of the held chords

struct MidiEvent {
  std::uint32_t tick;
  bool noteOff;  // sorts before a note starting on the same tick
  std::vector<unsigned char> bytes;
};

class Score {
 public:
  void Note(unsigned char channel, int key, std::uint32_t start, std::uint32_t length, int velocity) {
    const auto k = static_cast<unsigned char>(key), vel = static_cast<unsigned char>(velocity);
    events_.push_back({start, false, {static_cast<unsigned char>(0x90 | channel), k, vel}});
    events_.push_back({start + length, true, {static_cast<unsigned char>(0x80 | channel), k, 0}});
  }
  void AtStart(std::vector<unsigned char> bytes) { events_.push_back({0, false, std::move(bytes)}); }

  // The track's events in time order, each after its delta time.
  std::vector<unsigned char> Track() {
    std::stable_sort(events_.begin(), events_.end(), [](const MidiEvent& a, const MidiEvent& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.noteOff > b.noteOff;
    });
    std::vector<unsigned char> track;
    std::uint32_t now = 0;
    for (const MidiEvent& e : events_) {
      PutVariable(track, e.tick - now);
      now = e.tick;
      track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
    track.insert(track.end(), {0, 0xff, 0x2f, 0});  // end of track
    return track;
  }

 private:
  std::vector<MidiEvent> events_;
};

struct Chord {
  int bass;      // held by the strings an octave below the triad
  int triad[3];  // close voicing around middle C
};

}  // namespace

std::vector<unsigned char> DemoTuneMidi() {
  const Chord C{48, {60, 64, 67}}, G{43, {59, 62, 67}}, Am{45, {60, 64, 69}}, F{41, {60, 65, 69}};
  const Chord bars[] = {C, G, Am, F, C, F, G, G, C};
  // The melody: key (0 a rest) and length in eighths, eight eighths a bar.
  struct Step {
    int key, eighths;
  };
  const Step melody[] = {
      {76, 2}, {79, 2}, {76, 2}, {72, 2},  // C
      {74, 3}, {72, 1}, {71, 2}, {74, 2},  // G
      {72, 2}, {76, 2}, {81, 3}, {79, 1},  // Am
      {77, 2}, {76, 1}, {74, 1}, {72, 4},  // F
      {76, 2}, {79, 2}, {84, 3}, {83, 1},  // C
      {81, 2}, {79, 2}, {77, 2}, {81, 2},  // F
      {79, 3}, {77, 1}, {76, 2}, {74, 2},  // G
      {74, 4}, {71, 2}, {74, 2},           // G
      {72, 8},                             // C, held to the end
  };

  Score score;
  const std::string_view name = "Slidesaver demo tune";
  std::vector<unsigned char> title = {0xff, 0x03, static_cast<unsigned char>(name.size())};
  PutText(title, name);
  score.AtStart(title);
  score.AtStart({0xff, 0x51, 0x03, static_cast<unsigned char>(kMicrosecondsPerQuarter >> 16),
                 static_cast<unsigned char>(kMicrosecondsPerQuarter >> 8),
                 static_cast<unsigned char>(kMicrosecondsPerQuarter)});
  score.AtStart({0xff, 0x58, 0x04, 4, 2, 24, 8});  // 4/4
  // Acoustic grand piano and string ensemble, with some reverb.
  score.AtStart({0xc0 | kPiano, 0});
  score.AtStart({0xc0 | kStrings, 48});
  score.AtStart({0xb0 | kPiano, 7, 100});
  score.AtStart({0xb0 | kStrings, 7, 76});
  score.AtStart({0xb0 | kPiano, 91, 48});
  score.AtStart({0xb0 | kStrings, 91, 64});

  std::uint32_t at = 0;
  for (const Step& s : melody) {
    const std::uint32_t length = static_cast<std::uint32_t>(s.eighths) * kEighth;
    if (s.key != 0) score.Note(kPiano, s.key, at, length - kEighth / 8, 92);
    at += length;
  }
  const std::size_t last = std::size(bars) - 1;
  for (std::size_t b = 0; b < std::size(bars); ++b) {
    const Chord& chord = bars[b];
    const std::uint32_t start = static_cast<std::uint32_t>(b) * kBar;
    score.Note(kStrings, chord.bass, start, kBar, 50);
    for (int key : chord.triad) score.Note(kStrings, key, start, kBar, 44);
    // Broken chord in eighths: bass, then up and down the triad; the last
    // bar climbs once and lets the top note ring.
    const int pattern[8] = {chord.bass + 12, chord.triad[0], chord.triad[1], chord.triad[2],
                            chord.triad[1],  chord.triad[0], chord.triad[1], chord.triad[2]};
    for (std::uint32_t e = 0; e < (b == last ? 4u : 8u); ++e) {
      const std::uint32_t length = b == last && e == 3 ? 5 * kEighth : kEighth;
      score.Note(kPiano, pattern[e], start + e * kEighth, length, e == 0 ? 60 : 50);
    }
  }

  const std::vector<unsigned char> track = score.Track();
  std::vector<unsigned char> file;
  PutText(file, "MThd");
  PutBig(file, 6, 4);
  PutBig(file, 0, 2);  // format 0: one track
  PutBig(file, 1, 2);
  PutBig(file, kTicksPerQuarter, 2);
  PutText(file, "MTrk");
  PutBig(file, static_cast<std::uint32_t>(track.size()), 4);
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

std::vector<unsigned char> ChimesWav() {
  constexpr int kRate = 22050;
  constexpr double kSeconds = 6.0;
  const std::size_t count = static_cast<std::size_t>(kRate * kSeconds);
  std::vector<double> wave(count, 0.0);

  // A bell: a few inharmonic partials, the higher ones dying away sooner.
  struct Partial {
    double ratio, amplitude, decay;
  };
  constexpr Partial kBell[] = {{1.0, 1.0, 1.6}, {2.0, 0.45, 0.9}, {3.01, 0.22, 0.5}, {4.2, 0.1, 0.3}};
  const auto strike = [&](double start, double frequency, double loudness) {
    const std::size_t first = static_cast<std::size_t>(start * kRate);
    for (std::size_t i = first; i < count; ++i) {
      const double t = static_cast<double>(i - first) / kRate;
      const double attack = std::min(1.0, t / 0.004);
      double v = 0;
      for (const Partial& p : kBell) {
        v += p.amplitude * std::exp(-t / p.decay) * std::sin(2 * std::numbers::pi * frequency * p.ratio * t);
      }
      wave[i] += loudness * attack * v;
    }
  };
  const double c5 = 523.25, e5 = 659.26, g5 = 783.99, c6 = 1046.5;
  strike(0.0, c5, 1.0);
  strike(0.4, e5, 0.9);
  strike(0.8, g5, 0.85);
  strike(1.2, c6, 0.8);
  for (double f : {c5, e5, g5, c6}) strike(2.0, f, 0.55);

  // Peak at 60% of full scale, and a short fade so the end does not click.
  double peak = 0;
  for (double v : wave) peak = std::max(peak, std::fabs(v));
  const double scale = 0.6 * 32767 / peak;
  const std::size_t fade = static_cast<std::size_t>(0.25 * kRate);

  std::vector<unsigned char> file;
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(count * 2);
  PutText(file, "RIFF");
  PutLittle(file, 36 + dataBytes, 4);
  PutText(file, "WAVEfmt ");
  PutLittle(file, 16, 4);
  PutLittle(file, 1, 2);  // PCM
  PutLittle(file, 1, 2);  // mono
  PutLittle(file, kRate, 4);
  PutLittle(file, kRate * 2, 4);  // bytes a second
  PutLittle(file, 2, 2);          // bytes a frame
  PutLittle(file, 16, 2);
  PutText(file, "data");
  PutLittle(file, dataBytes, 4);
  for (std::size_t i = 0; i < count; ++i) {
    const double gain = i + fade > count ? static_cast<double>(count - i) / static_cast<double>(fade) : 1.0;
    const auto sample = static_cast<std::int16_t>(std::lround(wave[i] * scale * gain));
    PutLittle(file, static_cast<std::uint16_t>(sample), 2);
  }
  return file;
}

}  // namespace tools
