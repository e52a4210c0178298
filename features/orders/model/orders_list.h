#pragma once
// The state behind the online orders screen and an order's detail: one list per query, 20 a
// page (the first from the local cache, then a quiet refresh; kept 180 s after its screen
// leaves), the channel that brings changed orders into every loaded list, the tab counts, one
// order's parcels and its detail (saved copy first, then fresh).
#include <QString>

#include <memory>
#include <optional>

#include "core/api/generated/models/orders.h"
#include "core/api/generated/models/orders_detail.h"
#include "core/api/generated/models/shipping.h"
#include "core/cache/stale_while_revalidate.h"
#include "core/list/paged_list.h"
#include "core/state/provider_container.h"
#include "features/orders/model/orders_query.h"

namespace ivrelt {

inline constexpr int kOrdersPageSize = 20;

using OrdersListState = PagedRows<api::AppOrderRowDto>;

// The last changed order; every set reaches every listener, also a repeat of the same row.
struct OrderChange {
  std::optional<api::AppOrderRowDto> row;
  std::uint64_t serial = 0;
  friend bool operator==(const OrderChange&, const OrderChange&) = default;
};

class OrderChanges : public Notifier<OrderChange> {
 public:
  OrderChange build() override { return {}; }
  void publish(const api::AppOrderRowDto& row);
};
extern const NotifierProvider<OrderChanges> orderChangesProvider;

class OrdersListController : public PagedList<api::AppOrderRowDto> {
 public:
  explicit OrdersListController(OrdersQuery query) : query_(std::move(query)) {}
  const OrdersQuery& query() const { return query_; }

  QCoro::Task<Rows> build() override;

 protected:
  QCoro::Task<Page> fetch(int page) override;
  QString idOf(const api::AppOrderRowDto& row) const override { return row.id; }
  bool keeps(const api::AppOrderRowDto& row) const override { return query_.admits(row); }
  std::optional<ListCacheSpot> cacheSpot() const override;
  Json encode(const Page& page) const override;
  Page decode(const Json& json) const override;

 private:
  OrdersQuery query_;
  std::optional<QString> shop_;
};

extern const Family<NotifierProvider<OrdersListController>, OrdersQuery> ordersListProvider;
extern const FutureProvider<api::OrderStatusCountsDto> orderCountsProvider;
extern const Family<FutureProvider<std::vector<api::ShipmentDto>>, QString> orderShipmentsProvider;
extern const Family<StreamProvider<Cached<api::AppOrderDetailDto>>, QString> orderDetailProvider;

// What the list request of a page sends for the query, its window taken at `now`.
api::AppOrdersListQuery ordersListParams(const OrdersQuery& query, const Instant& now = Instant::nowUtc());
api::AppExportsExportOrdersQuery ordersExportParams(const OrdersQuery& query, const Instant& now = Instant::nowUtc());

// A page as the list keeps it, and back for the cache.
ListPage<api::AppOrderRowDto> ordersPageOf(const api::AppOrderPageDto& page);
api::AppOrderPageDto ordersPageDto(const ListPage<api::AppOrderRowDto>& page);

// The list row of an order's full detail, for publishing a changed order.
api::AppOrderRowDto rowFromDetail(const api::AppOrderDetailDto& detail);

// After a bulk change: the open order's detail and parcels, every orders list and the counts.
void refreshOrderLists(ProviderContainer& container, const std::optional<QString>& openOrderId);

}  // namespace ivrelt
