/*
 * Runs callbacks once through single-shot QTimers kept in a map by id. An entry leaves the map
 * when its timer fires or is stopped, so stop() can ignore an id it no longer finds.
 */
#include "core/sse/scheduler.h"

#include <QTimer>

namespace ivrelt {

QtScheduler::QtScheduler() = default;
QtScheduler::~QtScheduler() = default;

Scheduler::TimerId QtScheduler::start(std::chrono::milliseconds delay, std::function<void()> fn) {
  const TimerId id = next_++;
  auto timer = std::make_unique<QTimer>();
  timer->setSingleShot(true);
  timer->setTimerType(Qt::CoarseTimer);
  QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [this, id, fn = std::move(fn)] {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    // The timer is deleted after its own signal has returned.
    it->second.release()->deleteLater();
    // Erased before fn runs, so fn may start or stop timers, its own id included.
    timers_.erase(it);
    fn();
  });
  timer->start(delay);
  timers_.emplace(id, std::move(timer));
  return id;
}

void QtScheduler::stop(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  timers_.erase(it);
}

}  // namespace ivrelt
