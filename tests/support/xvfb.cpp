#include "tests/support/xvfb.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/x11.h"

namespace testsupport {

namespace {

constexpr int kFirstDisplay = 100;
constexpr int kDisplayRange = 800;
constexpr int kAttempts = 20;
constexpr auto kStartTimeout = std::chrono::seconds(15);

std::string LockFile(int display) { return "/tmp/.X" + std::to_string(display) + "-lock"; }

bool DisplayLooksFree(int display) {
  namespace fs = std::filesystem;
  std::error_code ec;
  return !fs::exists(LockFile(display), ec) && !fs::exists("/tmp/.X11-unix/X" + std::to_string(display), ec);
}

// The process id in a server's lock file; 0 when there is none yet.
pid_t LockOwner(int display) {
  std::ifstream in(LockFile(display));
  long pid = 0;
  in >> pid;
  return in ? static_cast<pid_t>(pid) : 0;
}

}  // namespace

Xvfb::Xvfb(int width, int height) : width_(width), height_(height) {
  // Tests of several processes start servers at once: begin the search at
  // a number of our own, and let the server's lock decide who wins a
  // number both picked.
  int candidate = kFirstDisplay + static_cast<int>(getpid() % kDisplayRange);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    for (int step = 0; step < kDisplayRange && !DisplayLooksFree(candidate); ++step) {
      candidate = kFirstDisplay + (candidate - kFirstDisplay + 1) % kDisplayRange;
    }
    if (TryStart(candidate)) {
      display_ = candidate;
      if (const char* old = std::getenv("DISPLAY")) oldDisplay_ = old;
      setenv("DISPLAY", DisplayName().c_str(), 1);
      return;
    }
    candidate = kFirstDisplay + (candidate - kFirstDisplay + 7) % kDisplayRange;
  }
  throw std::runtime_error("could not start Xvfb");
}

bool Xvfb::TryStart(int display) {
  const std::string name = std::string(":").append(std::to_string(display));
  const std::string screen = std::to_string(width_) + "x" + std::to_string(height_) + "x24";
  char log[] = "/tmp/slidesaver-xvfb-XXXXXX";
  const int fd = ::mkstemp(log);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ::close(fd);
  ChildProcess::Options options;
  options.outputPath = log;
  const std::vector<std::string> argv{"Xvfb", name, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  auto server = std::make_unique<ChildProcess>(argv, options);
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // A server that lost the race for this number exits; one that answers
    // might be another test's, so the lock file must name ours.
    if (!server->Running()) break;
    if (LockOwner(display) == server->Pid()) {
      if (DisplayAnswers(name)) {
        server_ = std::move(server);
        log_ = log;
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  server.reset();
  std::remove(log);
  return false;
}

bool Xvfb::EndedWithin(std::chrono::milliseconds timeout) {
  if (!server_) return false;
  const std::optional<int> status = server_->Wait(timeout);
  if (!status) return false;
  if (reported_) return true;
  reported_ = true;
  // Xvfb ends with status 0 on SIGTERM, SIGINT or SIGHUP; a crash of its
  // own is a signal or a "Fatal server error" in its output.
  std::ostringstream how;
  if (*status < 0) {
    how << "by signal " << -*status << " (" << strsignal(-*status) << ")";
  } else {
    how << "with exit status " << *status << (*status == 0 ? " (as on SIGTERM from elsewhere)" : "");
  }
  std::ifstream in(log_);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::fprintf(stderr, "Xvfb %s ended before its owner stopped it, %s; its output:\n%s\n",
               DisplayName().c_str(), how.str().c_str(), said.empty() ? "(none)" : said.c_str());
  return true;
}

Xvfb::~Xvfb() {
  if (server_ && !EndedWithin(std::chrono::milliseconds(0))) {
    server_->Signal(SIGTERM);
    if (!server_->Wait(std::chrono::seconds(5))) server_->Signal(SIGKILL);
    server_->Wait(std::chrono::seconds(5));
  }
  if (!log_.empty()) std::remove(log_.c_str());
  if (oldDisplay_) {
    setenv("DISPLAY", oldDisplay_->c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

}  // namespace testsupport
