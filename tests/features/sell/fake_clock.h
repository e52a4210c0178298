#pragma once
// A scheduler on a clock that moves only when a test says so.
#include <chrono>
#include <functional>
#include <map>
#include <utility>

#include "core/sse/scheduler.h"

namespace ivrelt::test {

class FakeClock final : public Scheduler {
 public:
  TimerId start(std::chrono::milliseconds delay, std::function<void()> fn) override {
    timers_[next_] = {now_ + delay, std::move(fn)};
    return next_++;
  }
  void stop(TimerId id) override { timers_.erase(id); }

  // Moves the clock on, firing every timer that falls due on the way, in time order.
  void advance(std::chrono::milliseconds by) {
    const std::chrono::milliseconds until = now_ + by;
    for (;;) {
      auto next = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.at <= until && (next == timers_.end() || it->second.at < next->second.at)) next = it;
      if (next == timers_.end()) break;
      now_ = next->second.at;
      std::function<void()> fn = std::move(next->second.fn);
      timers_.erase(next);
      fn();
    }
    now_ = until;
  }
  std::chrono::milliseconds now() const { return now_; }
  int pending() const { return int(timers_.size()); }

 private:
  struct Timer {
    std::chrono::milliseconds at;
    std::function<void()> fn;
  };
  std::chrono::milliseconds now_{0};
  TimerId next_ = 1;
  std::map<TimerId, Timer> timers_;
};

}  // namespace ivrelt::test
