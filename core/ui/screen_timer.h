#pragma once
// A screen's repeating timer (a dashboard's reload or redraw) over the Scheduler interface, so
// that tests move it on a fake clock. It stops with its owner.
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

#include "core/sse/scheduler.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// Qt timers; tests put a fake clock here.
extern const Provider<std::shared_ptr<Scheduler>> screenSchedulerProvider;

class RepeatingTimer : public QObject {
 public:
  // Calls `tick` every `period` until destroyed; the first call is one period from now.
  RepeatingTimer(QObject* owner, std::shared_ptr<Scheduler> scheduler, std::chrono::milliseconds period,
                 std::function<void()> tick);
  ~RepeatingTimer() override;

 private:
  void arm();

  std::shared_ptr<Scheduler> scheduler_;
  std::chrono::milliseconds period_;
  std::function<void()> tick_;
  Scheduler::TimerId id_ = 0;
};

}  // namespace ivrelt
