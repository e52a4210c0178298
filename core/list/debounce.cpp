/*
 * Keeps at most one timer pending: each new call stops the one before it, and both typed and the
 * shorter schedule end in the same overload.
 */
#include "core/list/debounce.h"

#include <utility>

namespace ivrelt {

Debounce::Debounce(std::shared_ptr<Scheduler> scheduler, std::chrono::milliseconds pause,
                   std::function<void(const QString& text)> settled)
    : scheduler_(std::move(scheduler)), pause_(pause), settled_(std::move(settled)) {}

Debounce::~Debounce() { cancel(); }

void Debounce::typed(const QString& text) {
  schedule([this, trimmed = text.trimmed()] {
    if (settled_) settled_(trimmed);
  });
}

void Debounce::schedule(std::function<void()> fn) { schedule(std::move(fn), pause_); }

void Debounce::schedule(std::function<void()> fn, std::chrono::milliseconds after) {
  cancel();
  pending_ = true;
  timer_ = scheduler_->start(after, [this, fn = std::move(fn)] {
    // Cleared before fn runs, so fn may schedule again, and no member is touched after fn has
    // destroyed this object.
    pending_ = false;
    // The report may destroy this debounce (its screen closes): fn is the timer's own copy.
    fn();
  });
}

void Debounce::cancel() {
  // Once the timer has fired, timer_ is stale and must not be stopped.
  if (pending_) scheduler_->stop(timer_);
  pending_ = false;
}

}  // namespace ivrelt
