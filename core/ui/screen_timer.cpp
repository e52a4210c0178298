#include "core/ui/screen_timer.h"

#include <QPointer>

namespace ivrelt {

const Provider<std::shared_ptr<Scheduler>> screenSchedulerProvider{
    "screenSchedulerProvider", [](Ref&) -> std::shared_ptr<Scheduler> { return std::make_shared<QtScheduler>(); }};

RepeatingTimer::RepeatingTimer(QObject* owner, std::shared_ptr<Scheduler> scheduler, std::chrono::milliseconds period,
                               std::function<void()> tick)
    : QObject(owner), scheduler_(std::move(scheduler)), period_(period), tick_(std::move(tick)) {
  arm();
}

RepeatingTimer::~RepeatingTimer() {
  if (id_ != 0) scheduler_->stop(id_);
}

void RepeatingTimer::arm() {
  QPointer<RepeatingTimer> self(this);
  id_ = scheduler_->start(period_, [self] {
    if (!self) return;
    self->id_ = 0;
    // Armed again first: the tick may rebuild the screen, and the next period counts from now.
    self->arm();
    auto tick = self->tick_;
    tick();
  });
}

}  // namespace ivrelt
