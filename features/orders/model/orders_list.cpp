/*
 * Connects the orders endpoints to providers and keeps loaded lists current. A list controller
 * notes the active shop, subscribes to changed orders and hands over to PagedList, which works
 * through its fetch and cache overrides. A single changed order takes another path: its row is
 * published to OrderChanges and patched into the lists that listen. List and export requests share
 * one template that turns an OrdersQuery into parameters, so both filter alike. After wide changes
 * refreshOrderLists invalidates the providers instead of patching rows.
 */
#include "features/orders/model/orders_list.h"

#include <functional>
#include <memory>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "features/home/public/home_data.h"

namespace ivrelt {

namespace {

OrdersListState emptyList() { return OrdersListState(); }

QCoro::Task<api::OrderStatusCountsDto> loadCounts(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appOrdersCounts());
}

// `id` is a reference, and a coroutine keeps only the reference, not the text. It is therefore
// read for the request before the first suspension and not touched after it.
QCoro::Task<std::vector<api::ShipmentDto>> loadShipments(Ref& ref, const QString& id) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appShippingOrderShipments(id));
}

// The lone co_return makes this a generator that ends at once, so its reader sees a finished
// stream without a value.
QCoro::AsyncGenerator<Cached<api::AppOrderDetailDto>> neverEmits() { co_return; }

// Not a coroutine: the watches happen during the build, before the stream begins.
QCoro::AsyncGenerator<Cached<api::AppOrderDetailDto>> buildDetail(Ref& ref, const QString& id) {
  // The three watches come before the shop check, so the same dependencies are registered with or
  // without a shop.
  const std::optional<QString> shop = ref.watch(activeShopIdProvider);
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  const std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
  if (!shop) return neverEmits();
  // Client and id are captured by value because the fetch can run after this function has
  // returned, when the `id` reference may no longer be valid.
  std::function<QCoro::Task<api::AppOrderDetailDto>()> fetch = [client, id] {
    return apiCall(client->appOrdersDetail(id));
  };
  return staleWhileRevalidate<api::AppOrderDetailDto>(db, *shop, QStringLiteral("order:") + id, std::move(fetch));
}

// The enumeration's JSON value as text; none for a catch-all that has none.
template <class E>
std::optional<QString> jsonText(const E& value) {
  try {
    const Json json = value.toJson();
    // JSON that is not a string also ends as none, like the catch-all below.
    if (json.is_string()) return QString::fromStdString(json.get<std::string>());
  } catch (...) {
    // A catch-all made on the device has no value to carry.
  }
  return std::nullopt;
}

// Works for any generated query type with these field names, so a new filter added here reaches
// the list and the export together.
template <class Query>
Query paramsOf(const OrdersQuery& query, const Instant& now) {
  Query out;
  out.status = query.statusParam();
  out.paymentStatus = query.paymentParam();
  out.fraudClassification = query.fraudParam();
  // A switch that is off is left out rather than sent as false.
  if (query.flagged) out.flagged = true;
  if (query.held) out.held = true;
  if (query.duplicate) out.duplicate = true;
  out.shipmentStatus = query.shipmentParam();
  if (!query.q.isEmpty()) out.q = query.q;
  out.customerId = query.customerId;
  // Both ends come from one call with one `now`, so they cannot fall on either side of a midnight.
  const OrdersWindow window = query.window(now);
  if (window.from) out.from = window.from->toUtc();
  if (window.to) out.to = window.to->toUtc();
  out.sortBy = query.sortParam();
  out.sortOrder = query.ascending ? api::SortOrder(api::SortOrder::asc) : api::SortOrder(api::SortOrder::desc);
  return out;
}

}  // namespace

// The serial makes each state differ from the last: publishing an identical row twice gives, say,
// serial 4 and then 5, which compare unequal.
void OrderChanges::publish(const api::AppOrderRowDto& row) {
  OrderChange next;
  next.row = row;
  next.serial = state().serial + 1;
  setState(std::move(next));
}

QCoro::Task<OrdersListController::Rows> OrdersListController::build() {
  // Kept in a member because cacheSpot needs the shop later, outside the build.
  shop_ = ref().watch(activeShopIdProvider);
  // The value is not used here. The watch ties the list to the client, which fetch only reads.
  ref().watch(apiProvider);
  // The listener holds a weak pointer, so the subscription does not keep the controller alive; it
  // must lock it and check that it is still mounted before patching.
  std::weak_ptr<NotifierBase> weak = weak_from_this();
  // From now on only: a change made before this list was built is in its first page already.
  ref().listen(orderChangesProvider, [weak](const OrderChange& change) {
    auto self = std::static_pointer_cast<OrdersListController>(weak.lock());
    if (self && self->mounted() && change.row) self->patch(*change.row);
  });
  // Without a shop the list is an empty state and no request is made.
  if (!shop_) co_return emptyList();
  co_return co_await PagedList::build();
}

QCoro::Task<OrdersListController::Page> OrdersListController::fetch(int page) {
  const std::shared_ptr<api::AppClient> client = ref().read(apiProvider);
  // `now` is left to its default, so the date window is computed afresh for each page requested.
  const api::AppOrdersListQuery params = ordersListParams(query_);
  const api::AppOrderPageDto answer = co_await apiCall(client->appOrdersList(page, kOrdersPageSize, params));
  co_return ordersPageOf(answer);
}

// None means no caching. A shop is required because the entry is stored under it.
std::optional<ListCacheSpot> OrdersListController::cacheSpot() const {
  // A search is never cached: its rows say nothing about the next visit.
  if (!query_.q.isEmpty() || !shop_) return std::nullopt;
  return ListCacheSpot{ref().read(databaseProvider), *shop_, query_.cacheKey()};
}

// The cache holds the API's own page shape, so saved and fresh pages are both read through
// ordersPageOf.
Json OrdersListController::encode(const Page& page) const { return ordersPageDto(page).toJson(); }

OrdersListController::Page OrdersListController::decode(const Json& json) const {
  return ordersPageOf(api::AppOrderPageDto::fromJson(json));
}

// The whole query is the key: each distinct combination of filters has its own controller, which
// relies on the query's equality and hash agreeing.
const Family<NotifierProvider<OrdersListController>, OrdersQuery> ordersListProvider{"ordersListProvider",
                                                                                     Lifetime::autoDispose};
const NotifierProvider<OrderChanges> orderChangesProvider{"orderChangesProvider"};
const FutureProvider<api::OrderStatusCountsDto> orderCountsProvider{"orderCountsProvider", loadCounts,
                                                                    Lifetime::autoDispose};
const Family<FutureProvider<std::vector<api::ShipmentDto>>, QString> orderShipmentsProvider{"orderShipmentsProvider",
                                                                                            loadShipments};
const Family<StreamProvider<Cached<api::AppOrderDetailDto>>, QString> orderDetailProvider{
    "orderDetailProvider", buildDetail, Lifetime::autoDispose};

api::AppOrdersListQuery ordersListParams(const OrdersQuery& query, const Instant& now) {
  return paramsOf<api::AppOrdersListQuery>(query, now);
}

api::AppExportsExportOrdersQuery ordersExportParams(const OrdersQuery& query, const Instant& now) {
  return paramsOf<api::AppExportsExportOrdersQuery>(query, now);
}

ListPage<api::AppOrderRowDto> ordersPageOf(const api::AppOrderPageDto& page) {
  ListPage<api::AppOrderRowDto> out;
  out.rows = page.data;
  out.total = page.meta.total.toInt64();
  out.limit = page.meta.limit.toInt64();
  out.page = page.meta.page.toInt();
  return out;
}

// The list keeps no page count or next and previous flags, so they are worked out again here from
// total, limit and page.
api::AppOrderPageDto ordersPageDto(const ListPage<api::AppOrderRowDto>& page) {
  api::AppOrderPageDto out;
  out.data = page.rows;
  // A page without a positive limit falls back to the standard size, which also keeps the division
  // below from dividing by zero.
  const std::int64_t limit = page.limit > 0 ? page.limit : kOrdersPageSize;
  // Rounds up: 41 orders at 20 a page give 60 / 20 = 3 pages, and 0 orders give 19 / 20 = 0 pages.
  const std::int64_t pages = (page.total + limit - 1) / limit;
  out.meta.page = api::JsonNumber(static_cast<long long>(page.page));
  out.meta.limit = api::JsonNumber(static_cast<long long>(limit));
  out.meta.total = api::JsonNumber(static_cast<long long>(page.total));
  out.meta.totalPages = api::JsonNumber(static_cast<long long>(pages));
  out.meta.hasNextPage = page.page < pages;
  out.meta.hasPreviousPage = page.page > 1;
  return out;
}

api::AppOrderRowDto rowFromDetail(const api::AppOrderDetailDto& d) {
  api::AppOrderRowDto row;
  row.id = d.id;
  row.orderNumber = d.orderNumber;
  row.grandTotal = d.grandTotal;
  row.currency = d.currency;
  row.status = d.status;
  row.paymentStatus = d.paymentStatus;
  row.placedAt = d.placedAt;
  row.source = d.source;
  row.customerName = d.customerName;
  row.duplicateOfNumber = d.duplicateOfNumber;
  // Counts pieces, not lines: two items with quantities 2 and 3 give 5.
  long long count = 0;
  for (const api::OrderItemDto& item : d.items) count += item.quantity.toInt64();
  row.itemCount = api::JsonNumber(count);
  // The detail and the row use different enumeration types, so each value crosses over as its JSON
  // text; one without text is left out.
  for (const api::AppOrderDetailDtoNextStatuses& next : d.nextStatuses) {
    if (const std::optional<QString> value = jsonText(next)) {
      row.nextStatuses.push_back(api::AppOrderRowDtoNextStatuses::fromJson(*value));
    }
  }
  if (d.fraudClassification) row.fraudClassification = jsonText(*d.fraudClassification);
  // The first item's picture stands for the order; an order without items keeps the row's default.
  if (!d.items.empty()) row.thumbUrl = d.items.front().imageUrl;
  if (d.shipment) {
    row.shipmentStatus = jsonText(d.shipment->status);
    row.courier = jsonText(d.shipment->provider);
  }
  return row;
}

void refreshOrderLists(ProviderContainer& container, const std::optional<QString>& openOrderId) {
  if (openOrderId) {
    container.invalidate(orderDetailProvider(*openOrderId));
    container.invalidate(orderShipmentsProvider(*openOrderId));
  }
  // The family is passed without a query and so covers all its lists, while the calls above name
  // one order each.
  container.invalidate(ordersListProvider);
  container.invalidate(orderCountsProvider);
  container.invalidate(homeProvider);
}

}  // namespace ivrelt
