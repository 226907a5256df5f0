#include "transitions/together.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "raster/arith.h"

namespace slidesaver {

// One transition: its thread, and the host it sees there, whose pauses
// hand control back to the group's thread and wait for it to return.
class TransitionGroup::Member final : public TransitionHost {
 public:
  // What the transition waits for when it hands control back.
  enum class Want { Run, Messages, Wait, Box, Done };

  Member(TransitionHost& host, std::mutex& mutex) : host_(host), mutex_(mutex), run_(*this) {}
  ~Member() override {
    if (thread_.joinable()) thread_.join();
  }

  TransitionRun& Run() { return run_; }

  void Start(const Job& job, int effect, Pacing pacing) {
    refresh_ = host_.RefreshPeriod();
    thread_ = std::thread([this, job, effect, pacing] {
      {
        std::unique_lock lock(mutex_);
        turn_.wait(lock, [this] { return running_; });
      }
      PlayTransition(run_, *job.image, *job.picture, effect, pacing, job.steps);
      std::unique_lock lock(mutex_);
      want_ = Want::Done;
      running_ = false;
      turn_.notify_all();
    });
  }

  // The group's thread: lets the transition run until it pauses or ends.
  void Resume() {
    std::unique_lock lock(mutex_);
    want_ = Want::Run;
    running_ = true;
    turn_.notify_all();
    turn_.wait(lock, [this] { return !running_; });
  }

  bool Started() const { return thread_.joinable(); }
  Want Wants() const { return want_; }
  Clock::time_point Until() const { return until_; }
  bool TakePrepare() { return std::exchange(prepare_, false); }
  const std::string& BoxText() const { return boxText_; }
  const std::string& BoxCaption() const { return boxCaption_; }
  void Finish() {
    if (thread_.joinable()) thread_.join();
  }

  // The transition's thread.
  void Sleep(int milliseconds) override {
    until_ = host_.Now() + std::chrono::milliseconds(std::max(0, milliseconds));
    HandBack(Want::Wait);
  }
  void ProcessMessages() override { HandBack(Want::Messages); }
  void MessageBox(const std::string& text, const std::string& caption) override {
    boxText_ = text;
    boxCaption_ = caption;
    HandBack(Want::Box);
  }
  Clock::time_point Now() override { return host_.Now(); }
  void WaitUntil(Clock::time_point when) override {
    until_ = when;
    HandBack(Want::Wait);
  }
  void PrepareFrame() override { prepare_ = true; }
  Clock::duration RefreshPeriod() override { return refresh_; }

 private:
  void HandBack(Want want) {
    std::unique_lock lock(mutex_);
    want_ = want;
    running_ = false;
    turn_.notify_all();
    turn_.wait(lock, [this] { return running_; });
  }

  TransitionHost& host_;
  std::mutex& mutex_;
  std::condition_variable turn_;
  // Whose turn it is: the transition's thread while set.
  bool running_ = false;
  Want want_ = Want::Run;
  Clock::time_point until_{};
  bool prepare_ = false;
  std::string boxText_, boxCaption_;
  Clock::duration refresh_{};
  TransitionRun run_;
  std::thread thread_;
};

TransitionGroup::TransitionGroup(TransitionHost& host) : host_(host) {}

TransitionGroup::~TransitionGroup() = default;

void TransitionGroup::Abort() {
  aborted_ = true;
  for (const std::unique_ptr<Member>& m : members_) m->Run().Abort();
}

void TransitionGroup::Play(std::span<const Job> jobs, int effect, Pacing pacing) {
  using Want = Member::Want;
  if (busy_) return;
  busy_ = true;
  aborted_ = false;
  // The members hand control over through one mutex, so whatever one
  // thread wrote is seen by the next that runs.
  std::mutex mutex;
  try {
    effect = ResolveEffect(effect, raster::Rng());
    for (const Job& job : jobs) {
      if (!job.image || !job.picture) continue;
      members_.push_back(std::make_unique<Member>(host_, mutex));
      members_.back()->Start(job, effect, pacing);
    }
    for (;;) {
      for (const std::unique_ptr<Member>& m : members_) {
        if (m->Wants() == Want::Run) m->Resume();
      }
      bool done = true, messages = false, prepare = false;
      std::optional<TransitionHost::Clock::time_point> next;
      for (const std::unique_ptr<Member>& m : members_) {
        switch (m->Wants()) {
          case Want::Done: break;
          case Want::Box:
            done = false;
            host_.MessageBox(m->BoxText(), m->BoxCaption());
            messages = true;
            break;
          case Want::Messages:
            done = false;
            messages = true;
            break;
          case Want::Wait:
            done = false;
            next = next ? std::min(*next, m->Until()) : m->Until();
            break;
          case Want::Run: done = false; break;
        }
        prepare = m->TakePrepare() || prepare;
      }
      if (done) break;
      if (!messages && next) {
        // Every transition waits for its next frame's moment: the nearest
        // one is waited for here, with every frame made ready first.
        if (prepare) host_.PrepareFrame();
        host_.WaitUntil(*next);
        const TransitionHost::Clock::time_point now = std::max(host_.Now(), *next);
        for (const std::unique_ptr<Member>& m : members_) {
          if (m->Wants() == Want::Wait && m->Until() <= now) m->Resume();
        }
        // Those that showed their frame now want the messages handled.
        continue;
      }
      if (messages) {
        host_.ProcessMessages();
        for (const std::unique_ptr<Member>& m : members_) {
          if (m->Wants() == Want::Messages || m->Wants() == Want::Box) m->Resume();
        }
      }
    }
  } catch (...) {
    // A thread that could not start leaves the others to finish; the
    // slideshow goes on as after any failed transition.
    Abort();
    for (const std::unique_ptr<Member>& m : members_) {
      while (m->Started() && m->Wants() != Want::Done) m->Resume();
    }
  }
  for (const std::unique_ptr<Member>& m : members_) m->Finish();
  members_.clear();
  busy_ = false;
}

}  // namespace slidesaver
