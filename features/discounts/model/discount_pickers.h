#pragma once
// The two choosers of the discount editor, as plain state: the product search with its ticks
// (kept across searches, at most 50, only the newest answer counts) and the category tree as
// indented rows under a local filter.
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/catalogue.h"
#include "core/list/debounce.h"
#include "core/list/latest_only.h"
#include "core/sse/scheduler.h"
#include "features/products/public/products_providers.h"

namespace ivrelt {

namespace api {
class AppClient;
}

inline constexpr int kProductPickerLimit = 30;
inline constexpr std::chrono::milliseconds kProductPickerPause{300};

// Product id to name, in the order chosen.
using ProductSelection = std::vector<std::pair<QString, QString>>;

struct ProductPick {
  QString id;
  QString name;
  QString status;
  friend bool operator==(const ProductPick&, const ProductPick&) = default;
};

class ProductPickerModel {
 public:
  ProductPickerModel(std::shared_ptr<api::AppClient> client, std::shared_ptr<Scheduler> scheduler,
                     ProductSelection picked, std::function<void()> changed);

  // A change of the search field: searches once typing pauses.
  void typed(const QString& text);
  // Searches the current text now (the opening, and the retry after a failure).
  QCoro::Task<> search() { return searchFor(text_); }
  // Searches this text now; an answer overtaken by a later search changes nothing.
  QCoro::Task<> searchFor(QString text);
  // Stops a pending search (the picker closes).
  void cancel() { debounce_.cancel(); }

  const ProductSelection& picked() const { return picked_; }
  bool isPicked(const QString& id) const;
  // Rows not picked are off while the selection is full; a picked row can always be unticked.
  bool enabled(const QString& id) const;
  void toggle(const QString& id);
  const std::optional<std::vector<ProductPick>>& results() const { return results_; }
  const std::optional<ApiProblem>& problem() const { return problem_; }
  const QString& text() const { return text_; }

 private:
  std::shared_ptr<api::AppClient> client_;
  Debounce debounce_;
  ProductSelection picked_;
  std::function<void()> changed_;
  QString text_;
  LatestOnly latest_;
  std::optional<std::vector<ProductPick>> results_;
  std::optional<ApiProblem> problem_;
};

// The names of chosen products, asked for by their ids.
QCoro::Task<ProductSelection> loadProductNames(std::shared_ptr<api::AppClient> client, QStringList ids);

// The tree depth first, each category keeping its depth; with a filter only the categories whose
// name holds it, case-blind.
std::vector<FlatCategory> categoryPickRows(const std::vector<api::CategoryTreeDto>& tree, const QString& filter);

}  // namespace ivrelt
