#pragma once
// One quotation's commands against the service, away from its widgets: cancelling it, and the
// item editor's draft with its product search and its save. Each takes the client it calls; an
// answer that arrives after its screen or dialog is gone changes nothing.
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_quotations.h"
#include "core/format/dates.h"
#include "core/list/latest_only.h"
#include "core/sse/scheduler.h"
#include "features/quotations/model/quotation_rules.h"
#include "features/quotations/model/quotation_search.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}

// Cancels the quotation, then `reload` drops what shows it. The failure, when there is one.
QCoro::Task<std::optional<ApiProblem>> sendQuotationCancel(std::shared_ptr<api::AppPosClient> client, QString id,
                                                           std::function<void(const QString& id)> reload);

// The item editor of a stored quotation: its draft lines, the product search under them and the
// save that sends the lines as an update. `changed` follows every change of what it shows.
class QuotationItemsEdit {
 public:
  QuotationItemsEdit(api::QuotationDto quotation, std::shared_ptr<api::AppPosClient> client,
                     std::shared_ptr<Scheduler> scheduler, std::function<void()> onChange);
  QuotationItemsEdit(const QuotationItemsEdit&) = delete;
  QuotationItemsEdit& operator=(const QuotationItemsEdit&) = delete;

  const api::QuotationDto& quotation() const { return quotation_; }
  const std::vector<DraftLine>& lines() const { return lines_; }
  const std::vector<api::CounterItemDto>& results() const { return results_; }
  const std::optional<ApiProblem>& problem() const { return problem_; }
  int searchRequests() const { return search_.requests(); }
  bool canSave() const { return !lines_.empty(); }

  void setQuantity(std::size_t index, std::int64_t quantity);
  // A line's minus (-1), plus (+1) or bin (0), by its variant.
  void step(const QString& variantId, int delta);
  // A product of the results: added, and the results cleared.
  void add(const api::CounterItemDto& item);
  void pick(const QString& variantId);
  void typed(const QString& text, const std::optional<QString>& registerId);

  // The quotation as the service prices it again; none when the update failed (the problem is
  // kept to show) or the editor went meanwhile.
  QCoro::Task<std::optional<api::QuotationDto>> save(ShopDateTime now);

 private:
  void changed() const;

  api::QuotationDto quotation_;
  std::shared_ptr<api::AppPosClient> client_;
  std::function<void()> changed_;
  std::vector<DraftLine> lines_;
  std::vector<api::CounterItemDto> results_;
  std::optional<ApiProblem> problem_;
  QuotationProductSearch search_;
  // Its tickets stay current while the editor stands.
  LatestOnly alive_;
};

}  // namespace ivrelt
