/*
 * Computes a Standard MIDI File's playing time from its bytes. The header gives the track count
 * and the time division. Each MTrk chunk is walked event by event to find its last tick, and
 * set-tempo events from all tracks are collected into one tick-ordered map. The longest track's
 * ticks are then turned into seconds, either by SMPTE frame rate or by adding up the spans between
 * tempo changes. Returns nullopt on a short header, data with no status, or an unusable division.
 */
#include "platform/media/midilength.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace media {

namespace {

std::uint32_t BigEndian(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

}  // namespace

std::optional<double> MidiSeconds(const std::vector<unsigned char>& b) {
  if (b.size() < 14) return std::nullopt;
  const unsigned tracks = BigEndian(&b[10], 2), division = BigEndian(&b[12], 2);
  std::map<std::uint64_t, std::uint32_t> tempos;  // tick -> microseconds a beat
  std::uint64_t endTick = 0;
  // The first chunk starts after the header chunk, whose length is in bytes 4 to 7; the usual
  // length of 6 puts it at 14.
  std::size_t at = 8 + BigEndian(&b[4], 4);
  for (unsigned t = 0; t < tracks && at + 8 <= b.size(); ++t) {
    // The chunk's end is clamped to the file size, so a truncated chunk is read only as far as the
    // file goes.
    const std::size_t end = std::min<std::size_t>(b.size(), at + 8 + BigEndian(&b[at + 4], 4));
    const bool isTrack = std::equal(b.begin() + static_cast<std::ptrdiff_t>(at),
                                    b.begin() + static_cast<std::ptrdiff_t>(at) + 4, "MTrk");
    std::size_t p = at + 8;
    at = end;
    // Chunks that are not "MTrk" are skipped, but they still count toward the track total.
    if (!isTrack) continue;
    auto number = [&] {  // a variable-length quantity
      std::uint64_t v = 0;
      // At most four bytes are read, 28 bits; for example, 0x81 0x00 gives 128.
      for (int i = 0; i < 4 && p < end; ++i) {
        const unsigned char c = b[p++];
        v = v << 7 | (c & 0x7fu);
        if (!(c & 0x80)) break;
      }
      return v;
    };
    std::uint64_t tick = 0;
    unsigned char status = 0;
    while (p < end) {
      tick += number();
      if (p >= end) break;
      // Running status: a data byte with no high bit reuses the previous status.
      if (b[p] & 0x80) status = b[p++];
      if (status == 0xFF) {
        if (p >= end) break;
        const unsigned char type = b[p++];
        const std::uint64_t length = number();
        // Meta event 0x51 holds three bytes of microseconds per beat; a later track with a tempo
        // at the same tick overwrites the earlier one.
        if (type == 0x51 && length == 3 && p + 3 <= end) tempos[tick] = BigEndian(&b[p], 3);
        p += static_cast<std::size_t>(std::min<std::uint64_t>(length, end - p));
        if (type == 0x2F) break;
      } else if (status == 0xF0 || status == 0xF7) {
        const std::uint64_t length = number();
        p += static_cast<std::size_t>(std::min<std::uint64_t>(length, end - p));
      } else if (status >= 0x80) {
        // Program change (0xC_) and channel pressure (0xD_) carry one data byte; the other channel
        // messages carry two.
        p += (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
      } else {
        return std::nullopt;  // data without a status
      }
    }
    endTick = std::max(endTick, tick);
  }
  if (division & 0x8000) {  // SMPTE: frames a second and ticks a frame
    // The high byte is the negated frame rate: for division 0xE728, 0xE7 gives 25 fps and 0x28
    // gives 40 ticks a frame, so 1000 ticks make a second.
    const int fps = -static_cast<signed char>(division >> 8);
    const unsigned perFrame = division & 0xff;
    if (fps <= 0 || perFrame == 0) return std::nullopt;
    return static_cast<double>(endTick) / (fps * perFrame);
  }
  if (division == 0) return std::nullopt;
  double seconds = 0;
  std::uint64_t from = 0;
  std::uint32_t tempo = 500000;  // 120 beats a minute until told otherwise
  for (const auto& [tick, next] : tempos) {
    if (tick >= endTick) break;
    // For example, with division 480, endTick 1920 and a change to 250000 at tick 960: 960 ticks
    // at 500000 give 1 s, and the final 960 ticks at 250000 give 0.5 s, for 1.5 s in all.
    seconds += static_cast<double>(tick - from) * tempo / 1e6 / division;
    from = tick;
    tempo = next;
  }
  return seconds + static_cast<double>(endTick - from) * tempo / 1e6 / division;
}

}  // namespace media
