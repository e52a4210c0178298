#pragma once
// One-shot timers behind an interface, so that the live events' waits can run on a fake clock.
#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace ivrelt {

class Scheduler {
 public:
  using TimerId = quint64;
  virtual ~Scheduler() = default;
  // Runs `fn` once after `delay` on this thread, unless stopped first.
  virtual TimerId start(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
  // Unknown or already fired ids are ignored.
  virtual void stop(TimerId id) = 0;
};

class QtScheduler final : public Scheduler {
 public:
  QtScheduler();
  ~QtScheduler() override;
  TimerId start(std::chrono::milliseconds delay, std::function<void()> fn) override;
  void stop(TimerId id) override;

 private:
  TimerId next_ = 1;
  std::map<TimerId, std::unique_ptr<QTimer>> timers_;
};

}  // namespace ivrelt
