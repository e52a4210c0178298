/*
 * Builds the stock list's query from link parameters, makes changed copies of it, and translates
 * it into the list and export requests. The query is a value whose equality and hash serve as a
 * cache key. Both requests must apply the same filters, or the export would differ from the list
 * on screen.
 */
#include "features/inventory/model/inventory_query.h"

#include <QHashFunctions>

#include "core/api/generated/models/inventory.h"

namespace ivrelt::inventory {

InventoryQuery InventoryQuery::fromUri(const QMap<QString, QString>& params) {
  InventoryQuery query;
  const QString stock = params.value(QStringLiteral("stock"));
  if (stock == u"low") query.view = StockView::low;
  if (stock == u"out") query.view = StockView::out;
  if (params.contains(QStringLiteral("location"))) query.locationId = params.value(QStringLiteral("location"));
  query.q = params.value(QStringLiteral("q"));
  return query;
}

InventoryQuery InventoryQuery::copyWith(const Changes& changes) const {
  InventoryQuery next = *this;
  if (changes.q) next.q = *changes.q;
  if (changes.view) next.view = *changes.view;
  // Two levels: an unset function keeps the location, while a function that returns none clears
  // it.
  if (changes.locationId) next.locationId = changes.locationId();
  next.page = changes.page.value_or(1);
  return next;
}

size_t qHash(const InventoryQuery& query, size_t seed) noexcept {
  // has_value is hashed beside the text because no location and an empty id are different queries
  // that would otherwise hash alike.
  return qHashMulti(seed, query.q, static_cast<int>(query.view), query.locationId.has_value(),
                    query.locationId.value_or(QString()), query.page);
}

api::AppInventoryListQuery stockListQuery(const InventoryQuery& query) {
  api::AppInventoryListQuery out;
  if (!query.q.isEmpty()) out.q = query.q;
  out.locationId = query.locationId;
  if (query.view == StockView::low) out.lowStockOnly = true;
  if (query.view == StockView::out) out.outOfStockOnly = true;
  out.page = query.page;
  return out;
}

api::AppExportsExportInventoryQuery stockExportQuery(const InventoryQuery& query) {
  api::AppExportsExportInventoryQuery out;
  if (!query.q.isEmpty()) out.q = query.q;
  out.locationId = query.locationId;
  if (query.view == StockView::low) out.lowStockOnly = true;
  if (query.view == StockView::out) out.outOfStockOnly = true;
  return out;
}

}  // namespace ivrelt::inventory
