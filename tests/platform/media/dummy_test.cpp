// The SDL player on SDL's dummy driver: completion reports and the guards
// against stale ones, repeated and early Closes, refused files.
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "player_fixture.h"

namespace slidesaver::testing {
namespace {

using media::MediaError;
using media::NotifyValue;

// SDL's dummy driver plays in real time into nothing.
class DummyPlayTest : public PlayerTest {
 protected:
  void ChooseDriver() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

struct Melody {
  const char* name;
  Bytes (*make)();
  // A MIDI melody ends with its last event, while its notes still ring out
  // in the synthesiser; the next melody then starts without waiting.
  bool ringsOnAtItsEnd = false;
};

void PrintTo(const Melody& m, std::ostream* os) { *os << m.name; }

class DummyMelodyTest : public DummyPlayTest, public ::testing::WithParamInterface<Melody> {};

TEST_P(DummyMelodyTest, PlaysToItsEndAndReportsOnceOnTheUiThread) {
  Start(Write(GetParam().name, GetParam().make()), true);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(RunUntilReports(1)) << "no completion report";
  if (GetParam().ringsOnAtItsEnd) {
    // ThreeNotes' last event comes 0.375 s in, its notes ring out for seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1200));
  } else {
    EXPECT_FALSE(MusicPlaying());
  }
  queue_.RunFor(listen);

  ASSERT_EQ(Values(), std::vector{NotifyValue::Successful});
  EXPECT_EQ(player_->GetNotifyValue(), NotifyValue::Successful);
  EXPECT_EQ(reports_[0].musicPlaying, GetParam().ringsOnAtItsEnd);
  EXPECT_TRUE(reports_[0].fromQueue);
  EXPECT_EQ(reports_[0].thread, uiThread_);
  // SDL's audio thread (for MIDI our alarm's) noticed the end and posted it.
  ASSERT_EQ(queue_.Posters().size(), 1u);
  EXPECT_NE(queue_.Posters()[0], uiThread_);
}

// The extension picks the decoder, in any case.
INSTANTIATE_TEST_SUITE_P(Formats, DummyMelodyTest,
                         ::testing::Values(Melody{"tone.wav", ShortTone}, Melody{"TONE.WAV", ShortTone},
                                           Melody{"notes.mid", ThreeNotes, true},
                                           Melody{"Notes.Midi", ThreeNotes, true},
                                           Melody{"hum.mp3", ShortHum}),
                         [](const auto& info) { return SafeName(info.param.name); });

TEST_F(DummyPlayTest, APlayThatAskedForNoReportGetsNone) {
  Start(Write("tone.wav", ShortTone()), false);
  // Only the notify request at the time of Play counts.
  player_->SetNotify(true);
  ASSERT_TRUE(queue_.RunUntil([] { return !MusicPlaying(); }, patience));
  queue_.RunFor(listen);
  EXPECT_TRUE(reports_.empty());
  EXPECT_TRUE(queue_.Posters().empty());
}

struct CloseCase {
  const char* name;
  bool reportQueued;  // the melody ended and its report waits in the queue
  bool notifyAtClose;
  std::vector<NotifyValue> expected;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class DummyCloseTest : public DummyPlayTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(DummyCloseTest, ClosingNeverReportsSuccessNowOrLater) {
  const CloseCase& c = GetParam();
  Start(Write("tone.wav", c.reportQueued ? ShortTone() : LongTone()), true);
  if (c.reportQueued) {
    ASSERT_TRUE(queue_.WaitUntil([&] { return queue_.Queued() > 0; }, patience));
  }
  player_->SetNotify(c.notifyAtClose);
  player_->Close();
  EXPECT_FALSE(MusicPlaying());
  // Straight on to the next melody, whatever the closed one left queued.
  Start(Write("next.wav", ShortTone()), true);
  ASSERT_TRUE(queue_.RunUntil(
      [&] { return !reports_.empty() && reports_.back().value == NotifyValue::Successful; }, patience));
  queue_.RunFor(listen);

  std::vector<NotifyValue> expected = c.expected;
  expected.push_back(NotifyValue::Successful);
  EXPECT_EQ(Values(), expected);
  EXPECT_FALSE(reports_.back().musicPlaying) << "the closed melody's end taken for the next one's";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DummyCloseTest,
    ::testing::Values(CloseCase{"mid_play_notify_off", false, false, {}},
                      CloseCase{"mid_play_notify_on", false, true, {NotifyValue::Aborted}},
                      CloseCase{"report_queued_notify_off", true, false, {}},
                      CloseCase{"report_queued_notify_on", true, true, {NotifyValue::Aborted}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DummyPlayTest, PlayingAgainSupersedesTheFirstReport) {
  Start(Write("tone.wav", ShortTone()), true);
  player_->Play();
  ASSERT_TRUE(RunUntilReports(2));
  queue_.RunFor(listen);
  EXPECT_EQ(Values(), (std::vector{NotifyValue::Superseded, NotifyValue::Successful}));
}

TEST_F(DummyPlayTest, CloseIsHarmlessWithNothingOpenAndWhenRepeated) {
  player_->SetNotify(true);
  player_->Close();
  Start(Write("tone.wav", LongTone()), true);
  player_->Close();
  player_->Close();
  queue_.RunFor(listen);
  // One report for the one Play cut short, none for the Closes themselves.
  EXPECT_EQ(Values(), std::vector{NotifyValue::Aborted});
  EXPECT_THROW(player_->Play(), MediaError);
}

TEST_F(DummyPlayTest, DestroyingThePlayerDropsItsQueuedReports) {
  // One player destroyed with its report queued, one in the middle of a melody.
  Start(Write("tone.wav", ShortTone()), true);
  ASSERT_TRUE(queue_.WaitUntil([&] { return queue_.Queued() > 0; }, patience));
  player_.reset();
  player_ = NewPlayer();
  Start(Write("long.wav", LongTone()), true);
  player_.reset();
  EXPECT_FALSE(MusicPlaying());
  queue_.RunUntil([&] { return queue_.Queued() == 0; }, patience);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(DummyPlayTest, OnePlayerAtATimeHoldsTheDevice) {
  const std::string path = Write("tone.wav", ShortTone());
  player_->SetFileName(path);
  player_->Open();
  auto second = media::CreateSdlPlayer(queue_.Poster());
  second->SetFileName(path);
  EXPECT_THROW(second->Open(), MediaError);
  second.reset();
  player_->Play();  // the first one is unharmed
  EXPECT_TRUE(MusicPlaying());
}

struct RefusedCase {
  const char* name;
  std::optional<std::string> content;  // none: the file does not exist
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class DummyRefusedTest : public DummyPlayTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(DummyRefusedTest, OpenThrowsAndNothingPlays) {
  const RefusedCase& c = GetParam();
  const std::string path =
      c.content ? Write(c.name, Bytes(c.content->begin(), c.content->end())) : dir_ + "/" + c.name;
  player_->SetFileName(path);
  EXPECT_THROW(player_->Open(), MediaError);
  EXPECT_THROW(player_->Play(), MediaError);
  player_->Close();
  EXPECT_FALSE(MusicPlaying());
}

const std::string garbage = "This is a line of text and no melody at all.\n";
const std::string toneBytes = [] {
  const Bytes b = ShortTone();
  return std::string(b.begin(), b.end());
}();

const std::string threeNotesCut = [] {
  const Bytes b = ThreeNotes();
  return std::string(b.begin(), b.end() - 4);
}();

INSTANTIATE_TEST_SUITE_P(Files, DummyRefusedTest,
                         ::testing::Values(RefusedCase{"absent.wav", std::nullopt},
                                           RefusedCase{"empty.wav", ""}, RefusedCase{"garbage.wav", garbage},
                                           RefusedCase{"garbage.mid", garbage},
                                           RefusedCase{"garbage.mp3", garbage},
                                           RefusedCase{"garbage.ogg", garbage},
                                           // The extension names the format: a good WAV under
                                           // another name is refused.
                                           RefusedCase{"wave_inside.mid", toneBytes},
                                           RefusedCase{"tone.xyz", toneBytes}, RefusedCase{"tone", toneBytes},
                                           // The right start and nothing behind it.
                                           RefusedCase{"header_only.wav", toneBytes.substr(0, 12)},
                                           RefusedCase{"header_only.mid", "MThd"},
                                           RefusedCase{"track_cut_short.mid", threeNotesCut}),
                         [](const auto& info) { return SafeName(info.param.name); });

}  // namespace
}  // namespace slidesaver::testing
