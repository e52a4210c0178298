/*
 * Turns typing into product searches. Text that is long enough waits out the debounce, then goes
 * out as a detached request holding a ticket from the shared latest-only counter. Its answer
 * reaches the callback only while that ticket is current, so both a newer request and a cleared
 * field silence older ones.
 */
#include "features/quotations/model/quotation_search.h"

#include <utility>

#include "core/api/api_problem.h"
#include "core/async/async.h"

namespace ivrelt {

namespace {

// Takes everything by value: the task runs detached, so its frame must own what it uses after the
// wait.
QCoro::Task<> quotationProductRequest(ProductFetch fetch, QString registerId, QString q, LatestOnly::Ticket ticket,
                                      std::function<void(const std::vector<api::CounterItemDto>&)> shown) {
  try {
    QCoro::Task<std::vector<api::CounterItemDto>> request = fetch(std::move(registerId), std::move(q));
    const std::vector<api::CounterItemDto> found = co_await std::move(request);
    if (ticket.current()) shown(found);
  } catch (const ApiProblem&) {
    // A failed search leaves the results as they were.
  }
}

}  // namespace

QuotationProductSearch::QuotationProductSearch(std::shared_ptr<Scheduler> scheduler, ProductFetch fetch,
                                               std::function<void(const std::vector<api::CounterItemDto>&)> shown)
    : shown_(std::move(shown)), fetch_(std::move(fetch)) {
  pause_ = std::make_unique<Debounce>(std::move(scheduler), kQuotationProductPause, [this](const QString& text) {
    if (registerId_) send(*registerId_, text);
  });
}

QuotationProductSearch::~QuotationProductSearch() = default;

void QuotationProductSearch::typed(const QString& text, const std::optional<QString>& registerId) {
  // Drops the pending text first; otherwise its pause could still end after the field was cleared
  // and send a search nobody wants.
  pause_->cancel();
  const QString q = text.trimmed();
  if (q.size() < 2 || !registerId) {
    // An answer still on its way must not fill the cleared list again.
    latest_.drop();
    shown_({});
    return;
  }
  registerId_ = registerId;
  pause_->typed(q);
}

void QuotationProductSearch::send(QString registerId, QString q) {
  ++sent_;
  runDetached(quotationProductRequest(fetch_, std::move(registerId), std::move(q), latest_.next(), shown_));
}

}  // namespace ivrelt
