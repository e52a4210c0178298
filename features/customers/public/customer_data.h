#pragma once
// The shop's customers as the customers page and the inbox's customer section read them: the
// list for one search, segment and sort (40 a page, grown with "load more"), one customer, a
// customer's online orders ten a page, the figures of the last 30 shop days and the message
// history, fetched backwards in time. Every value is dropped once nothing watches it.
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/api/generated/models/customers.h"
#include "core/api/generated/models/orders.h"
#include "core/auth/clock.h"
#include "core/list/paged_list.h"
#include "core/state/provider_container.h"

namespace ivrelt {

inline constexpr int kCustomersPageSize = 40;
inline constexpr int kCustomerOrdersPageSize = 10;

// The list's key. Only the texts of customerSegments() and customerSorts() are ever put in it:
// any other would turn into a value the service cannot be sent.
struct CustomersQuery {
  QString q;                       // trimmed; empty for no search
  std::optional<QString> segment;  // "new", "repeat", "lapsed", "guest"; none for all
  QString sortBy = QStringLiteral("lastOrderAt");
  friend bool operator==(const CustomersQuery&, const CustomersQuery&) = default;
};
size_t qHash(const CustomersQuery& query, size_t seed = 0) noexcept;

// The segment values in chip order, none first; the sort values in menu order.
const std::vector<std::optional<QString>>& customerSegments();
const std::vector<QString>& customerSorts();

// What a page request of the list sends.
api::AppMoreCustomerListQuery customersListParams(const CustomersQuery& query, int page);
api::AppExportsExportCustomersQuery customersExportParams(const CustomersQuery& query);
api::SortBy4 customersSortParam(const CustomersQuery& query);

// rows, page, hasMore(), total, loadingMore and loadMoreFailed of the list.
using CustomersState = PagedRows<api::CustomerDto>;

// A page as the list keeps it: no `data` gives no rows, no `meta` no further page and a total of 0.
ListPage<api::CustomerDto> customersPageOf(const api::GetApiV1AppCustomersResponse& answer, int page);

class CustomersController : public PagedList<api::CustomerDto> {
 public:
  explicit CustomersController(CustomersQuery query) : query_(std::move(query)) {}
  const CustomersQuery& query() const { return query_; }

 protected:
  QCoro::Task<Page> fetch(int page) override;
  QString idOf(const api::CustomerDto& row) const override { return row.id; }
  // Dropped with its last screen: coming back asks again.
  std::chrono::milliseconds keepAliveFor() const override { return std::chrono::milliseconds(0); }

 private:
  CustomersQuery query_;
};

struct MessageHistoryState {
  std::vector<api::MessageHistoryItemDto> items;  // newest first, older pages appended
  std::optional<QString> nextBefore;              // none: the history is complete
  bool loadingMore = false;
  bool loadMoreFailed = false;
  friend bool operator==(const MessageHistoryState&, const MessageHistoryState&) = default;
};

class MessageHistoryController : public AsyncNotifier<MessageHistoryState> {
 public:
  explicit MessageHistoryController(QString customerId) : id_(std::move(customerId)) {}
  QCoro::Task<MessageHistoryState> build() override;
  // The next older page; nothing while one loads or when the history is complete. A failed
  // attempt does not block the next one.
  QCoro::Task<> loadMore();

 private:
  QString id_;
};

struct CustomerOrdersKey {
  QString id;
  int page = 1;
  friend bool operator==(const CustomerOrdersKey&, const CustomerOrdersKey&) = default;
};
size_t qHash(const CustomerOrdersKey& key, size_t seed = 0) noexcept;

// The statistics' window: today and the 29 shop days before it, up to now.
struct CustomerStatsWindow {
  Instant from;
  Instant to;
  friend bool operator==(const CustomerStatsWindow&, const CustomerStatsWindow&) = default;
};
CustomerStatsWindow customerStatsWindow(const Instant& now);

// The time the statistics count back from; tests put a fixed one here.
extern const Provider<auth::Clock> customerStatsClockProvider;

extern const Family<NotifierProvider<CustomersController>, CustomersQuery> customersProvider;
extern const Family<FutureProvider<api::CustomerDto>, QString> customerProvider;
extern const Family<FutureProvider<api::AppOrderPageDto>, CustomerOrdersKey> customerOrdersProvider;
extern const FutureProvider<api::CustomerStatsDto> customerStatsProvider;
extern const Family<NotifierProvider<MessageHistoryController>, QString> messageHistoryProvider;

// The names joined and trimmed; else the phone, the e-mail, the fallback.
QString customerDisplayName(const api::CustomerDto& customer, const QString& fallback);

}  // namespace ivrelt
