/*
 * Sends a quotation's cancel and holds the draft behind its item editor. The draft starts from the
 * stored lines; edits go through the draft functions of the quotation rules and then report
 * through the change callback, so the owner can redraw. Saving builds an update from the draft and
 * returns the service's answer without storing it in the editor.
 */
#include "features/quotations/model/quotation_detail.h"

#include <utility>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"

namespace ivrelt {

namespace {

QCoro::Task<std::vector<api::CounterItemDto>> quotationProducts(std::shared_ptr<api::AppPosClient> client,
                                                                QString registerId, QString q) {
  api::AppPosProductsQuery query;
  query.q = q;
  co_return co_await apiCall(client->appPosProducts(registerId, kQuotationProductLimit, query));
}

}  // namespace

QCoro::Task<std::optional<ApiProblem>> sendQuotationCancel(std::shared_ptr<api::AppPosClient> client, QString id,
                                                           std::function<void(const QString& id)> reload) {
  try {
    co_await apiCall(client->appPosCancelQuotation(id));
  } catch (const ApiProblem& problem) {
    // An API problem becomes the return value, and the reload is skipped because the quotation was
    // not cancelled. Other exceptions pass on to the awaiting caller.
    co_return std::optional<ApiProblem>(problem);
  }
  if (reload) reload(id);
  co_return std::nullopt;
}

// The initialisers run in the order the members are declared: the lines are read from the stored
// quotation after it has been moved in, and the search takes its own share of the client. Its
// result callback holds this object's address, so the editor must not move.
QuotationItemsEdit::QuotationItemsEdit(api::QuotationDto quotation, std::shared_ptr<api::AppPosClient> client,
                                       std::shared_ptr<Scheduler> scheduler, std::function<void()> onChange)
    : quotation_(std::move(quotation)),
      client_(std::move(client)),
      changed_(std::move(onChange)),
      lines_(draftLinesOf(quotation_)),
      search_(
          std::move(scheduler),
          [client = client_](QString registerId, QString q) {
            return quotationProducts(client, std::move(registerId), std::move(q));
          },
          [this](const std::vector<api::CounterItemDto>& found) {
            results_ = found;
            changed();
          }) {}

void QuotationItemsEdit::changed() const {
  if (changed_) changed_();
}

void QuotationItemsEdit::setQuantity(std::size_t index, std::int64_t quantity) {
  setDraftQuantity(lines_, index, quantity);
  changed();
}

void QuotationItemsEdit::step(const QString& variantId, int delta) {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].variantId != variantId) continue;
    // A delta of 0 asks for quantity 0, which removes the line. Minus on a quantity of 1 also
    // gives 0 and removes it; plus on 1 gives 2.
    setQuantity(i, delta == 0 ? 0 : lines_[i].quantity + delta);
    return;
  }
}

void QuotationItemsEdit::add(const api::CounterItemDto& item) {
  addDraftProduct(lines_, item);
  results_.clear();
  changed();
}

void QuotationItemsEdit::pick(const QString& variantId) {
  for (const api::CounterItemDto& item : results_) {
    if (item.variantId == variantId) {
      // A copy: adding clears the results it lives in.
      add(api::CounterItemDto(item));
      return;
    }
  }
}

void QuotationItemsEdit::typed(const QString& text, const std::optional<QString>& registerId) {
  search_.typed(text, registerId);
}

QCoro::Task<std::optional<api::QuotationDto>> QuotationItemsEdit::save(ShopDateTime now) {
  // The ticket is taken before the wait and checked after it, because the editor may be destroyed
  // in between.
  const LatestOnly::Ticket alive = alive_.next();
  problem_.reset();
  changed();
  // Client, id and body are locals of the coroutine, so the request needs nothing from the editor
  // while it is under way.
  const std::shared_ptr<api::AppPosClient> client = client_;
  const QString id = quotation_.id;
  const api::QuotationInputDto body = editBody(quotation_, lines_, now);
  std::optional<ApiProblem> failure;
  std::optional<api::QuotationDto> updated;
  try {
    updated = co_await apiCall(client->appPosUpdateQuotation(id, body));
  } catch (const ApiProblem& problem) {
    // Only noted here: storing it in the editor must wait for the ticket check below, which covers
    // success and failure alike.
    failure = problem;
  }
  if (!alive.current()) co_return std::nullopt;
  if (failure) {
    problem_ = failure;
    changed();
    co_return std::nullopt;
  }
  co_return std::optional<api::QuotationDto>(updated);
}

}  // namespace ivrelt
