// The customer data against the fake service on 127.0.0.1, signed in to s-1: what the list
// sends for each query, how its pages grow and when "load more" holds back, the message
// history's older pages, a customer's orders, the window of the figures and the display name.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/format/dates.h"
#include "customers_fixtures.h"
#include "features/customers/public/customer_data.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using test::FakeRequest;
using test::SessionRig;

constexpr char kCustomersPath[] = "/api/v1/app/customers";

std::vector<QString> customerIdsOf(const CustomersState& state) {
  std::vector<QString> out;
  for (const api::CustomerDto& row : state.rows) out.push_back(row.id);
  return out;
}

std::vector<QString> qstrings(std::initializer_list<const char*> texts) {
  std::vector<QString> out;
  for (const char* text : texts) out.push_back(QString::fromLatin1(text));
  return out;
}

// Answers each page of the list by its number; an answer can be swapped at any time.
class CustomersRig {
 public:
  CustomersRig() {
    rig.service.on("GET", kCustomersPath, [this](const FakeRequest& r) {
      std::lock_guard lock(mutex_);
      const auto it = pages_.find(test::customersQueryMap(r)["page"]);
      return it != pages_.end() ? it->second : FakeAnswer::json(Json::object());
    });
    answer("1", FakeAnswer::json(test::customersPageJson(test::customerIds(1, 40), 1, 90, true)));
  }
  void start(std::vector<Override> extra = {}) { rig.startSignedIn({"s-1"}, std::move(extra)); }
  void answer(const std::string& page, FakeAnswer a) {
    std::lock_guard lock(mutex_);
    pages_[page] = std::move(a);
  }
  const AsyncValue<CustomersState>& value(const CustomersQuery& q = {}) {
    return rig.container->read(customersProvider(q));
  }
  const CustomersState& state(const CustomersQuery& q = {}) { return *value(q).valueOrPrevious(); }
  CustomersController& list(const CustomersQuery& q = {}) { return rig.container->notifier(customersProvider(q)); }
  Subscription watch(const CustomersQuery& q = {}) {
    return rig.container->listen(customersProvider(q), [](const AsyncValue<CustomersState>&) {});
  }
  bool settled(const CustomersQuery& q = {}) {
    return test::spinUntil(
        [&] { return !value(q).isLoading() && (value(q).valueOrPrevious() != nullptr || value(q).hasError()); });
  }
  std::vector<FakeRequest> sent(const std::string& path = kCustomersPath) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.path == path) out.push_back(r);
    }
    return out;
  }
  std::vector<std::string> pagesAsked() const {
    std::vector<std::string> out;
    for (const FakeRequest& r : sent()) out.push_back(test::customersQueryMap(r)["page"]);
    return out;
  }
  // Runs loadMore to its end.
  void loadMore(const CustomersQuery& q = {}, bool retry = false) { test::run(list(q).loadMore(retry)); }

  SessionRig rig;
  std::mutex mutex_;
  std::map<std::string, FakeAnswer> pages_;
};

TEST(CustomersListTest, EachQuerySendsItsSearchSegmentAndSortWithTheFixedPageSize) {
  struct Case {
    const char* name;
    CustomersQuery query;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"start: no search, no segment", {}, {"page=1", "limit=40", "sortBy=lastOrderAt", "sortOrder=desc"}},
      {"search and segment",
       {QStringLiteral("rahim 017"), QStringLiteral("new"), QStringLiteral("totalSpent")},
       {"q=rahim 017", "segment=new", "page=1", "limit=40", "sortBy=totalSpent", "sortOrder=desc"}},
      {"segment only",
       {QString(), QStringLiteral("guest"), QStringLiteral("ordersCount")},
       {"segment=guest", "page=1", "limit=40", "sortBy=ordersCount", "sortOrder=desc"}},
      {"newest customers",
       {QString(), std::nullopt, QStringLiteral("createdAt")},
       {"page=1", "limit=40", "sortBy=createdAt", "sortOrder=desc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CustomersRig r;
    r.start();
    const Subscription sub = r.watch(c.query);
    ASSERT_TRUE(r.settled(c.query));
    ASSERT_EQ(r.sent().size(), 1u);
    std::vector<std::string> sent = test::customersQueryList(r.sent()[0]);
    std::sort(sent.begin(), sent.end());
    std::vector<std::string> want = c.want;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sent, want);
  }
}

TEST(CustomersListTest, AnAnswerWithoutMetaOrDataIsAnEmptyLastPage) {
  struct Case {
    const char* name;
    Json answer;
    std::size_t rows;
  };
  const Case cases[] = {
      {"neither", Json::object(), 0},
      {"data without meta", Json{{"data", test::customerIds(1, 3)}}, 3},
      {"meta without data", Json{{"meta", test::customersPageJson(Json::array(), 1, 57, true)["meta"]}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const api::GetApiV1AppCustomersResponse answer = api::GetApiV1AppCustomersResponse::fromJson(c.answer);
    const ListPage<api::CustomerDto> page = customersPageOf(answer, 1);
    EXPECT_EQ(page.rows.size(), c.rows);
    const bool withMeta = c.answer.contains("meta");
    EXPECT_EQ(page.total, withMeta ? 57 : 0);
    EXPECT_EQ(page.hasNext, std::optional<bool>(withMeta));
  }
  CustomersRig r;
  r.answer("1", FakeAnswer::json(Json{{"data", test::customerIds(1, 2)}}));
  r.start();
  const Subscription sub = r.watch();
  ASSERT_TRUE(r.settled());
  EXPECT_EQ(r.state().rows.size(), 2u);
  EXPECT_FALSE(r.state().hasMore());
  EXPECT_EQ(r.state().total, 0);
}

TEST(CustomersListTest, FurtherPagesAppendOnceEachAndSkipCustomersAlreadyListed) {
  CustomersRig r;
  // c-39 and c-40 come again at the head of page 2, the service's sort having moved them.
  Json second = test::customerIds(39, 2);
  for (const Json& row : test::customerIds(41, 38)) second.push_back(row);
  r.answer("2", FakeAnswer::json(test::customersPageJson(second, 2, 90, false)));
  r.start();
  const Subscription sub = r.watch();
  ASSERT_TRUE(r.settled());
  EXPECT_TRUE(r.state().hasMore());
  EXPECT_EQ(r.state().total, 90);
  r.loadMore();
  const std::vector<QString> ids = customerIdsOf(r.state());
  ASSERT_EQ(ids.size(), 78u);
  EXPECT_EQ(ids[38], QStringLiteral("c-39"));
  EXPECT_EQ(ids[39], QStringLiteral("c-40"));
  EXPECT_EQ(ids[40], QStringLiteral("c-41"));
  EXPECT_EQ(r.state().page, 2);
  EXPECT_FALSE(r.state().hasMore());
  EXPECT_FALSE(r.state().loadingMore);
  // The last page reached: nothing more is asked.
  r.loadMore();
  r.loadMore({}, true);
  EXPECT_EQ(r.pagesAsked(), (std::vector<std::string>{"1", "2"}));
}

TEST(CustomersListTest, LoadMoreHoldsBackWhileLoadingAndAfterAFailureUntilRetried) {
  CustomersRig r;
  r.answer("2", FakeAnswer::json(Json{{"message", "bad page"}}, 400));
  r.start();
  const Subscription sub = r.watch();
  ASSERT_TRUE(r.settled());

  // While page 2 is on its way a second call asks nothing.
  QCoro::Task<> first = r.list().loadMore();
  EXPECT_TRUE(r.state().loadingMore);
  r.loadMore();
  test::run(std::move(first));
  EXPECT_EQ(r.pagesAsked(), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(r.state().loadMoreFailed);
  EXPECT_FALSE(r.state().loadingMore);
  EXPECT_TRUE(r.state().hasMore());
  EXPECT_EQ(r.state().rows.size(), 40u);
  EXPECT_EQ(r.state().total, 90);

  // After the failure only a retry asks again, for the same page.
  r.loadMore();
  EXPECT_EQ(r.pagesAsked().size(), 2u);
  r.answer("2", FakeAnswer::json(test::customersPageJson(test::customerIds(41, 40), 2, 90, true)));
  r.loadMore({}, true);
  EXPECT_EQ(r.pagesAsked(), (std::vector<std::string>{"1", "2", "2"}));
  EXPECT_FALSE(r.state().loadMoreFailed);
  EXPECT_EQ(r.state().rows.size(), 80u);
}

TEST(CustomersListTest, APageAnsweredAfterTheListWasRebuiltOrLeftIsDropped) {
  CustomersRig r;
  r.answer("2", FakeAnswer::json(test::customersPageJson(test::customerIds(41, 40), 2, 90, true)).withDelay(300ms));
  r.start();
  const CustomersQuery byLastOrder;
  const CustomersQuery bySpend{QString(), std::nullopt, QStringLiteral("totalSpent")};
  {
    std::optional<Subscription> sub = r.watch(byLastOrder);
    ASSERT_TRUE(r.settled(byLastOrder));
    QCoro::Task<> pending = r.list(byLastOrder).loadMore();
    ASSERT_TRUE(r.state(byLastOrder).loadingMore);
    // The sort changes: the screen watches the other list and lets this one go.
    const Subscription other = r.watch(bySpend);
    sub.reset();
    test::run(std::move(pending));
    ASSERT_TRUE(r.settled(bySpend));
    EXPECT_EQ(r.state(bySpend).rows.size(), 40u);
    // Watched again, the first list starts afresh without the page that came too late.
    const Subscription again = r.watch(byLastOrder);
    ASSERT_TRUE(r.settled(byLastOrder));
    EXPECT_EQ(r.state(byLastOrder).rows.size(), 40u);
    EXPECT_FALSE(r.state(byLastOrder).loadingMore);
  }
  // An invalidation while a page is on its way: the rebuilt list starts again from page 1.
  const Subscription sub = r.watch(bySpend);
  ASSERT_TRUE(r.settled(bySpend));
  QCoro::Task<> pending = r.list(bySpend).loadMore();
  r.rig.container->invalidate(customersProvider(bySpend));
  test::run(std::move(pending));
  ASSERT_TRUE(r.settled(bySpend));
  EXPECT_EQ(r.state(bySpend).rows.size(), 40u);
  EXPECT_EQ(r.state(bySpend).page, 1);
  EXPECT_FALSE(r.state(bySpend).loadingMore);
}

// The history of c-1: pages by cursor, each answer scripted in turn.
class HistoryRig {
 public:
  static constexpr char kPath[] = "/api/v1/app/customers/c-1/messages";
  void start(std::vector<FakeAnswer> answers) {
    rig.service.onSequence("GET", kPath, std::move(answers));
    rig.startSignedIn({"s-1"});
    sub = rig.container->listen(messageHistoryProvider(QStringLiteral("c-1")),
                                [](const AsyncValue<MessageHistoryState>&) {});
    EXPECT_TRUE(test::spinUntil([&] { return value().valueOrPrevious() != nullptr || value().hasError(); }));
  }
  const AsyncValue<MessageHistoryState>& value() {
    return rig.container->read(messageHistoryProvider(QStringLiteral("c-1")));
  }
  const MessageHistoryState& state() { return *value().valueOrPrevious(); }
  void loadMore() { test::run(rig.container->notifier(messageHistoryProvider(QStringLiteral("c-1"))).loadMore()); }
  std::vector<std::string> befores() const {
    std::vector<std::string> out;
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.path == kPath) out.push_back(test::customersQueryMap(r)["before"]);
    }
    return out;
  }
  std::vector<QString> ids() {
    std::vector<QString> out;
    for (const auto& item : state().items) out.push_back(item.id);
    return out;
  }
  SessionRig rig;
  Subscription sub;
};

TEST(MessageHistoryTest, OlderPagesFollowTheCursorAndAFailureDoesNotBlockTheNextTry) {
  HistoryRig r;
  r.start({FakeAnswer::json(test::historyJson({"m-1", "m-2"}, "cur-2")),
           FakeAnswer::json(Json{{"message", "down"}}, 500),
           // The service repeats m-2 on the older page; the history keeps both.
           FakeAnswer::json(test::historyJson({"m-2", "m-3"}, std::nullopt))});
  EXPECT_EQ(r.ids(), qstrings({"m-1", "m-2"}));
  EXPECT_EQ(r.state().nextBefore, QStringLiteral("cur-2"));

  r.loadMore();
  EXPECT_TRUE(r.state().loadMoreFailed);
  EXPECT_FALSE(r.state().loadingMore);
  EXPECT_EQ(r.ids(), qstrings({"m-1", "m-2"}));
  EXPECT_EQ(r.state().nextBefore, QStringLiteral("cur-2"));

  // No retry flag is needed.
  r.loadMore();
  EXPECT_FALSE(r.state().loadMoreFailed);
  EXPECT_EQ(r.ids(), qstrings({"m-1", "m-2", "m-2", "m-3"}));
  EXPECT_EQ(r.state().nextBefore, std::nullopt);

  // The history is complete: nothing more is asked.
  r.loadMore();
  EXPECT_EQ(r.befores(), (std::vector<std::string>{"", "cur-2", "cur-2"}));
}

TEST(CustomerOrdersTest, APageAsksForTheCustomersOrdersTenAtATime) {
  SessionRig rig;
  rig.service.on("GET", "/api/v1/app/orders", FakeAnswer::json(test::customerOrdersJson(11, 2)));
  rig.startSignedIn({"s-1"});
  const CustomerOrdersKey key{QStringLiteral("c 7"), 2};
  const Subscription sub =
      rig.container->listen(customerOrdersProvider(key), [](const AsyncValue<api::AppOrderPageDto>&) {});
  ASSERT_TRUE(test::spinUntil([&] { return rig.container->read(customerOrdersProvider(key)).hasValue(); }));
  std::vector<FakeRequest> sent;
  for (const FakeRequest& r : rig.service.requests()) {
    if (r.path == "/api/v1/app/orders") sent.push_back(r);
  }
  ASSERT_EQ(sent.size(), 1u);
  std::map<std::string, std::string> query = test::customersQueryMap(sent[0]);
  EXPECT_EQ(query["customerId"], "c 7");
  EXPECT_EQ(query["limit"], "10");
  EXPECT_EQ(query["page"], "2");
  EXPECT_EQ(rig.container->read(customerOrdersProvider(key)).value().data.size(), 1u);
}

Instant dhakaAt(int year, int month, int day, int hour) {
  return Instant::fromUtcMicros(dhakaDayStart(QDate(year, month, day)).utcMicros() +
                                static_cast<std::int64_t>(hour) * 3'600'000'000LL);
}

TEST(CustomerStatsTest, TheWindowStartsAtTheShopMidnightTwentyNineDaysBeforeToday) {
  struct Case {
    const char* name;
    Instant now;
    QDate first;
  };
  const Case cases[] = {
      {"1 March of a common year", dhakaAt(2025, 3, 1, 10), QDate(2025, 1, 31)},
      {"1 March of a leap year", dhakaAt(2024, 3, 1, 10), QDate(2024, 2, 1)},
      {"30 March", dhakaAt(2025, 3, 30, 10), QDate(2025, 3, 1)},
      {"15 January", dhakaAt(2026, 1, 15, 10), QDate(2025, 12, 17)},
      // 02:00 in Dhaka is still the evening before in UTC: the shop's date counts.
      {"just after the shop's midnight", dhakaAt(2025, 3, 30, 2), QDate(2025, 3, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CustomerStatsWindow window = customerStatsWindow(c.now);
    EXPECT_EQ(window.from, dhakaDayStart(c.first));
    EXPECT_EQ(window.to, c.now);
  }

  SessionRig rig;
  rig.service.on("GET", "/api/v1/app/customers/stats", FakeAnswer::json(test::customerStatsJson()));
  const Instant now = dhakaAt(2025, 3, 1, 10);
  rig.startSignedIn({"s-1"}, {overrideWith(customerStatsClockProvider,
                                           [now](Ref&) -> auth::Clock { return [now] { return now; }; })});
  const Subscription sub =
      rig.container->listen(customerStatsProvider, [](const AsyncValue<api::CustomerStatsDto>&) {});
  ASSERT_TRUE(test::spinUntil([&] { return rig.container->read(customerStatsProvider).hasValue(); }));
  for (const FakeRequest& r : rig.service.requests()) {
    if (r.path != "/api/v1/app/customers/stats") continue;
    std::map<std::string, std::string> query = test::customersQueryMap(r);
    EXPECT_EQ(query["from"], "2025-01-30T18:00:00.000Z");
    EXPECT_EQ(query["to"], "2025-03-01T04:00:00.000Z");
  }
}

TEST(CustomerDisplayNameTest, NamesThenPhoneThenEmailThenTheFallback) {
  struct Case {
    const char* name;
    Json fields;
    const char* want;
  };
  const Case cases[] = {
      {"first name alone", Json{{"lastName", nullptr}}, "Rahim"},
      {"blank first name and a last name", Json{{"firstName", " "}}, "Uddin"},
      {"no names, a phone", Json{{"firstName", nullptr}, {"lastName", nullptr}}, "01711-000001"},
      {"no names or phone, an e-mail",
       Json{{"firstName", nullptr}, {"lastName", nullptr}, {"phone", nullptr}, {"email", "r@shop.test"}},
       "r@shop.test"},
      {"nothing at all", Json{{"firstName", nullptr}, {"lastName", nullptr}, {"phone", nullptr}}, "Customer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(customerDisplayName(test::customer(c.fields), QStringLiteral("Customer")), QString::fromUtf8(c.want));
  }
}

}  // namespace
}  // namespace ivrelt
