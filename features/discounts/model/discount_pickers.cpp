/*
 * Fetches product rows for the chooser, keeps the ticks made on them and filters the category
 * rows. Typed text passes the debounce and ends in searchFor, which takes a ticket, asks the
 * service, and writes the rows or the failure only while that ticket is current. Ticks live in a
 * list of their own, so new rows replace old ones without undoing a choice. An applied answer and
 * a changed tick both report through the changed callback.
 */
#include "features/discounts/model/discount_pickers.h"

#include <algorithm>
#include <utility>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "features/discounts/model/discount_form.h"

namespace ivrelt {

ProductPickerModel::ProductPickerModel(std::shared_ptr<api::AppClient> client, std::shared_ptr<Scheduler> scheduler,
                                       ProductSelection picked, std::function<void()> changed)
    : client_(std::move(client)),
      debounce_(std::move(scheduler), kProductPickerPause,
                [this](const QString& text) { runDetached(searchFor(text)); }),
      picked_(std::move(picked)),
      changed_(std::move(changed)) {}

void ProductPickerModel::typed(const QString& text) { debounce_.typed(text); }

QCoro::Task<> ProductPickerModel::searchFor(QString text) {
  // The ticket is taken before the wait, so a search begun meanwhile makes this one's answer
  // stale.
  const LatestOnly::Ticket ticket = latest_.next();
  text_ = text;
  api::AppProductsListQuery query;
  if (!text.isEmpty()) query.q = text;
  query.excludeArchived = true;
  const std::shared_ptr<api::AppClient> client = client_;
  std::optional<api::AppProductPageDto> page;
  std::optional<ApiProblem> failure;
  try {
    api::AppProductPageDto answer = co_await apiCall(client->appProductsList(kProductPickerLimit, query));
    page = std::move(answer);
  } catch (const ApiProblem& problem) {
    failure = problem;
  }
  // Also false once the picker is gone.
  if (!ticket.current()) co_return;
  if (page) {
    std::vector<ProductPick> rows;
    rows.reserve(page->data.size());
    for (const api::AppProductRowDto& row : page->data) rows.push_back({row.id, row.name, row.status});
    results_ = std::move(rows);
    problem_.reset();
  } else {
    // The rows of the last good answer stay in results_ beside the failure.
    problem_ = failure;
  }
  if (changed_) changed_();
}

bool ProductPickerModel::isPicked(const QString& id) const {
  return std::any_of(picked_.begin(), picked_.end(), [&](const auto& entry) { return entry.first == id; });
}

bool ProductPickerModel::enabled(const QString& id) const {
  return isPicked(id) || static_cast<int>(picked_.size()) < kDiscountPickLimit;
}

void ProductPickerModel::toggle(const QString& id) {
  if (isPicked(id)) {
    std::erase_if(picked_, [&](const auto& entry) { return entry.first == id; });
  } else {
    // A new tick needs a row in the current results, since its name is copied from there; an id
    // outside them changes nothing and calls nobody.
    if (!enabled(id) || !results_) return;
    const auto row = std::find_if(results_->begin(), results_->end(), [&](const ProductPick& p) { return p.id == id; });
    if (row == results_->end()) return;
    picked_.emplace_back(row->id, row->name);
  }
  if (changed_) changed_();
}

QCoro::Task<ProductSelection> loadProductNames(std::shared_ptr<api::AppClient> client, QStringList ids) {
  api::AppProductsListQuery query;
  query.ids = std::vector<QString>(ids.begin(), ids.end());
  // The page size is the number of ids, so one page has room for them all. The result follows the
  // answer's order, and an id the answer leaves out is missing from it.
  const api::AppProductPageDto page = co_await apiCall(client->appProductsList(ids.size(), query));
  ProductSelection out;
  for (const api::AppProductRowDto& row : page.data) out.emplace_back(row.id, row.name);
  co_return out;
}

std::vector<FlatCategory> categoryPickRows(const std::vector<api::CategoryTreeDto>& tree, const QString& filter) {
  std::vector<FlatCategory> all = flattenCategories(tree);
  const QString wanted = filter.trimmed().toLower();
  if (wanted.isEmpty()) return all;
  std::erase_if(all, [&](const FlatCategory& row) { return !row.category->name.toLower().contains(wanted); });
  return all;
}

}  // namespace ivrelt
