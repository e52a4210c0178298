/*
 * Loads the customers' data and keeps it in providers: the paged list, a single customer, that
 * customer's orders and messages, and the shop's figures. Plain functions turn a CustomersQuery
 * into request parameters and a response into a list page, so that the list and the export filter
 * alike. The controllers hold the data that grows page by page, while the other loaders make one
 * request for each key. The provider definitions at the end tie the loaders to their keys and drop
 * results that are no longer used.
 */
#include "features/customers/public/customer_data.h"

#include <QHashFunctions>

#include <memory>
#include <utility>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

// No segment means no filter, so the parameter is left out and not sent as some value for all.
std::optional<api::Segment> segmentParam(const CustomersQuery& query) {
  if (!query.segment) return std::nullopt;
  return api::Segment::fromJson(*query.segment);
}

QCoro::Task<api::CustomerDto> loadCustomer(Ref& ref, const QString& id) {
  // The shared pointer stays in the coroutine frame, which keeps the client alive until the answer
  // has come.
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appMoreCustomer(id));
}

QCoro::Task<api::AppOrderPageDto> loadCustomerOrders(Ref& ref, const CustomerOrdersKey& key) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  api::AppOrdersListQuery query;
  query.customerId = key.id;
  co_return co_await apiCall(client->appOrdersList(key.page, kCustomerOrdersPageSize, query));
}

QCoro::Task<api::CustomerStatsDto> loadCustomerStats(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  // The time comes through a provider, so replacing that provider fixes the window without
  // touching the system clock.
  const auth::Clock clock = ref.watch(customerStatsClockProvider);
  const CustomerStatsWindow window = customerStatsWindow(clock());
  co_return co_await apiCall(client->appStoreAdminCustomerStats(window.from, window.to));
}

}  // namespace

// CustomersQuery is a provider key, so queries that compare equal must hash equal: a field that
// counts in the comparison may be added here, but one that doesn't must stay out. A missing
// segment is hashed as a fixed marker.
size_t qHash(const CustomersQuery& query, size_t seed) noexcept {
  return qHashMulti(seed, query.q, query.segment.value_or(QStringLiteral("\x01")), query.sortBy);
}

size_t qHash(const CustomerOrdersKey& key, size_t seed) noexcept { return qHashMulti(seed, key.id, key.page); }

// The empty first entry stands for all customers. segmentChoices() keeps this order on the screen.
const std::vector<std::optional<QString>>& customerSegments() {
  static const std::vector<std::optional<QString>> all{std::nullopt, QStringLiteral("new"), QStringLiteral("repeat"),
                                                       QStringLiteral("lapsed"), QStringLiteral("guest")};
  return all;
}

const std::vector<QString>& customerSorts() {
  static const std::vector<QString> all{QStringLiteral("lastOrderAt"), QStringLiteral("totalSpent"),
                                        QStringLiteral("ordersCount"), QStringLiteral("createdAt")};
  return all;
}

api::SortBy4 customersSortParam(const CustomersQuery& query) { return api::SortBy4::fromJson(query.sortBy); }

api::AppMoreCustomerListQuery customersListParams(const CustomersQuery& query, int page) {
  api::AppMoreCustomerListQuery out;
  // An empty search is left out, so the request carries no search term at all.
  if (!query.q.isEmpty()) out.q = query.q;
  out.segment = segmentParam(query);
  out.page = page;
  out.sortBy = customersSortParam(query);
  out.sortOrder = api::SortOrder(api::SortOrder::desc);
  return out;
}

// Takes the same search and segment as the list, but no page, since the export isn't paged. The
// sort field is missing on purpose: customersExportFetch() passes it as a separate argument.
api::AppExportsExportCustomersQuery customersExportParams(const CustomersQuery& query) {
  api::AppExportsExportCustomersQuery out;
  if (!query.q.isEmpty()) out.q = query.q;
  out.segment = segmentParam(query);
  out.sortOrder = api::SortOrder(api::SortOrder::desc);
  return out;
}

// Copes with an answer that lacks parts: no data gives no rows, and no meta gives a total of 0 and
// no next page, so paging stops there.
ListPage<api::CustomerDto> customersPageOf(const api::GetApiV1AppCustomersResponse& answer, int page) {
  ListPage<api::CustomerDto> out;
  if (answer.data) out.rows = *answer.data;
  out.page = page;
  out.limit = kCustomersPageSize;
  out.total = answer.meta ? answer.meta->total.toInt64() : 0;
  out.hasNext = answer.meta && answer.meta->hasNextPage;
  return out;
}

QCoro::Task<CustomersController::Page> CustomersController::fetch(int page) {
  const std::shared_ptr<api::AppClient> client = ref().watch(apiProvider);
  const api::AppMoreCustomerListQuery params = customersListParams(query_, page);
  const api::GetApiV1AppCustomersResponse answer =
      co_await apiCall(client->appMoreCustomerList(kCustomersPageSize, params));
  co_return customersPageOf(answer, page);
}

// Loads the newest state from scratch, without a cursor. nextBefore is the cursor for the
// following page, and loadMore() treats its absence as the end of the history.
QCoro::Task<MessageHistoryState> MessageHistoryController::build() {
  const std::shared_ptr<api::AppClient> client = ref().watch(apiProvider);
  const api::MessageHistoryPageDto page = co_await apiCall(client->appStoreAdminCustomerMessages(id_));
  MessageHistoryState out;
  out.items = page.data;
  out.nextBefore = page.nextBefore;
  co_return out;
}

// Appends the next page to the messages shown. It does nothing before the first page is there,
// after the last one, or while another load is running.
QCoro::Task<> MessageHistoryController::loadMore() {
  // Holds on to the controller across the await, so that its members can still be used when the
  // answer comes.
  auto self = retain();
  const MessageHistoryState* shown = state().valueOrPrevious();
  if (shown == nullptr || !shown->nextBefore || shown->loadingMore) co_return;
  MessageHistoryState busy = *shown;
  busy.loadingMore = true;
  busy.loadMoreFailed = false;
  // Published before the request goes out: a second call made while this one waits sees
  // loadingMore and returns, so no page is appended twice.
  setData(busy);
  const std::shared_ptr<api::AppClient> client = ref().read(apiProvider);
  api::AppStoreAdminCustomerMessagesQuery query;
  query.before = busy.nextBefore;
  std::optional<api::MessageHistoryPageDto> fetched;
  try {
    api::MessageHistoryPageDto page = co_await apiCall(client->appStoreAdminCustomerMessages(id_, query));
    fetched = std::move(page);
  } catch (const ApiProblem&) {
    // A failed request isn't passed on to the caller. It leaves fetched empty, which becomes
    // loadMoreFailed below.
    fetched.reset();
  }
  // The controller may have been disposed of during the await, and then there is no state left to
  // set.
  if (!mounted()) co_return;
  MessageHistoryState next = busy;
  next.loadingMore = false;
  if (fetched) {
    next.items.insert(next.items.end(), fetched->data.begin(), fetched->data.end());
    next.nextBefore = fetched->nextBefore;
  } else {
    // Items and cursor stay as they were, so the next call asks for the same page again.
    next.loadMoreFailed = true;
  }
  setData(std::move(next));
}

// Gives 30 calendar days in Dhaka, today included. On 30 March the first day is 1 March, and the
// window runs from the start of that day to the present moment, so the last day is a partial one.
CustomerStatsWindow customerStatsWindow(const Instant& now) {
  const QDate today = inDhaka(now).date;
  // Day minus 29 with the calendar's carry into the month before.
  const QDate first = today.addDays(-29);
  return {.from = dhakaDayStart(first), .to = now};
}

QString customerDisplayName(const api::CustomerDto& customer, const QString& fallback) {
  QStringList parts;
  if (customer.firstName) parts << *customer.firstName;
  if (customer.lastName) parts << *customer.lastName;
  // Trimming removes the space left by an empty half of the name, and a name made of spaces alone
  // falls through to the phone, then the email, then the fallback.
  const QString name = parts.join(QLatin1Char(' ')).trimmed();
  if (!name.isEmpty()) return name;
  if (customer.phone) return *customer.phone;
  if (customer.email) return *customer.email;
  return fallback;
}

const Provider<auth::Clock> customerStatsClockProvider{"customerStatsClockProvider",
                                                       [](Ref&) { return auth::systemClock(); }};

// Keyed by the whole query, so each mix of search, segment and sort has its own list and its own
// loaded pages.
const Family<NotifierProvider<CustomersController>, CustomersQuery> customersProvider{"customersProvider",
                                                                                      Lifetime::autoDispose};
const Family<FutureProvider<api::CustomerDto>, QString> customerProvider{"customerProvider", loadCustomer,
                                                                         Lifetime::autoDispose};
// The key holds the customer and the page, so the pages of one customer are cached separately.
const Family<FutureProvider<api::AppOrderPageDto>, CustomerOrdersKey> customerOrdersProvider{
    "customerOrdersProvider", loadCustomerOrders, Lifetime::autoDispose};
const FutureProvider<api::CustomerStatsDto> customerStatsProvider{"customerStatsProvider", loadCustomerStats,
                                                                  Lifetime::autoDispose};
const Family<NotifierProvider<MessageHistoryController>, QString> messageHistoryProvider{"messageHistoryProvider",
                                                                                         Lifetime::autoDispose};

}  // namespace ivrelt
