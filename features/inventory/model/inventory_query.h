#pragma once
// One view of the stock list: search text, stock filter, location and page. A link opens it
// filtered ("/inventory?stock=low&location=..."); changes made on the screen stay there.
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

#include "core/api/generated/models/inventory_decl.h"

namespace ivrelt::inventory {

enum class StockView { all, low, out };

struct InventoryQuery {
  QString q = {};
  StockView view = StockView::all;
  // None: every location. An empty id is an id all the same (a link may carry one).
  std::optional<QString> locationId = std::nullopt;
  int page = 1;

  // "stock" only as exactly "low" or "out"; "location" and "q" as given; always page 1.
  static InventoryQuery fromUri(const QMap<QString, QString>& params);

  struct Changes {
    std::optional<QString> q = std::nullopt;
    std::optional<StockView> view = std::nullopt;
    // A function, so that a change can make the location none.
    std::function<std::optional<QString>()> locationId = {};
    // Absent: back to page 1, so that any filter change starts the list again.
    std::optional<int> page = std::nullopt;
  };
  InventoryQuery copyWith(const Changes& changes) const;

  bool filtered() const { return !q.isEmpty() || view != StockView::all || locationId.has_value(); }

  friend bool operator==(const InventoryQuery&, const InventoryQuery&) = default;
};
size_t qHash(const InventoryQuery& query, size_t seed = 0) noexcept;

// The list's request for a query: no empty search, exactly one stock flag or none.
api::AppInventoryListQuery stockListQuery(const InventoryQuery& query);
// The export's filters; its page and limit are the endpoint's own.
api::AppExportsExportInventoryQuery stockExportQuery(const InventoryQuery& query);

}  // namespace ivrelt::inventory
