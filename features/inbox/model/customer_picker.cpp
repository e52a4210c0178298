/*
 * Runs customer searches for a picker and keeps the newest outcome. start() searches at once
 * without text, typed() goes through the debounce, and both end in search(), which announces its
 * result with changed(). stop() is final, since nothing sets stopped_ back.
 */
#include "features/inbox/model/customer_picker.h"

#include <QPointer>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"

namespace ivrelt {

ThreadCustomerSearch::ThreadCustomerSearch(std::shared_ptr<api::AppClient> client, std::shared_ptr<Scheduler> scheduler,
                                           QObject* parent)
    : QObject(parent),
      client_(std::move(client)),
      debounce_(std::move(scheduler), kCustomerPickerPause, [this](const QString& q) { runDetached(search(q)); }) {}

ThreadCustomerSearch::~ThreadCustomerSearch() = default;

void ThreadCustomerSearch::start() { runDetached(search(QString())); }

void ThreadCustomerSearch::typed(const QString& text) {
  if (!stopped_) debounce_.typed(text);
}

void ThreadCustomerSearch::stop() {
  stopped_ = true;
  debounce_.cancel();
  latest_.drop();
}

// The text is taken by value because the coroutine can outlast the caller's string.
QCoro::Task<> ThreadCustomerSearch::search(QString q) {
  if (stopped_) co_return;
  QPointer<ThreadCustomerSearch> self(this);
  const LatestOnly::Ticket ticket = latest_.next();
  // This copy keeps the client alive through the await even if the search object is destroyed.
  const std::shared_ptr<api::AppClient> client = client_;
  api::AppMoreCustomerListQuery query;
  if (!q.isEmpty()) query.q = q;
  std::optional<api::GetApiV1AppCustomersResponse> answer;
  std::exception_ptr problem;
  try {
    api::GetApiV1AppCustomersResponse page = co_await apiCall(client->appMoreCustomerList(kCustomerPickerLimit, query));
    answer = std::move(page);
  } catch (const ApiProblem&) {
    problem = std::current_exception();
  }
  // If the answer for "an" arrives after "anna" was searched, its ticket is no longer current and
  // it is dropped.
  if (!self || !ticket.current()) co_return;
  if (answer) {
    // An answer without data counts as an empty list, so loading() still ends.
    results_ = answer->data.value_or(std::vector<api::CustomerDto>{});
    problem_ = nullptr;
  } else {
    // The earlier results stay held until a later answer replaces them.
    problem_ = problem;
  }
  emit changed();
}

}  // namespace ivrelt
