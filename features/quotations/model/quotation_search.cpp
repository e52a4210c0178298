#include "features/quotations/model/quotation_search.h"

#include <utility>

#include "core/api/api_problem.h"
#include "core/async/async.h"

namespace ivrelt {

QuotationPause::QuotationPause(std::shared_ptr<Scheduler> scheduler, std::chrono::milliseconds pause,
                               std::function<void(const QString& text)> settled)
    : scheduler_(std::move(scheduler)), pause_(pause), settled_(std::move(settled)) {}

QuotationPause::~QuotationPause() { cancel(); }

void QuotationPause::cancel() {
  if (pending_) scheduler_->stop(timer_);
  pending_ = false;
}

void QuotationPause::typed(const QString& text) {
  cancel();
  pending_ = true;
  timer_ = scheduler_->start(pause_, [this, text] {
    pending_ = false;
    settled_(text);
  });
}

namespace {

QCoro::Task<> quotationProductRequest(ProductFetch fetch, QString registerId, QString q, int number,
                                      std::shared_ptr<int> counter, std::shared_ptr<bool> alive,
                                      std::function<void(const std::vector<api::CounterItemDto>&)> shown) {
  try {
    QCoro::Task<std::vector<api::CounterItemDto>> request = fetch(std::move(registerId), std::move(q));
    const std::vector<api::CounterItemDto> found = co_await std::move(request);
    if (*alive && *counter == number) shown(found);
  } catch (const ApiProblem&) {
    // A failed search leaves the results as they were.
  }
}

}  // namespace

QuotationProductSearch::QuotationProductSearch(std::shared_ptr<Scheduler> scheduler, ProductFetch fetch,
                                               std::function<void(const std::vector<api::CounterItemDto>&)> shown)
    : shown_(std::move(shown)), fetch_(std::move(fetch)) {
  pause_ = std::make_unique<QuotationPause>(std::move(scheduler), kQuotationProductPause, [this](const QString& text) {
    if (registerId_) send(*registerId_, text);
  });
}

QuotationProductSearch::~QuotationProductSearch() { *alive_ = false; }

void QuotationProductSearch::typed(const QString& text, const std::optional<QString>& registerId) {
  pause_->cancel();
  const QString q = text.trimmed();
  if (q.size() < 2 || !registerId) {
    shown_({});
    return;
  }
  registerId_ = registerId;
  pause_->typed(q);
}

void QuotationProductSearch::send(QString registerId, QString q) {
  const int number = ++*counter_;
  runDetached(quotationProductRequest(fetch_, std::move(registerId), std::move(q), number, counter_, alive_, shown_));
}

}  // namespace ivrelt
