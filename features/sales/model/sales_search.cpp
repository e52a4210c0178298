/*
 * Hands a search text on once typing has paused, with at most one timer waiting.
 */
#include "features/sales/model/sales_search.h"

#include <utility>

namespace ivrelt {

SalesSearch::SalesSearch(std::shared_ptr<Scheduler> scheduler, std::function<void(const QString& text)> settled)
    : scheduler_(std::move(scheduler)), settled_(std::move(settled)) {}

SalesSearch::~SalesSearch() {
  // The waiting callback holds `this`, so it must not outlive the object.
  if (pending_) scheduler_->stop(timer_);
}

void SalesSearch::typed(const QString& text) {
  if (pending_) scheduler_->stop(timer_);
  pending_ = true;
  timer_ = scheduler_->start(kSalesSearchPause, [this, text] {
    // Cleared first, so that pending() is already false inside settled_.
    pending_ = false;
    settled_(text);
  });
}

}  // namespace ivrelt
