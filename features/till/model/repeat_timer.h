#pragma once
// A tick every period on the till's scheduler, from start() until stop() or destruction.
#include <chrono>
#include <functional>
#include <memory>

#include "core/sse/scheduler.h"

namespace ivrelt {

class RepeatTimer {
 public:
  explicit RepeatTimer(std::shared_ptr<Scheduler> scheduler) : scheduler_(std::move(scheduler)) {}
  ~RepeatTimer() { stop(); }
  RepeatTimer(const RepeatTimer&) = delete;
  RepeatTimer& operator=(const RepeatTimer&) = delete;

  // Starts again from now when already running.
  void start(std::chrono::milliseconds period, std::function<void()> tick);
  void stop();
  bool active() const { return active_; }

 private:
  void arm();

  std::shared_ptr<Scheduler> scheduler_;
  Scheduler::TimerId id_ = 0;
  bool active_ = false;
  std::chrono::milliseconds period_{0};
  std::function<void()> tick_;
};

}  // namespace ivrelt
