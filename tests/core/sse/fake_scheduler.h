/*
 * Keeps timers in a vector against a virtual time that starts at zero, so long waits can be driven
 * without sleeping. Starting a timer records its due time, stopping erases it, and advance() runs
 * whatever has come due. The silence watchdog is told from a back-off wait only by its delay being
 * kLiveSilence.
 */
#pragma once
// A clock that moves only when the test says so.
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "core/sse/live_events.h"
#include "core/sse/scheduler.h"

namespace ivrelt::test {

class FakeScheduler final : public Scheduler {
 public:
  TimerId start(std::chrono::milliseconds delay, std::function<void()> fn) override {
    timers_.push_back({next_, now_ + delay, delay, std::move(fn)});
    return next_++;
  }
  void stop(TimerId id) override {
    std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
  }

  // The pending back-off wait, leaving aside the silence watchdog.
  std::optional<std::chrono::milliseconds> pendingBackoff() const {
    for (const auto& t : timers_)
      if (t.delay != kLiveSilence) return t.delay;
    return std::nullopt;
  }
  bool watchdogArmed() const {
    return std::any_of(timers_.begin(), timers_.end(), [](const Timer& t) { return t.delay == kLiveSilence; });
  }

  // Fires, in order, every timer due within `d`.
  void advance(std::chrono::milliseconds d) {
    const auto target = now_ + d;
    for (;;) {
      // Searched afresh each round, so a timer started by a callback also fires in this call if it
      // falls due by the target.
      auto it = std::min_element(timers_.begin(), timers_.end(),
                                 [](const Timer& a, const Timer& b) { return a.due < b.due; });
      if (it == timers_.end() || it->due > target) break;
      now_ = it->due;
      // The callback is moved out and its timer erased before the call, because the callback may
      // start or stop timers and so invalidate the iterator.
      auto fn = std::move(it->fn);
      timers_.erase(it);
      fn();
    }
    now_ = target;
  }

 private:
  struct Timer {
    TimerId id;
    std::chrono::milliseconds due;
    std::chrono::milliseconds delay;
    std::function<void()> fn;
  };
  std::chrono::milliseconds now_{0};
  TimerId next_ = 1;
  std::vector<Timer> timers_;
};

}  // namespace ivrelt::test
