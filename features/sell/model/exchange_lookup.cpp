/*
 * Finds an earlier sale and loads it into the form, in coroutines that may outlive the dialog.
 * search() keeps the matches, or goes straight on to pick() when there is exactly one; pick()
 * fetches the sale's detail, and start() hands the form's draft to the till. After each wait the
 * code checks that the object still stands before it touches a member.
 */
#include "features/sell/model/exchange_lookup.h"

#include <QPointer>

#include <utility>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "features/till/public/till_controller.h"

namespace ivrelt {

ExchangeLookup::ExchangeLookup(std::shared_ptr<api::AppPosClient> client, TillController& till, QObject* parent)
    : QObject(parent), client_(std::move(client)), till_(till) {}

QCoro::Task<> ExchangeLookup::search(QString query) {
  const QString text = query.trimmed();
  if (text.isEmpty() || searching_ || form_.sale()) co_return;
  QPointer<ExchangeLookup> self(this);
  searching_ = true;
  problem_.reset();
  emit changed();
  try {
    std::vector<api::SaleListItemDto> found = co_await findExchangeSales(client_, text);
    if (!self) co_return;
    if (found.size() == 1) {
      const QString saleId = found.front().id;
      // searching_ stays set through this wait, so a second search is refused until the sale has
      // loaded or failed.
      co_await pick(saleId);
      if (!self) co_return;
    } else {
      results_ = std::move(found);
    }
  } catch (const ApiProblem& problem) {
    if (!self) co_return;
    problem_ = problem;
  }
  searching_ = false;
  emit changed();
}

QCoro::Task<> ExchangeLookup::pick(QString saleId) {
  if (form_.sale()) co_return;
  QPointer<ExchangeLookup> self(this);
  problem_.reset();
  emit changed();
  const std::shared_ptr<api::AppPosClient> client = client_;
  try {
    api::SaleDetailDto sale = co_await apiCall(client->appPosSale(saleId));
    // Two picks can be under way at once; the first reply to arrive fills the form and a later one
    // is dropped.
    if (!self || form_.sale()) co_return;
    form_.setSale(std::move(sale));
    emit saleLoaded();
  } catch (const ApiProblem& problem) {
    if (!self) co_return;
    problem_ = problem;
  }
  emit changed();
}

bool ExchangeLookup::start() {
  const std::optional<ExchangeDraft> draft = form_.draft();
  return draft.has_value() && till_.startExchange(*draft);
}

}  // namespace ivrelt

#include "moc_exchange_lookup.cpp"
