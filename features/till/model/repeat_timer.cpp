#include "features/till/model/repeat_timer.h"

namespace ivrelt {

void RepeatTimer::start(std::chrono::milliseconds period, std::function<void()> tick) {
  stop();
  period_ = period;
  tick_ = std::move(tick);
  active_ = true;
  arm();
}

void RepeatTimer::stop() {
  if (active_ && scheduler_) scheduler_->stop(id_);
  active_ = false;
}

void RepeatTimer::arm() {
  id_ = scheduler_->start(period_, [this] {
    if (!active_) return;
    arm();
    // A copy: the tick may start this timer again with another tick.
    const std::function<void()> tick = tick_;
    tick();
  });
}

}  // namespace ivrelt
