#pragma once
// The till's product list: what the search text, the category and the brand select. Typing is
// debounced, and only the newest search may change the list: an older answer that arrives late
// is dropped, its failure too.
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/list/debounce.h"
#include "core/list/latest_only.h"
#include "core/sse/scheduler.h"
#include "features/sell/model/category_paths.h"
#include "features/sell/model/offline_search.h"

namespace ivrelt {

inline constexpr int kOnlineSearchLimit = 60;
inline constexpr std::chrono::milliseconds kSearchDebounce{200};

// The optional query values of one online search: q only when the text is not blank, the brand
// or "unbranded" for the no-brand key (neither pseudo key is ever sent as such).
api::AppPosProductsQuery productsQuery(const QString& text, const std::optional<QString>& category,
                                       const std::optional<QString>& brand);

class ProductSearch {
 public:
  // The till as one search finds it.
  struct Till {
    QString registerId;
    bool online = true;
    QString tenantId;
  };
  struct Hooks {
    // None when there is no counter context or no register: no search runs.
    std::function<std::optional<Till>()> till;
    // The service's answer; fails with an ApiProblem.
    std::function<QCoro::Task<std::vector<api::CounterItemDto>>(QString registerId, api::AppPosProductsQuery query)>
        fetch;
    // This device's copy of the catalogue searched by the text, at most `limit` items.
    std::function<QList<api::CounterItemDto>(const QString& text, int limit)> offline;
    std::function<void()> markOffline;
    // After the list or the loading flag changed.
    std::function<void()> changed;
  };

  ProductSearch(std::shared_ptr<Scheduler> scheduler, Hooks hooks);
  ~ProductSearch();
  ProductSearch(const ProductSearch&) = delete;
  ProductSearch& operator=(const ProductSearch&) = delete;

  // The inputs; setting them searches nothing by itself.
  void setText(const QString& text) { text_ = text; }
  void setCategory(const std::optional<QString>& category) { category_ = category; }
  void setBrand(const std::optional<QString>& brand) { brand_ = brand; }
  const QString& text() const { return text_; }
  const std::optional<QString>& category() const { return category_; }
  const std::optional<QString>& brand() const { return brand_; }

  // Schedules a search: 200 ms from now while text is typed, at once when the text is empty or
  // `immediate` is set. A pending one is replaced.
  void reload(bool immediate = false);
  // A change of register: the old register's list must not stay on screen.
  void clearResults();

  const QList<api::CounterItemDto>& results() const { return results_; }
  // Whether the results are the ones of this shop's register: after a switch the old shop's
  // items must not go on the new shop's bill.
  bool resultsAreFor(const QString& tenantId, const QString& registerId) const {
    return resultsFor_ && resultsFor_->tenantId == tenantId && resultsFor_->registerId == registerId;
  }
  bool loading() const { return loading_; }
  int requests() const { return requests_; }
  bool pending() const { return pause_.pending(); }

 private:
  QCoro::Task<> load();
  void changed() const;

  Hooks hooks_;
  QString text_;
  std::optional<QString> category_;
  std::optional<QString> brand_;
  QList<api::CounterItemDto> results_;
  std::optional<Till> resultsFor_;
  bool loading_ = true;
  int requests_ = 0;
  Debounce pause_;
  // An answer counts only while its search is the newest of a ProductSearch that still stands.
  LatestOnly latest_;
};

}  // namespace ivrelt
