/*
 * Turns the search text, category and brand into the till's product list, from the service while
 * online and from the device's catalogue otherwise. A reload passes through one debounce into
 * load(), which takes a ticket, waits for the answer and then checks both the ticket and the till
 * before it touches the list. Changes of the list are told through the changed hook.
 */
#include "features/sell/model/product_search.h"

#include <utility>

#include "core/api/api_problem.h"
#include "core/async/async.h"

namespace ivrelt {

api::AppPosProductsQuery productsQuery(const QString& text, const std::optional<QString>& category,
                                       const std::optional<QString>& brand) {
  api::AppPosProductsQuery query;
  const QString q = text.trimmed();
  if (!q.isEmpty()) query.q = q;
  if (category) query.categoryId = *category;
  // The no-brand key becomes a flag and leaves query.brand unset; sent as a brand it would match
  // by name.
  if (brand && *brand == kNoBrandKey) {
    query.unbranded = true;
  } else if (brand) {
    query.brand = *brand;
  }
  return query;
}

ProductSearch::ProductSearch(std::shared_ptr<Scheduler> scheduler, Hooks hooks)
    : hooks_(std::move(hooks)), pause_(std::move(scheduler), kSearchDebounce, {}) {}

ProductSearch::~ProductSearch() = default;

void ProductSearch::reload(bool immediate) {
  const std::chrono::milliseconds delay = immediate || text_.isEmpty() ? std::chrono::milliseconds(0) : kSearchDebounce;
  // load() reads the inputs when the pause ends, so a category set during the 200 ms still counts.
  pause_.schedule([this] { runDetached(load()); }, delay);
}

void ProductSearch::clearResults() {
  results_.clear();
  resultsFor_.reset();
  // An answer still out is the old register's.
  latest_.next();
  changed();
}

void ProductSearch::changed() const {
  if (hooks_.changed) hooks_.changed();
}

QCoro::Task<> ProductSearch::load() {
  const std::optional<Till> till = hooks_.till ? hooks_.till() : std::nullopt;
  if (!till || till->registerId.isEmpty()) co_return;
  // The favourites are listed from the till itself, never searched.
  if (category_ == kFavouritesKey) co_return;
  ++requests_;
  const LatestOnly::Ticket ticket = latest_.next();
  const QString text = text_.trimmed();
  if (!till->online) {
    results_ = hooks_.offline(text, kOfflineSearchLimit);
    resultsFor_ = till;
    loading_ = false;
    changed();
    co_return;
  }
  loading_ = true;
  changed();
  std::optional<ApiProblem> problem;
  std::vector<api::CounterItemDto> answer;
  try {
    answer = co_await hooks_.fetch(till->registerId, productsQuery(text, category_, brand_));
  } catch (const ApiProblem& failure) {
    problem = failure;
  }
  // Comes before any member is used: this object may have gone during the wait.
  if (!ticket.current()) co_return;
  // Another shop or register since it was asked: the answer is none of theirs.
  const std::optional<Till> now = hooks_.till ? hooks_.till() : std::nullopt;
  if (!now || now->tenantId != till->tenantId || now->registerId != till->registerId) {
    // The ticket is still current, so no newer search is out to replace this one; ask again for
    // the till as it is now.
    reload(true);
    co_return;
  }
  loading_ = false;
  resultsFor_ = till;
  if (!problem) {
    results_ = QList<api::CounterItemDto>(answer.begin(), answer.end());
  } else if (problem->kind() == ApiProblemKind::network || problem->kind() == ApiProblemKind::timeout) {
    // Other failures, such as a refusal, skip this branch and leave results_ as they stand.
    if (hooks_.markOffline) hooks_.markOffline();
    // Marking the till offline may end the screen that owns this search.
    if (!ticket.current()) co_return;
    results_ = hooks_.offline(text, kOfflineSearchLimit);
  }
  changed();
}

}  // namespace ivrelt
