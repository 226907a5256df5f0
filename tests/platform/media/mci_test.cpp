// The MCI player: a WAV made in code plays to its end and reports it from
// the message loop; closing reports no end; a file MCI cannot play is an
// error the caller can take for silence; a melody opened again inside the
// report of its own end, as the saver loops one, plays on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/forms/win32/winforms.h"
#include "platform/media/mci/mciplayer.h"
#include "platform/shell/dirs.h"
#include "platform/shell/files.h"
#include "platform/shell/win32/winapi.h"
#include "tests/support/melodies.h"

namespace {

std::string WriteMelody(const std::string& name, const slidesaver::testing::Bytes& bytes) {
  const std::string path = shell::TempDirectory() + name;
  shell::File out = shell::File::CreateNoFollow(path);
  out.Write(bytes.data(), bytes.size());
  out.Close();
  return path;
}

// Pumps app's messages until done() or the deadline.
template <typename Done>
bool PumpUntil(forms::Application& app, Done done, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done() && std::chrono::steady_clock::now() < end) {
    app.ProcessMessages();
    app.Sleep(10);
  }
  return done();
}

TEST(MciPlayer, AWavPlaysToItsEndAndSaysSo) {
  const auto app = forms::win32::CreateApplication();
  const auto player = media::CreateMciPlayer();
  int reports = 0;
  player->OnNotify = [&] { ++reports; };
  const std::string path = WriteMelody("mci-test.wav", slidesaver::testing::SineWav(0.3, 440, 0.5));
  player->SetFileName(path);
  player->Open();
  player->SetNotify(true);
  player->Play();
  ASSERT_TRUE(PumpUntil(
      *app, [&] { return reports > 0; }, 10000));
  EXPECT_EQ(player->GetNotifyValue(), media::NotifyValue::Successful);
  player->SetNotify(false);
  player->Close();
  shell::RemoveFile(path);
}

TEST(MciPlayer, ClosingCutsTheMelodyShortWithoutAnEnd) {
  const auto app = forms::win32::CreateApplication();
  const auto player = media::CreateMciPlayer();
  bool ended = false;
  player->OnNotify = [&] { ended = ended || player->GetNotifyValue() == media::NotifyValue::Successful; };
  const std::string path = WriteMelody("mci-test-long.wav", slidesaver::testing::SineWav(3, 440, 0.5));
  player->SetFileName(path);
  player->Open();
  player->SetNotify(true);
  player->Play();
  PumpUntil(
      *app, [] { return false; }, 200);
  player->SetNotify(false);
  player->Close();
  PumpUntil(
      *app, [] { return false; }, 3500);
  EXPECT_FALSE(ended);
  shell::RemoveFile(path);
}

// The saver closes a melody that has ended and opens the next inside that
// report, while the driver's play thread is still returning through the
// driver. Closing its last device must not unload the driver under that
// thread: Wine's 32-bit mciwave.dll was unloaded, and the thread faulted at
// the address after its mciDriverNotify call (every saver with music under
// qemu within seconds, now and then natively).
TEST(MciPlayer, AMelodyOpenedAgainInTheReportOfItsEndPlaysOn) {
  const auto app = forms::win32::CreateApplication();
  const auto player = media::CreateMciPlayer();
  const std::string path = WriteMelody("mci-test-loop.wav", slidesaver::testing::SineWav(0.05, 440, 0.5));
  int ends = 0;
  bool driverStayed = true;
  player->OnNotify = [&] {
    if (player->GetNotifyValue() != media::NotifyValue::Successful) return;
    ++ends;
    player->SetNotify(false);
    player->Close();
    driverStayed = driverStayed && GetModuleHandleW(L"mciwave.dll") != nullptr;
    player->Open();
    player->SetNotify(true);
    player->Play();
  };
  player->SetFileName(path);
  player->Open();
  player->SetNotify(true);
  player->Play();
  EXPECT_TRUE(PumpUntil(
      *app, [&] { return ends >= 30; }, 60000));
  EXPECT_TRUE(driverStayed) << "closing the last waveaudio device unloaded its driver";
  player->SetNotify(false);
  player->Close();
  shell::RemoveFile(path);
}

TEST(MciPlayer, AFileMciCannotPlayIsAnError) {
  const auto app = forms::win32::CreateApplication();
  const auto player = media::CreateMciPlayer();
  const std::string path = WriteMelody("mci-test.xyz", {1, 2, 3});
  player->SetFileName(path);
  EXPECT_THROW(player->Open(), media::MediaError);
  const std::string broken = WriteMelody("mci-test-broken.wav", {'R', 'I', 'F', 'F', 0, 0});
  player->SetFileName(broken);
  EXPECT_THROW(player->Open(), media::MediaError);
  player->Close();  // nothing open: nothing happens
  shell::RemoveFile(path);
  shell::RemoveFile(broken);
}

}  // namespace
