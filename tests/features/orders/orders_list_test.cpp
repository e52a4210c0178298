// The orders list state against the fake service on 127.0.0.1, signed in to s-1, with its
// first pages in a real SQLite file and its timers on a hand-moved clock: the cached start and
// the quiet refresh, failures, searches, more pages, changed orders, the keep-alive, and the
// detail, counts and parcels of one order.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "core/api/generated/models/orders_detail.h"
#include "features/orders/model/orders_list.h"
#include "orders_fixtures.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using test::FakeRequest;

// sent() compares this path exactly, so requests for counts, a detail or parcels, whose paths are
// longer, do not count as list requests.
constexpr char kOrdersPath[] = "/api/v1/app/orders";

// Keeps the order of the rows, so comparing with qids checks the sequence as well as the ids.
std::vector<QString> idsOf(const OrdersListState& state) {
  std::vector<QString> out;
  for (const api::AppOrderRowDto& row : state.rows) out.push_back(row.id);
  return out;
}

std::vector<QString> qids(const std::vector<std::string>& ids) {
  std::vector<QString> out;
  for (const std::string& id : ids) out.push_back(QString::fromStdString(id));
  return out;
}

// Takes the names used in a location, such as "payment" or "repeats", and parses them with
// fromUri. The endpoint's own names differ; SendsTheQueryInTheEndpointsOrder shows both sides.
OrdersQuery queryOf(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  OrdersParams p;
  for (const auto& [k, v] : pairs) p.insert(QString::fromLatin1(k), QString::fromLatin1(v));
  return OrdersQuery::fromUri(p);
}

// Answers each page of the list by its number; an answer can be swapped or held back.
class OrdersListRig {
 public:
  // The answer is looked up when a request arrives, so a test can swap a page between two
  // requests. A page nobody set is answered as empty with total 0. Page 1 starts as o1 to o20 of
  // 45, which makes three pages of 20.
  OrdersListRig() {
    rig.service.on("GET", kOrdersPath, [this](const FakeRequest& r) {
      std::lock_guard lock(mutex_);
      const std::string page = test::queryMap(r)["page"];
      const auto it = pages_.find(page);
      return it != pages_.end() ? it->second : FakeAnswer::json(test::orderPageJson({}, 1, 0));
    });
    answer("1", FakeAnswer::json(test::orderPageJson(test::orderIds(1, 20), 1, 45)));
  }
  // Puts the list's timers on `clock`, so they fire when a test advances it and not with real
  // time. Without sign-in there is no shop, and the list has nothing to ask for.
  void start(bool signedIn = true) {
    std::vector<Override> extra{override(listSchedulerProvider, std::static_pointer_cast<Scheduler>(clock))};
    if (signedIn) {
      rig.startSignedIn({"s-1"}, std::move(extra));
    } else {
      rig.startSettled(std::move(extra));
    }
  }
  // Counts for requests that arrive from now on; one already answered got its own copy.
  void answer(const std::string& page, FakeAnswer a) {
    std::lock_guard lock(mutex_);
    pages_[page] = std::move(a);
  }
  const AsyncValue<OrdersListState>& value(const OrdersQuery& q = {}) {
    return rig.container->read(ordersListProvider(q));
  }
  // Reads the last value even while a refresh runs. It dereferences without a check, so call it
  // after settled() and where a value is expected: settled() is also true for a list that failed
  // without one.
  const OrdersListState& state(const OrdersQuery& q = {}) { return *value(q).valueOrPrevious(); }
  OrdersListController& list(const OrdersQuery& q = {}) { return rig.container->notifier(ordersListProvider(q)); }
  // The callback does nothing; the point is the subscription, which keeps the list in use. Hold it
  // in a variable, as dropping it starts the list's keep-alive time.
  Subscription watch(const OrdersQuery& q = {}) {
    return rig.container->listen(ordersListProvider(q), [](const AsyncValue<OrdersListState>&) {});
  }
  // True once loading has ended with a value or an error, false if the wait runs out. A page from
  // the cache counts as settled, even though its refresh is still to come.
  bool settled(const OrdersQuery& q = {}) {
    return test::spinUntil(
        [&] { return !value(q).isLoading() && (value(q).valueOrPrevious() != nullptr || value(q).hasError()); });
  }
  std::vector<FakeRequest> sent() const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.path == kOrdersPath) out.push_back(r);
    }
    return out;
  }
  // Writes straight to the database under the shop s-1 and the query's cache key. It has to come
  // after start() and before the list is first watched, because the list reads its entry when it
  // starts.
  void storeCache(const OrdersQuery& q, const std::string& json) {
    test::run(rig.db->writeJson(QStringLiteral("s-1"), q.cacheKey(), QString::fromStdString(json)));
  }
  std::optional<QString> cached(const OrdersQuery& q = {}) {
    const auto row = test::run(rig.db->readJson(QStringLiteral("s-1"), q.cacheKey()));
    return row ? std::optional<QString>(row->json) : std::nullopt;
  }

  test::SessionRig rig;
  std::shared_ptr<test::FakeScheduler> clock = std::make_shared<test::FakeScheduler>();

 private:
  // Guards pages_, which the request handler reads while a test may be setting an answer.
  std::mutex mutex_;
  std::map<std::string, FakeAnswer> pages_;
};

// The cached page is shown at once, marked fromCache, and the request waits on a timer of the
// hand-moved clock. That gives the test a moment where it can see the old rows with nothing sent.
TEST(OrdersList, ShowsTheCachedFirstPageThenTheFreshOneQuietly) {
  OrdersListRig r;
  r.start();
  r.storeCache({}, test::orderPageJson({"old"}, 1, 1).dump());
  Subscription watching = r.watch();
  ASSERT_TRUE(r.settled());
  EXPECT_EQ(idsOf(r.state()), qids({"old"}));
  EXPECT_TRUE(r.state().fromCache);
  EXPECT_TRUE(r.sent().empty());

  // A step of zero is enough: the refresh is due at once but still needs the clock to run it.
  r.clock->advance(0ms);
  ASSERT_TRUE(test::spinUntil([&] { return !r.state().fromCache; }));
  EXPECT_EQ(idsOf(r.state()), qids(test::orderIds(1, 20)));
  EXPECT_EQ(r.state().total, 45);
  EXPECT_TRUE(r.state().hasMore());
  // The fresh page replaced the entry: the next start shows it.
  ASSERT_TRUE(r.cached());
  // The quotes matter: the order number "N-o20" also contains o20, and with them the text matches
  // the id alone.
  EXPECT_TRUE(r.cached()->contains(QStringLiteral("\"o20\"")));
  EXPECT_FALSE(r.cached()->contains(QStringLiteral("\"old\"")));
}

// One entry is no JSON at all, the other is JSON without its meta. Both lead to a normal first
// load, with one request and no error, and the clock is not advanced for it.
TEST(OrdersList, AnUnreadableCacheEntryIsIgnored) {
  for (const char* entry : {"not json", R"({"data": []})"}) {
    SCOPED_TRACE(entry);
    OrdersListRig r;
    r.start();
    r.storeCache({}, entry);
    Subscription watching = r.watch();
    ASSERT_TRUE(r.settled());
    EXPECT_FALSE(r.value().hasError());
    EXPECT_EQ(idsOf(r.state()).size(), 20u);
    EXPECT_EQ(r.sent().size(), 1u);
  }
}

TEST(OrdersList, AFailedRefreshKeepsTheRowsAndShowsTheProblem) {
  OrdersListRig r;
  r.start();
  r.storeCache({}, test::orderPageJson({"old"}, 1, 1).dump());
  Subscription watching = r.watch();
  ASSERT_TRUE(r.settled());
  // Swapped while the refresh still waits on the clock, so the cached rows are on show when the
  // 503 comes. The problem then goes into the state beside the rows, and the list's value does not
  // turn into an error.
  r.answer("1", FakeAnswer::json(Json{{"message", "down"}}, 503));
  r.clock->advance(0ms);
  ASSERT_TRUE(test::spinUntil([&] { return r.state().problem != nullptr; }));
  EXPECT_EQ(idsOf(r.state()), qids({"old"}));
  EXPECT_FALSE(r.value().hasError());

  // The first load of a list without a usable entry fails as the list's error.
  const OrdersQuery other = queryOf({{"status", "SHIPPED"}});
  // The handler does not look at the status, so this list meets the same 503, but nothing is
  // stored under its key that it could show instead.
  Subscription second = r.watch(other);
  ASSERT_TRUE(r.settled(other));
  ASSERT_TRUE(r.value(other).hasError());
  EXPECT_NE(r.value(other).errorAs<ApiProblem>(), nullptr);
}

TEST(OrdersList, ASearchIsNeverReadFromNorWrittenToTheCache) {
  OrdersListRig r;
  r.start();
  // The search shares the cache key of its filters; its list must not show that entry.
  r.storeCache({}, test::orderPageJson({"old"}, 1, 1).dump());
  const OrdersQuery searching = queryOf({{"q", "rupa"}});
  Subscription watching = r.watch(searching);
  ASSERT_TRUE(r.settled(searching));
  EXPECT_FALSE(r.state(searching).fromCache);
  EXPECT_EQ(idsOf(r.state(searching)).size(), 20u);
  ASSERT_EQ(r.sent().size(), 1u);
  EXPECT_EQ(test::queryMap(r.sent()[0])["q"], "rupa");
  // The entry still holds the old row although the search loaded 20 others: had the search been
  // stored, the unfiltered list would start with its results.
  EXPECT_TRUE(r.cached()->contains(QStringLiteral("\"old\"")));
}

// The pairs are given out of order on purpose; the sent list has its own fixed order, compared
// below entry by entry.
TEST(OrdersList, SendsTheQueryInTheEndpointsOrder) {
  OrdersListRig r;
  r.start();
  const OrdersQuery q = queryOf({{"status", "PENDING"},
                                 {"view", "held"},
                                 {"flagged", "true"},
                                 {"payment", "PAID"},
                                 {"q", "0171"},
                                 {"customer", "c 1"},
                                 {"fraud", "REVIEW"},
                                 {"repeats", "true"},
                                 {"sort", "grandTotal"},
                                 {"dir", "asc"},
                                 {"shipment", "IN_TRANSIT"},
                                 {"from", "2024-05-01"},
                                 {"to", "2024-05-01"}});
  Subscription watching = r.watch(q);
  ASSERT_TRUE(r.settled(q));
  ASSERT_EQ(r.sent().size(), 1u);
  // Several names change on the way: view=held becomes held=true, repeats becomes duplicate and
  // payment becomes paymentStatus. The day is taken at UTC+6, so 1 May 2024 starts at 18:00 UTC on
  // 30 April and ends one millisecond before 18:00 UTC on 1 May.
  EXPECT_EQ(
      test::queryList(r.sent()[0]),
      (std::vector<std::string>{"status=PENDING", "paymentStatus=PAID", "fraudClassification=REVIEW", "flagged=true",
                                "held=true", "duplicate=true", "shipmentStatus=IN_TRANSIT", "q=0171", "customerId=c 1",
                                "from=2024-04-30T18:00:00.000Z", "to=2024-05-01T17:59:59.999Z", "page=1", "limit=20",
                                "sortBy=grandTotal", "sortOrder=asc"}));
}

// The status is in lower case, which the endpoint's list of statuses does not have. The failure
// still arrives as an ApiProblem, so the screen can treat it like one from the service.
TEST(OrdersList, AStatusTheEndpointDoesNotKnowFailsBeforeSending) {
  OrdersListRig r;
  r.start();
  const OrdersQuery q = queryOf({{"status", "pending"}});
  Subscription watching = r.watch(q);
  ASSERT_TRUE(r.settled(q));
  ASSERT_TRUE(r.value(q).hasError());
  const ApiProblem* problem = r.value(q).errorAs<ApiProblem>();
  ASSERT_NE(problem, nullptr);
  EXPECT_EQ(problem->kind(), ApiProblemKind::unknown);
  EXPECT_TRUE(r.sent().empty());
}

// Having no shop is a settled state with zero rows, neither an error nor an endless load.
TEST(OrdersList, WithoutAShopTheListIsEmptyAndAsksNothing) {
  OrdersListRig r;
  r.start(false);
  Subscription watching = r.watch();
  ASSERT_TRUE(r.settled());
  EXPECT_TRUE(r.state().rows.empty());
  EXPECT_EQ(r.state().total, 0);
  EXPECT_TRUE(r.sent().empty());
}

TEST(OrdersList, LoadMoreAddsEachOrderOnceAndPausesAfterAFailure) {
  OrdersListRig r;
  r.start();
  std::vector<std::string> second = test::orderIds(20, 20);  // o20 again: the orders shifted
  // Page 2 brings o20 to o39, and o20 is already loaded, so 20 + 19 = 39 rows. The total of 46
  // comes from this newer page and replaces the 45.
  r.answer("2", FakeAnswer::json(test::orderPageJson(second, 2, 46)));
  r.answer("3", FakeAnswer::json(Json{{"message", "down"}}, 503));
  Subscription watching = r.watch();
  ASSERT_TRUE(r.settled());
  OrdersListController& list = r.list();
  test::run(list.loadMore());
  EXPECT_EQ(idsOf(r.state()).size(), 39u);
  EXPECT_EQ(r.state().total, 46);
  EXPECT_EQ(r.state().page, 2);

  test::run(list.loadMore());
  EXPECT_TRUE(r.state().loadMoreFailed);
  // Counted after the failure, so the checks below do not depend on how many requests the failed
  // page took.
  const size_t sent = r.sent().size();
  test::run(list.loadMore());
  EXPECT_EQ(r.sent().size(), sent) << "no retry unless asked";

  r.answer("3", FakeAnswer::json(test::orderPageJson(test::orderIds(40, 7), 3, 46)));
  // The flag asks for the retry. Page 3 brings o40 to o46, and 39 + 7 = 46 rows reach the total,
  // so nothing more is left to load.
  test::run(list.loadMore(true));
  EXPECT_EQ(idsOf(r.state()).size(), 46u);
  EXPECT_FALSE(r.state().hasMore());
  test::run(list.loadMore());
  EXPECT_EQ(r.sent().size(), sent + 1) << "nothing after the last page";

  // A refresh leaves only the first page.
  test::run(list.refresh());
  EXPECT_EQ(idsOf(r.state()).size(), 20u);
  EXPECT_EQ(r.state().page, 1);
}

// A next page has to be added to the rows as they are when it lands. Adding it to a copy taken
// when the request began would lose a change made in between.
TEST(OrdersList, AChangeThatLandsWhileANextPageLoadsIsKept) {
  OrdersListRig r;
  r.start();
  // The delay holds page 2 back long enough for the change to be published while it is still on
  // its way.
  r.answer("2", FakeAnswer::json(test::orderPageJson(test::orderIds(21, 20), 2, 45)).withDelay(300ms));
  Subscription watching = r.watch();
  ASSERT_TRUE(r.settled());
  OrdersListController& list = r.list();
  runDetached(list.loadMore());
  // Checked with no wait in between: loadingMore is set as soon as loadMore starts, before its
  // answer.
  ASSERT_TRUE(r.state().loadingMore);
  api::AppOrderRowDto changed = test::orderRow("o3", Json{{"grandTotal", "99.00"}});
  r.rig.container->notifier(orderChangesProvider).publish(changed);
  ASSERT_TRUE(test::spinUntil([&] { return !r.state().loadingMore; }));
  EXPECT_EQ(idsOf(r.state()).size(), 40u);
  // o3 is the third row, hence index 2.
  EXPECT_EQ(r.state().rows[2].grandTotal, QStringLiteral("99.00"));

  // A next page asked for before a refresh is dropped when it lands after it.
  r.answer("1", FakeAnswer::json(test::orderPageJson({"n1", "n2"}, 1, 2)));
  runDetached(list.loadMore());
  test::run(list.refresh());
  // The condition is never true, so this simply lets half a second pass, time for a late page to
  // land and do harm. What must not happen cannot be waited for in another way.
  test::spinUntil([] { return false; }, 500ms);
  EXPECT_EQ(idsOf(r.state()), qids({"n1", "n2"}));
}

TEST(OrdersList, AFailedCacheWriteLeavesALoadedList) {
  OrdersListRig r;
  r.start();
  // Broken after sign-in and before the first watch, so the list meets the broken cache on its
  // first load.
  r.rig.breakCache();
  Subscription watching = r.watch();
  ASSERT_TRUE(r.settled());
  EXPECT_FALSE(r.value().hasError());
  EXPECT_EQ(idsOf(r.state()).size(), 20u);
}

// Both lists get the same 20 rows, as the handler ignores the filters; what differs is how each
// one judges a changed order. The checks follow publish directly, so the merge has to be done by
// the time it returns.
TEST(OrdersList, MergesChangedOrdersIntoTheLoadedLists) {
  OrdersListRig r;
  r.start();
  const OrdersQuery pending = queryOf({{"status", "PENDING"}});
  const OrdersQuery held = queryOf({{"view", "held"}});
  Subscription a = r.watch(pending);
  Subscription b = r.watch(held);
  ASSERT_TRUE(r.settled(pending));
  ASSERT_TRUE(r.settled(held));
  OrderChanges& changes = r.rig.container->notifier(orderChangesProvider);

  changes.publish(test::orderRow("o2", Json{{"status", "CONFIRMED"}}));
  // o2 no longer fits status=PENDING, so it leaves the rows and the total goes down with it, from
  // 45 to 44.
  EXPECT_EQ(idsOf(r.state(pending)).size(), 19u);
  EXPECT_EQ(r.state(pending).total, 44);
  // The held view does not test the held flag: the order stays, changed.
  ASSERT_EQ(idsOf(r.state(held)).size(), 20u);
  EXPECT_EQ(r.state(held).rows[1].status, QStringLiteral("CONFIRMED"));
  EXPECT_EQ(r.state(held).total, 45);

  // The same change again is delivered again; an order not loaded does not join.
  changes.publish(test::orderRow("o2", Json{{"status", "PENDING"}}));
  EXPECT_EQ(r.state(held).rows[1].status, QStringLiteral("PENDING"));
  changes.publish(test::orderRow("zz"));
  EXPECT_EQ(idsOf(r.state(held)).size(), 20u);
}

// Watches three times: the second comes within the keep-alive time and finds the list as it was,
// the third comes after it and finds a new one.
TEST(OrdersList, OutlivesItsLastWatcherForThreeMinutes) {
  OrdersListRig r;
  r.start();
  {
    Subscription watching = r.watch();
    ASSERT_TRUE(r.settled());
  }
  // Runs what the dropped subscription left queued before the clock moves, so that the keep-alive
  // time is counted from here.
  test::drainEvents();
  r.clock->advance(kListKeepAlive - 1s);
  test::drainEvents();
  const size_t sent = r.sent().size();
  {
    Subscription again = r.watch();
    EXPECT_FALSE(r.value().isLoading());
    EXPECT_EQ(idsOf(r.state()).size(), 20u);
  }
  // The second watch took over the loaded rows without a request.
  EXPECT_EQ(r.sent().size(), sent);
  test::drainEvents();
  r.clock->advance(kListKeepAlive);
  test::drainEvents();
  // Stored as a mark: a list still kept alive would show its 20 rows, so seeing "old" proves that
  // the third watch started from the cache.
  r.storeCache({}, test::orderPageJson({"old"}, 1, 1).dump());
  Subscription third = r.watch();
  ASSERT_TRUE(r.settled());
  EXPECT_EQ(idsOf(r.state()), qids({"old"}));
}

// Keys in `extra` replace the defaults of the same name. "LOST" is among the next statuses because
// the row's type does not know it, which ARowFromADetail relies on.
Json detailJson(Json extra = Json::object()) {
  Json d{{"id", "o-9"},
         {"orderNumber", "1009"},
         {"grandTotal", "500.00"},
         {"currency", "BDT"},
         {"status", "CONFIRMED"},
         {"paymentStatus", "PAID"},
         {"fulfillmentStatus", "UNFULFILLED"},
         {"source", "WEB"},
         {"phone", "01711000000"},
         {"subtotal", "440.00"},
         {"shippingTotal", "60.00"},
         {"discountTotal", "0"},
         {"taxTotal", "0"},
         {"totalPaid", "500.00"},
         {"totalRefunded", "0"},
         {"placedAt", "2026-12-15T08:00:00.000Z"},
         {"nextStatuses", Json::array({"PROCESSING", "LOST"})},
         {"items", Json::array()}};
  for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
  return d;
}

Json itemJson(const std::string& id, int quantity, std::optional<std::string> image) {
  Json item{{"id", id},
            {"name", "Item " + id},
            {"sku", "S-" + id},
            {"unitPrice", "10.00"},
            {"quantity", quantity},
            {"lineTotal", "10.00"},
            {"fulfilledQuantity", 0},
            {"refundedQuantity", 0}};
  // Without an image the key is left out altogether and not sent as null.
  if (image) item["imageUrl"] = *image;
  return item;
}

// The item count adds up quantities, not lines: 2 + 3 = 5 for two items. The picture is the first
// item's, and the courier comes from the parcel's provider.
TEST(OrdersList, ARowFromADetail) {
  struct Case {
    const char* name;
    Json extra;
    qint64 items;
    std::optional<QString> thumb;
    std::optional<QString> shipment;
    std::optional<QString> courier;
    std::optional<QString> fraud;
  };
  const std::vector<Case> cases{
      {"items counted, the first one's picture",
       Json{{"items", Json::array({itemJson("a", 2, "https://img/a.jpg"), itemJson("b", 3, "https://img/b.jpg")})}}, 5,
       QStringLiteral("https://img/a.jpg"), std::nullopt, std::nullopt, std::nullopt},
      {"no items", Json::object(), 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"a parcel and a fraud class",
       Json{{"shipment", {{"id", "sh-1"}, {"provider", "REDX"}, {"status", "IN_TRANSIT"}}},
            {"fraudClassification", "REVIEW"}},
       0, std::nullopt, QStringLiteral("IN_TRANSIT"), QStringLiteral("REDX"), QStringLiteral("REVIEW")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const api::AppOrderRowDto row = rowFromDetail(api::AppOrderDetailDto::fromJson(detailJson(c.extra)));
    EXPECT_EQ(row.id, QStringLiteral("o-9"));
    EXPECT_EQ(row.orderNumber, QStringLiteral("1009"));
    EXPECT_EQ(row.status, QStringLiteral("CONFIRMED"));
    EXPECT_EQ(row.itemCount.toInt64(), c.items);
    EXPECT_EQ(row.thumbUrl, c.thumb);
    EXPECT_EQ(row.shipmentStatus, c.shipment);
    EXPECT_EQ(row.courier, c.courier);
    EXPECT_EQ(row.fraudClassification, c.fraud);
    // The detail carries neither of these two, so the row leaves them empty.
    EXPECT_FALSE(row.placedOn);
    EXPECT_FALSE(row.traffic);
    // A status the row does not know stays, as its catch-all, with its own text.
    ASSERT_EQ(row.nextStatuses.size(), 2u);
    EXPECT_EQ(row.nextStatuses[0], api::AppOrderRowDtoNextStatuses::processing);
    EXPECT_TRUE(row.nextStatuses[1].isUnknown());
  }
}

// The id has a slash in it on purpose. In the request path it must be sent as %2F to stay one
// segment, while the cache key keeps it as it is.
TEST(OrdersList, AnOrdersDetailComesFromItsSavedCopyThenFresh) {
  OrdersListRig r;
  r.start();
  r.rig.service.on("GET", "/api/v1/app/orders/o%2F9", FakeAnswer::json(detailJson(Json{{"orderNumber", "fresh"}})));
  r.rig.writeCache("s-1", "order:o/9", detailJson(Json{{"orderNumber", "saved"}}).dump());
  std::vector<std::pair<QString, bool>> seen;
  Subscription watching = r.rig.container->listen(orderDetailProvider(QStringLiteral("o/9")),
                                                  [&](const AsyncValue<Cached<api::AppOrderDetailDto>>& v) {
                                                    // Updates without a value, such as the first loading
                                                    // one, are passed over, so `seen` starts with the
                                                    // first real copy.
                                                    if (const auto* c = v.valueOrPrevious())
                                                      seen.emplace_back(c->value.orderNumber, c->fresh);
                                                  });
  ASSERT_TRUE(test::spinUntil([&] { return !seen.empty() && seen.back().second; }));
  EXPECT_EQ(seen.front(), std::make_pair(QStringLiteral("saved"), false));
  EXPECT_EQ(seen.back(), std::make_pair(QStringLiteral("fresh"), true));
  EXPECT_TRUE(r.rig.cache("s-1", "order:o/9")->contains(QStringLiteral("fresh")));
}

// The counts get a 500 and end as an ApiProblem. The parcels get an empty array, which is a proper
// value and not an error.
TEST(OrdersList, CountsAndParcelsFailWithTheProblem) {
  OrdersListRig r;
  r.start();
  r.rig.service.on("GET", "/api/v1/app/orders/counts", FakeAnswer::json(Json{{"message", "down"}}, 500));
  r.rig.service.on("GET", "/api/v1/app/orders/o-1/shipments", FakeAnswer::json(Json::array()));
  // Both subscriptions are held to the end of the test, so the two providers stay in use while
  // their answers are awaited.
  Subscription counts = r.rig.container->listen(orderCountsProvider, [](const auto&) {});
  Subscription parcels = r.rig.container->listen(orderShipmentsProvider(QStringLiteral("o-1")), [](const auto&) {});
  ASSERT_TRUE(test::spinUntil([&] { return r.rig.container->read(orderCountsProvider).hasError(); }));
  EXPECT_NE(r.rig.container->read(orderCountsProvider).errorAs<ApiProblem>(), nullptr);
  ASSERT_TRUE(
      test::spinUntil([&] { return r.rig.container->read(orderShipmentsProvider(QStringLiteral("o-1"))).hasValue(); }));
}

}  // namespace
}  // namespace ivrelt
