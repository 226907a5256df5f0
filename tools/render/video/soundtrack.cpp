/*
 * Turns the package's melodies into stereo float samples at AudioSource's rate and strings them
 * together in the playlist's order. LibavMelody decodes WAV, MP3 and OGG through libavformat and
 * libavcodec and converts each frame with libswresample, while MidiMelody renders MIDI with
 * FluidSynth and cuts it off at a length worked out from the file. OpenMelody picks one of the two
 * by extension. Soundtrack extracts each melody to a temporary file, reads it until it returns
 * short, then removes the file and asks NextMelody for the next; a melody that cannot be started
 * silences the rest. Every Read pads with zeros and fades the last second before the video's
 * total.
 */
#include "tools/render/video/soundtrack.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "package/files.h"
#include "platform/media/midilength.h"
#include "platform/shell/files.h"

namespace tools::video {

namespace {

using slidesaver::LoadedPackage;

// Both the resampler's output and FluidSynth's sample rate are set to this, so every melody comes
// out at the encoder's rate.
constexpr int kRate = AudioSource::kRate;

std::string Lower(std::string s) {
  // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values,
  // which it does not accept.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// WAV, MP3 and OGG through libavformat, told the format by the extension
// (the player chooses its decoder the same way, and a stray file must not
// reach a decoder that guesses).
class LibavMelody final : public Melody {
 public:
  LibavMelody(const std::string& path, const char* formatName) {
    // A throwing constructor never runs the destructor, so the partly opened contexts are freed
    // here before the exception goes on.
    try {
      Open(path, formatName);
    } catch (...) {
      Release();
      throw;
    }
  }
  ~LibavMelody() override { Release(); }

 private:
  void Open(const std::string& path, const char* formatName) {
    const AVInputFormat* input = av_find_input_format(formatName);
    if (avformat_open_input(&format_, path.c_str(), input, nullptr) < 0) {
      throw std::runtime_error("not a " + std::string(formatName) + " file");
    }
    if (avformat_find_stream_info(format_, nullptr) < 0) throw std::runtime_error("unreadable");
    const AVCodec* codec = nullptr;
    // The chosen stream's index is kept so Decode can drop packets that belong to other streams.
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ < 0 || !codec) throw std::runtime_error("no sound in it");
    decoder_ = avcodec_alloc_context3(codec);
    if (!decoder_ || avcodec_parameters_to_context(decoder_, format_->streams[stream_]->codecpar) < 0 ||
        avcodec_open2(decoder_, codec, nullptr) < 0) {
      throw std::runtime_error("cannot decode it");
    }
    AVChannelLayout in{};
    // A layout with no order or no channels is replaced by the default layout for its count, at
    // least mono, so the resampler always has an input layout.
    if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || decoder_->ch_layout.nb_channels == 0) {
      av_channel_layout_default(&in, std::max(1, decoder_->ch_layout.nb_channels));
    } else {
      av_channel_layout_copy(&in, &decoder_->ch_layout);
    }
    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, 2);
    // Output is planar float stereo, one plane per channel, so Convert can point the two planes
    // straight into left_ and right_.
    const int made = swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_FLTP, kRate, &in,
                                         decoder_->sample_fmt, decoder_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (made < 0 || swr_init(resampler_) < 0) throw std::runtime_error("cannot resample it");
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) throw std::runtime_error("out of memory");
  }
  void Release() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    swr_free(&resampler_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&format_);
  }

 public:
  // Serves samples from the decoded buffer starting at taken_ and decodes more only when that
  // buffer is used up; fewer than count come back only once Decode reports the end. Example: with
  // 1152 buffered, 1000 taken and count 512, it copies 152, refills, then copies the other 360.
  int Read(float* left, float* right, int count) override {
    int done = 0;
    while (done < count) {
      // Also true on the first call, when both are zero, so the first Read decodes before copying.
      if (taken_ == left_.size()) {
        left_.clear();
        right_.clear();
        taken_ = 0;
        if (!Decode()) break;
        continue;
      }
      const int n = static_cast<int>(std::min<std::size_t>(count - done, left_.size() - taken_));
      std::copy_n(left_.begin() + static_cast<std::ptrdiff_t>(taken_), n, left + done);
      std::copy_n(right_.begin() + static_cast<std::ptrdiff_t>(taken_), n, right + done);
      taken_ += static_cast<std::size_t>(n);
      done += n;
    }
    return done;
  }

 private:
  // Adds converted samples to the buffer; false once everything is out.
  bool Decode() {
    // Frames are pulled from the decoder; EAGAIN means it needs input, so one packet is read and
    // sent, and at the end of the file a null packet starts draining until the decoder answers
    // EOF.
    while (!drained_) {
      const int got = avcodec_receive_frame(decoder_, frame_);
      if (got == 0) {
        Convert(frame_);
        av_frame_unref(frame_);
        // A frame can leave all its samples inside the resampler, so decoding goes on until at
        // least one sample is in the buffer.
        if (!left_.empty()) return true;
        continue;
      }
      if (got == AVERROR_EOF) {
        drained_ = true;
        break;
      }
      // Any error other than EAGAIN or EOF ends the melody with an exception that leaves Read.
      if (got != AVERROR(EAGAIN)) throw std::runtime_error("damaged sound");
      if (ended_) {
        // Once the file has no more packets, a further EAGAIN is answered with another
        // end-of-stream packet instead of a read.
        avcodec_send_packet(decoder_, nullptr);
        continue;
      }
      if (av_read_frame(format_, packet_) < 0) {
        ended_ = true;
        avcodec_send_packet(decoder_, nullptr);
        continue;
      }
      if (packet_->stream_index == stream_) {
        // A damaged packet is skipped, as players do.
        avcodec_send_packet(decoder_, packet_);
      }
      av_packet_unref(packet_);
    }
    // What the resampler still holds.
    Convert(nullptr);
    // The resampler's leftover samples are emptied once, with flushed_ set afterwards. This call
    // returns true only if that flush produced samples; every later call finds Convert doing
    // nothing and the buffer empty, and returns false.
    const bool more = !left_.empty() && !flushed_;
    flushed_ = true;
    return more;
  }

  void Convert(const AVFrame* in) {
    if (flushed_) return;
    const int inCount = in ? in->nb_samples : 0;
    // The buffer grows by the resampler's upper bound for this input plus what it holds, and is
    // then cut back to the count swr_convert reports, with an error counted as zero.
    const int room = swr_get_out_samples(resampler_, inCount);
    if (room <= 0) return;
    const std::size_t at = left_.size();
    left_.resize(at + static_cast<std::size_t>(room));
    right_.resize(left_.size());
    std::array<std::uint8_t*, 2> out = {reinterpret_cast<std::uint8_t*>(left_.data() + at),
                                        reinterpret_cast<std::uint8_t*>(right_.data() + at)};
    const int made = swr_convert(resampler_, out.data(), room,
                                 in ? const_cast<const std::uint8_t**>(in->extended_data) : nullptr, inCount);
    left_.resize(at + static_cast<std::size_t>(std::max(0, made)));
    right_.resize(left_.size());
  }

  AVFormatContext* format_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  int stream_ = -1;
  // ended_: the file has no more packets; drained_: the decoder has answered EOF; flushed_: the
  // resampler has been emptied.
  bool ended_ = false, drained_ = false, flushed_ = false;
  std::vector<float> left_, right_;
  // How many samples at the front of left_ and right_ have already been handed out by Read.
  std::size_t taken_ = 0;
};

// FluidSynth speaks only through its log; its warnings are not ours to print.
void FluidLog(int level, const char* message, void*) {
  // Only panics and errors are printed; messages of lower severity are dropped here.
  if (level <= FLUID_ERR) std::cerr << "slidesaver-render: fluidsynth: " << message << std::endl;
}

// A MIDI file played by FluidSynth on the samples it renders (not the wall
// clock), ending with its last event as the player's melodies do; FluidSynth's
// own player reports its end seconds later, after a stretch of silence.
class MidiMelody final : public Melody {
 public:
  explicit MidiMelody(const std::string& path) {
    try {
      Open(path);
    } catch (...) {
      Release();
      throw;
    }
  }
  ~MidiMelody() override { Release(); }

 private:
  void Open(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The whole file is read into bytes_, which lives as long as the object and is what the player
    // is given.
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // True when the four bytes at offset at match text; a file too short for them gives false.
    const auto starts = [&](const char* text, std::size_t at) {
      return bytes_.size() >= at + 4 &&
             std::equal(text, text + 4, bytes_.begin() + static_cast<std::ptrdiff_t>(at));
    };
    if (!starts("MThd", 0) && !(starts("RIFF", 0) && starts("RMID", 8))) {
      throw std::runtime_error("not a MIDI file");
    }
    // An RMID file holds the standard MIDI file in its "data" chunk.
    const std::size_t smf = starts("RIFF", 0) ? 20 : 0;
    // The range starts at smf, clamped to the file's size. A length that can be worked out sets
    // the sample budget, e.g. 2.5 seconds at 48000 samples a second gives 120000.
    if (const auto seconds = media::MidiSeconds(
            {bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(smf, bytes_.size())), bytes_.end()}))
      samplesLeft_ = static_cast<std::int64_t>(std::llround(*seconds * kRate));
    const std::string font = SoundFontPath();
    if (font.empty()) throw std::runtime_error("no General MIDI sound font installed (fluid-soundfont-gm)");
    // Every level is routed to FluidLog, so no FluidSynth message reaches the output except what
    // FluidLog prints.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      fluid_set_log_function(level, FluidLog, nullptr);
    }
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
    fluid_settings_setnum(settings_, "synth.gain", 0.5);
    // The player's clock follows the samples the synth renders, so the melody's timing does not
    // depend on how fast the video is drawn.
    fluid_settings_setstr(settings_, "player.timing-source", "sample");
    fluid_settings_setint(settings_, "synth.lock-memory", 0);
    synth_ = new_fluid_synth(settings_);
    if (!synth_ || fluid_synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED) {
      throw std::runtime_error("cannot load the sound font " + font);
    }
    player_ = new_fluid_player(synth_);
    if (!player_ || fluid_player_add_mem(player_, bytes_.data(), bytes_.size()) != FLUID_OK ||
        fluid_player_play(player_) != FLUID_OK) {
      throw std::runtime_error("cannot play it");
    }
  }
  void Release() {
    if (player_) {
      // Released in the reverse order of creation: the player plays on the synth, and the synth
      // was made from the settings.
      fluid_player_stop(player_);
      delete_fluid_player(player_);
    }
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
    player_ = nullptr;
    synth_ = nullptr;
    settings_ = nullptr;
  }

 public:
  // Renders in blocks of at most 64 samples and stops at count, at the sample budget, or when the
  // player no longer plays. Example: count 1000 with 100 samples left renders 64 and 36 and
  // returns 100, which the caller takes as the melody's end.
  int Read(float* left, float* right, int count) override {
    // Small blocks, so the melody ends close to its last event.
    constexpr int kBlock = 64;
    int done = 0;
    while (done < count && samplesLeft_ > 0 && fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING) {
      const int n = static_cast<int>(std::min<std::int64_t>({kBlock, count - done, samplesLeft_}));
      // Left and right go to separate buffers, each from offset 0 with a stride of 1.
      if (fluid_synth_write_float(synth_, n, left + done, 0, 1, right + done, 0, 1) != FLUID_OK) break;
      done += n;
      samplesLeft_ -= n;
    }
    return done;
  }

 private:
  std::vector<unsigned char> bytes_;
  // Until the last event; a file whose length cannot be worked out plays
  // until FluidSynth stops.
  std::int64_t samplesLeft_ = std::numeric_limits<std::int64_t>::max();
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
};

}  // namespace

bool HasMusic(const LoadedPackage& package) { return !package.Header.Mute && !package.MusicTable.empty(); }

std::string SoundFontPath() {
  // The user's choice for SDL's music, then the fonts the player looks for.
  if (const char* env = std::getenv("SDL_SOUNDFONTS"); env && *env) {
    // Only the first entry of a colon-separated list is tried.
    const std::string first = std::string(env).substr(0, std::string(env).find(':'));
    if (::access(first.c_str(), R_OK) == 0) return first;
  }
  // Candidates are tried in this order; the first readable one wins.
  for (const char* path : {"/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/default-GM.sf2",
                           "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
    if (::access(path, R_OK) == 0) return path;
  }
  return "";
}

std::unique_ptr<Melody> OpenMelody(const std::string& path, const std::string& extension) {
  const std::string ext = Lower(extension);
  // The extension is compared in lower case, so ".MID" and ".mid" pick the same decoder.
  if (ext == ".mid" || ext == ".midi" || ext == ".rmi") return std::make_unique<MidiMelody>(path);
  if (ext == ".wav") return std::make_unique<LibavMelody>(path, "wav");
  if (ext == ".mp3") return std::make_unique<LibavMelody>(path, "mp3");
  if (ext == ".ogg") return std::make_unique<LibavMelody>(path, "ogg");
  throw std::runtime_error("no decoder for '" + extension + "'");
}

Soundtrack::Soundtrack(const LoadedPackage& package, std::uint32_t seed, std::int64_t total)
    : package_(package), stem_("SSVIDSND" + std::to_string(::getpid())), total_(total) {
  rng_.Seed(seed);
  const int n = static_cast<int>(package_.MusicTable.size());
  // A muted package or one with no melodies is over from the start, and Read then gives only
  // zeros.
  if (!HasMusic(package_)) {
    over_ = true;
    return;
  }
  // Shuffled, the first melody is dealt as if one had just ended.
  index_ =
      package_.Header.Shuffle ? slidesaver::NextMelody(0, n, true, package_.Header.Loop, order_, rng_) : 0;
  // An index outside the table from NextMelody means the playlist has nothing to play.
  if (index_ < 0 || index_ >= n) over_ = true;
  if (!over_) Start();
}

Soundtrack::~Soundtrack() {
  // The melody, which reads from the temporary file, is closed before that file is removed.
  melody_.reset();
  if (!file_.empty()) shell::RemoveFile(file_);
}

bool Soundtrack::Start() {
  const slidesaver::MemberEntry& entry = package_.MusicTable[static_cast<std::size_t>(index_)];
  try {
    // file_ is set before OpenMelody can fail, so the handler below can remove the extracted file.
    file_ = slidesaver::ExtractMember(package_, entry, slidesaver::MemberKind::Melody, stem_);
    melody_ = OpenMelody(file_, slidesaver::ExtString(entry.Ext));
    return true;
  } catch (const std::exception& e) {
    // Silence from here on, as in the player.
    std::cerr << "slidesaver-render: melody " << index_ << " not played: " << e.what() << std::endl;
    over_ = true;
    melody_.reset();
    if (!file_.empty()) shell::RemoveFile(file_);
    file_.clear();
    return false;
  }
}

void Soundtrack::Advance() {
  melody_.reset();
  if (!file_.empty()) shell::RemoveFile(file_);
  file_.clear();
  const int n = static_cast<int>(package_.MusicTable.size());
  // A loop of melodies that play nothing would never end.
  if (silentInARow_ > n) {
    over_ = true;
    return;
  }
  const slidesaver::PackageHeader& h = package_.Header;
  index_ = slidesaver::NextMelody(index_, n, h.Shuffle, h.Loop, order_, rng_);
  if (index_ < 0 || index_ >= n) {
    over_ = true;
    return;
  }
  // A failed start sets over_ itself, so the result is not needed here.
  Start();
}

void Soundtrack::Read(float* left, float* right, int count) {
  int done = 0;
  while (done < count && !over_) {
    // A melody returning fewer samples than asked has ended, so the loop advances and fills the
    // rest of this block from the next melody.
    const int got = melody_->Read(left + done, right + done, count - done);
    done += got;
    silentInARow_ = got > 0 ? 0 : silentInARow_;
    if (done < count) {
      if (got == 0) ++silentInARow_;
      Advance();
    }
  }
  // Once the music is over, the rest of the block is silence.
  std::fill(left + done, left + count, 0.0f);
  std::fill(right + done, right + count, 0.0f);
  // The music ends with the video, fading over its last second.
  const std::int64_t fade = std::min<std::int64_t>(kRate, total_);
  for (int i = 0; i < count; ++i) {
    const std::int64_t left_to_go = total_ - (position_ + i);
    if (left_to_go < fade) {
      const float gain = static_cast<float>(std::max<std::int64_t>(0, left_to_go)) / static_cast<float>(fade);
      left[i] *= gain;
      right[i] *= gain;
    }
  }
  // position_ counts every sample handed out, silence included, and is what the fade measures
  // against total_.
  position_ += count;
}

}  // namespace tools::video
