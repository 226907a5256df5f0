// The SDL player where no audio device opens: Open throws every time, the
// reason is logged once, and nothing else breaks.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "player_fixture.h"

namespace slidesaver::testing {
namespace {

using media::MediaError;

// Sends this process's stderr to a file while it lives.
class StderrToFile {
 public:
  // Keeps a copy of descriptor 2 and flushes stdio first, so output buffered before the capture
  // still reaches the real stderr. The file is truncated and readable only by its owner.
  explicit StderrToFile(const std::string& path) : saved_(::dup(2)) {
    std::fflush(stderr);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  // Flushes the last output into the file, then puts the saved descriptor back and closes the
  // copy.
  ~StderrToFile() {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
  }
  // A copy of this object would restore and close the same saved descriptor twice.
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;

 private:
  int saved_;
};

// Splits on newlines. A last line without a newline still counts, and empty input gives no lines.
std::vector<std::string> Lines(const Bytes& bytes) {
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class NoDeviceTest : public PlayerTest {
 protected:
  void ChooseDriver() override { ::setenv("SDL_AUDIODRIVER", "nosuchdriver", 1); }
};

// Two failed Opens and a Play must yield a single log line. The player is destroyed inside the
// capture, so anything it prints on teardown is caught too.
TEST_F(NoDeviceTest, OpenThrowsEachTimeAndTheReasonIsLoggedOnce) {
  const std::string tone = Write("tone.wav", ShortTone());
  const std::string log = dir_ + "/stderr.txt";
  {
    StderrToFile capture(log);
    player_->SetFileName(tone);
    player_->SetNotify(true);
    EXPECT_THROW(player_->Open(), MediaError);
    EXPECT_THROW(player_->Open(), MediaError);
    EXPECT_THROW(player_->Play(), MediaError);
    player_->Close();
    player_.reset();
  }
  const std::vector<std::string> lines = Lines(ReadBytes(log));
  ASSERT_EQ(lines.size(), 1u);
  // rfind from position 0 checks that the line starts with the prefix.
  EXPECT_EQ(lines[0].rfind("slidesaver: no audio device (", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("nosuchdriver"), std::string::npos) << "SDL's reason is kept: " << lines[0];
  EXPECT_TRUE(lines[0].ends_with("); the saver runs silent")) << lines[0];
  // Even with notify on, nothing may be reported afterwards.
  queue_.RunFor(listen);
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
}  // namespace slidesaver::testing
