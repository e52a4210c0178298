// A load-more list over the real HTTP client and the fake service, its cache in a real SQLite
// file and its timers on a fake clock.
#include "core/list/paged_list.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "../sse/fake_scheduler.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/net/qt_http_client.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;

// The list reads its client and database through these two providers, and ListRig's container
// overrides both with its own objects.
const OverrideOnly<std::shared_ptr<api::AppPosClient>> rigClientProvider{"rigClientProvider"};
const OverrideOnly<std::shared_ptr<AppDatabase>> rigDatabaseProvider{"rigDatabaseProvider"};

const std::string kSalesPath = "/api/v1/app/pos/sales";

// Picks the list within the provider family. Equality and qHash must cover the same fields, or
// equal queries could end up with separate lists.
struct ProbeQuery {
  QString q;
  friend bool operator==(const ProbeQuery&, const ProbeQuery&) = default;
};
size_t qHash(const ProbeQuery& query, size_t seed = 0) noexcept { return qHashMulti(seed, query.q); }

// Shared by fetch() and decode(), so a page from the cache and one from the service are converted
// the same way.
ListPage<api::SaleListItemDto> pageOf(const api::SalePageDto& answer) {
  ListPage<api::SaleListItemDto> page;
  page.rows = answer.data;
  page.total = answer.total.toInt64();
  page.limit = answer.limit.toInt64();
  page.page = static_cast<int>(answer.page.toInt64());
  return page;
}

api::AppPosSalesQuery salesQueryOf(const ProbeQuery& query, int page) {
  api::AppPosSalesQuery out;
  // Without a search the q parameter is left out rather than sent empty.
  if (!query.q.isEmpty()) out.q = query.q;
  out.page = page;
  return out;
}

// The smallest list that uses the hooks of PagedList: fetch() gets one page, idOf() tells rows
// apart, keeps() says which rows belong, and cacheSpot(), encode() and decode() tie the first page
// to the database.
class ProbeSalesList : public PagedList<api::SaleListItemDto> {
 public:
  explicit ProbeSalesList(ProbeQuery query) : query_(std::move(query)) {}

 protected:
  QCoro::Task<Page> fetch(int page) override {
    // Held in a local so that the coroutine owns a share of the client while it waits for the
    // answer.
    const std::shared_ptr<api::AppPosClient> client = ref().read(rigClientProvider);
    const api::SalePageDto answer = co_await apiCall(client->appPosSales(2, salesQueryOf(query_, page)));
    co_return pageOf(answer);
  }
  QString idOf(const api::SaleListItemDto& row) const override { return row.id; }
  // A row patched to VOID no longer belongs here and leaves the list.
  bool keeps(const api::SaleListItemDto& row) const override { return row.status != u"VOID"; }
  std::optional<ListCacheSpot> cacheSpot() const override {
    // Only the unsearched list has a place in the cache. The tests use the query "x" when they
    // want a start that involves no stored page.
    if (!query_.q.isEmpty()) return std::nullopt;
    return ListCacheSpot{ref().read(rigDatabaseProvider), QStringLiteral("shop-1"), QStringLiteral("probe-sales")};
  }
  // Goes through the same DTO that decode() reads, so a stored page has the field names of a
  // service answer. That also lets storeCachedPage() put pageJson() output straight into the
  // cache.
  Json encode(const Page& page) const override {
    api::SalePageDto dto;
    dto.data = page.rows;
    dto.total = api::JsonNumber(static_cast<long long>(page.total));
    dto.limit = api::JsonNumber(static_cast<long long>(page.limit));
    dto.page = api::JsonNumber(static_cast<long long>(page.page));
    return dto.toJson();
  }
  Page decode(const Json& json) const override { return pageOf(api::SalePageDto::fromJson(json)); }

 private:
  ProbeQuery query_;
};

const Family<NotifierProvider<ProbeSalesList>, ProbeQuery> probeSalesProvider{"probeSalesProvider",
                                                                              Lifetime::autoDispose};

Json rowJson(const std::string& id, const std::string& status = "DELIVERED") {
  return Json{{"id", id},
              {"orderNumber", "R-" + id},
              {"placedAt", "2026-12-15T08:00:00.000Z"},
              {"status", status},
              {"paymentStatus", "PAID"},
              {"grandTotal", "100.00"},
              {"totalPaid", "100.00"},
              {"totalRefunded", "0.00"},
              {"duePaid", "0.00"},
              {"currency", "BDT"},
              {"itemCount", 1},
              {"tenders", Json::array()}};
}

// The limit is always 2, so the total decides whether more follows: two rows of a total of 3 leave
// a second page, while one row of a total of 1 is the whole list.
Json pageJson(std::vector<std::string> ids, int page, int total) {
  Json data = Json::array();
  for (const std::string& id : ids) data.push_back(rowJson(id));
  return Json{{"data", data},
              {"summary", {{"count", total}, {"sales", "0.00"}, {"returned", "0.00"}, {"net", "0.00"}}},
              {"total", total},
              {"page", page},
              {"limit", 2}};
}

std::vector<QString> idsOf(const PagedRows<api::SaleListItemDto>& rows) {
  std::vector<QString> out;
  for (const api::SaleListItemDto& row : rows.rows) out.push_back(row.id);
  return out;
}

std::vector<QString> ids(std::initializer_list<const char*> list) {
  std::vector<QString> out;
  for (const char* id : list) out.push_back(QString::fromLatin1(id));
  return out;
}

// Answers by the page asked for; each page's answer can be swapped or held back.
struct ListRig {
  ListRig() {
    net::HttpClientOptions options;
    options.baseUrl = service.baseUrl();
    options.timeouts.receive = std::chrono::seconds(3);
    http = std::make_shared<net::QtHttpClient>(options);
    db = std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("ivrelt_pos.sqlite")));
    container = std::make_unique<ProviderContainer>(std::initializer_list<Override>{
        override(rigClientProvider, std::make_shared<api::AppPosClient>(http)), override(rigDatabaseProvider, db),
        override(listSchedulerProvider, std::static_pointer_cast<Scheduler>(clock))});
    // The service may call this while a test is swapping the answers, so both sides take the
    // mutex. It captures the rig, which must therefore outlive the service's work.
    service.on("GET", kSalesPath, [this](const test::FakeRequest& request) {
      std::lock_guard lock(mutex);
      const bool second = request.query.find("page=2") != std::string::npos;
      return second ? page2 : page1;
    });
  }
  // The answer reads members below the service, which go first: a request still being answered
  // must end before they do.
  ~ListRig() { service.stop(); }
  // Without a second argument page 2 becomes an empty page with a total of 0, so a test that loads
  // more has to pass its own.
  void answer(FakeAnswer first, FakeAnswer second = FakeAnswer::json(pageJson({}, 2, 0))) {
    std::lock_guard lock(mutex);
    page1 = std::move(first);
    page2 = std::move(second);
  }
  const AsyncValue<PagedRows<api::SaleListItemDto>>& value(const ProbeQuery& q = {}) {
    return container->read(probeSalesProvider(q));
  }
  ProbeSalesList& list(const ProbeQuery& q = {}) { return container->notifier(probeSalesProvider(q)); }
  // Watches the list until the returned subscription goes.
  Subscription watch(const ProbeQuery& q = {}) {
    // The listener does nothing. The subscription itself is what keeps the autoDispose list alive.
    return container->listen(probeSalesProvider(q), [](const AsyncValue<PagedRows<api::SaleListItemDto>>&) {});
  }
  // Handles events until the first load has ended, well or badly. An error counts as settled too,
  // so a test must still check what came.
  bool settled(const ProbeQuery& q = {}) {
    return test::spinUntil([&] { return !value(q).isLoading(); });
  }
  size_t sent() const {
    // Counts first and later pages alike, since the page number is in the query and not in the
    // path.
    size_t n = 0;
    for (const test::FakeRequest& r : service.requests()) n += r.path == kSalesPath;
    return n;
  }
  // Uses the same scope and key as cacheSpot(), or the list would not find the page. Call it
  // before the list is first watched.
  void storeCachedPage(const Json& json) {
    test::run(
        db->writeJson(QStringLiteral("shop-1"), QStringLiteral("probe-sales"), QString::fromStdString(json.dump())));
  }

  // Declared first and so removed last, after the database that keeps its file in here. The
  // container comes after the client, the database and the clock, and is destroyed before them.
  QTemporaryDir dir;
  test::FakeService service;
  std::shared_ptr<test::FakeScheduler> clock = std::make_shared<test::FakeScheduler>();
  std::shared_ptr<net::QtHttpClient> http;
  std::shared_ptr<AppDatabase> db;
  std::unique_ptr<ProviderContainer> container;
  std::mutex mutex;
  FakeAnswer page1 = FakeAnswer::json(pageJson({"a", "b"}, 1, 3));
  FakeAnswer page2 = FakeAnswer::json(pageJson({"b", "c"}, 2, 3));
};

TEST(PagedList, ShowsTheCachedPageThenTheServicesQuietly) {
  ListRig rig;
  rig.storeCachedPage(pageJson({"old"}, 1, 1));
  Subscription watching = rig.watch();
  ASSERT_TRUE(rig.settled());
  EXPECT_EQ(idsOf(rig.value().value()), ids({"old"}));
  EXPECT_TRUE(rig.value().value().fromCache);
  // The refresh waits as a timer on the fake clock, so nothing is sent until the clock is
  // advanced, even by 0 ms.
  EXPECT_EQ(rig.sent(), 0u);

  rig.clock->advance(0ms);  // the queued refresh
  // The advance only starts the request. The answer comes over real HTTP, so the test has to wait
  // for it.
  ASSERT_TRUE(test::spinUntil([&] { return !rig.value().value().fromCache; }));
  EXPECT_EQ(idsOf(rig.value().value()), ids({"a", "b"}));
  EXPECT_TRUE(rig.value().value().hasMore());
  // The fresh page is the cache's next start.
  const std::optional<CachedJson> stored =
      test::run(rig.db->readJson(QStringLiteral("shop-1"), QStringLiteral("probe-sales")));
  ASSERT_TRUE(stored.has_value());
  EXPECT_NE(stored->json.indexOf(QStringLiteral("\"a\"")), -1);
}

TEST(PagedList, AFailedRefreshKeepsTheRowsWithTheProblem) {
  struct Case {
    const char* name;
    bool cached;
  };
  for (const Case c : {Case{"after a cached start", true}, Case{"after a fetched start", false}}) {
    SCOPED_TRACE(c.name);
    ListRig rig;
    if (c.cached) rig.storeCachedPage(pageJson({"old"}, 1, 1));
    Subscription watching = rig.watch();
    ASSERT_TRUE(rig.settled());
    if (!c.cached) {
      ASSERT_EQ(idsOf(rig.value().value()), ids({"a", "b"}));
    }
    const std::vector<QString> before = idsOf(rig.value().value());

    // After a cached start the queued refresh has not gone out yet and meets this 503. After a
    // fetched start page 1 has already arrived, so a refresh has to be asked for.
    rig.answer(FakeAnswer::json(Json{{"message", "down"}}, 503));
    if (c.cached) {
      rig.clock->advance(0ms);
    } else {
      runDetached(rig.list().refresh());
    }
    ASSERT_TRUE(test::spinUntil([&] { return rig.value().value().problem != nullptr; }));
    EXPECT_EQ(idsOf(rig.value().value()), before);
    // The failure travels beside the rows in problem; the value itself does not turn into an
    // error, which would take the rows off the screen.
    EXPECT_FALSE(rig.value().hasError());

    // A good refresh clears it.
    rig.answer(FakeAnswer::json(pageJson({"a", "b"}, 1, 3)));
    test::run(rig.list().refresh());
    EXPECT_EQ(rig.value().value().problem, nullptr);
    EXPECT_FALSE(rig.value().value().fromCache);
  }
}

TEST(PagedList, LoadMoreAppendsEachRowOnceAndStopsAtTheEnd) {
  ListRig rig;
  Subscription watching = rig.watch({QStringLiteral("x")});
  ASSERT_TRUE(rig.settled({QStringLiteral("x")}));
  ProbeSalesList& list = rig.list({QStringLiteral("x")});
  // Page 1 gave a and b, page 2 gives b and c. Appending by id leaves three rows, which matches
  // the total of 3.
  test::run(list.loadMore());
  // "b" moved onto page 2 between the two requests: it is shown once.
  EXPECT_EQ(idsOf(rig.value({QStringLiteral("x")}).value()), ids({"a", "b", "c"}));
  EXPECT_FALSE(rig.value({QStringLiteral("x")}).value().hasMore());
  const size_t sent = rig.sent();
  // Three rows of three are loaded, so this call returns without a request.
  test::run(list.loadMore());
  EXPECT_EQ(rig.sent(), sent);

  // A search is neither read from nor written to the cache.
  EXPECT_FALSE(test::run(rig.db->readJson(QStringLiteral("shop-1"), QStringLiteral("probe-sales"))).has_value());
}

TEST(PagedList, ANextPageAskedForBeforeARefreshIsDropped) {
  ListRig rig;
  Subscription watching = rig.watch({QStringLiteral("x")});
  ASSERT_TRUE(rig.settled({QStringLiteral("x")}));
  ProbeSalesList& list = rig.list({QStringLiteral("x")});
  // The new page 1 is answered at once and the old page 2 only after 300 ms, so the refresh
  // finishes while the next page is still under way.
  rig.answer(FakeAnswer::json(pageJson({"n1", "n2"}, 1, 4)),
             FakeAnswer::json(pageJson({"b", "c"}, 2, 3)).withDelay(300ms));
  // Started without waiting for it, so that the refresh below can overtake it. The loading mark is
  // already set when this returns.
  runDetached(list.loadMore());
  EXPECT_TRUE(rig.value({QStringLiteral("x")}).value().loadingMore);
  test::run(list.refresh());
  EXPECT_EQ(idsOf(rig.value({QStringLiteral("x")}).value()), ids({"n1", "n2"}));
  // The old page 2 lands now, and must not join the new rows.
  const size_t seen = rig.sent();
  // The condition is never true, so this handles events for the full 500 ms, well past the 300 ms
  // for which page 2 is held.
  test::spinUntil([&] { return false; }, 500ms);
  EXPECT_EQ(rig.sent(), seen);
  EXPECT_EQ(idsOf(rig.value({QStringLiteral("x")}).value()), ids({"n1", "n2"}));
  // Dropping the late page must also clear the loading mark; the loadMore() below has to be able
  // to run.
  EXPECT_FALSE(rig.value({QStringLiteral("x")}).value().loadingMore);

  // A next page asked for now lands on the current rows.
  rig.answer(FakeAnswer::json(pageJson({"n1", "n2"}, 1, 4)), FakeAnswer::json(pageJson({"n3", "n4"}, 2, 4)));
  test::run(list.loadMore());
  EXPECT_EQ(idsOf(rig.value({QStringLiteral("x")}).value()), ids({"n1", "n2", "n3", "n4"}));
}

TEST(PagedList, AFailedNextPageWaitsForARetry) {
  ListRig rig;
  rig.answer(FakeAnswer::json(pageJson({"a", "b"}, 1, 3)), FakeAnswer::json(Json{{"message", "x"}}, 500));
  Subscription watching = rig.watch({QStringLiteral("x")});
  ASSERT_TRUE(rig.settled({QStringLiteral("x")}));
  ProbeSalesList& list = rig.list({QStringLiteral("x")});
  test::run(list.loadMore());
  EXPECT_TRUE(rig.value({QStringLiteral("x")}).value().loadMoreFailed);
  const size_t sent = rig.sent();
  // After a failure a plain loadMore() sends nothing, so a view that keeps asking at the end of
  // the list does not repeat the failing request.
  test::run(list.loadMore());
  EXPECT_EQ(rig.sent(), sent);
  rig.answer(FakeAnswer::json(pageJson({"a", "b"}, 1, 3)), FakeAnswer::json(pageJson({"c"}, 2, 3)));
  // Passing true asks for the failed page again. It is still page 2, so c joins a and b.
  test::run(list.loadMore(true));
  EXPECT_EQ(idsOf(rig.value({QStringLiteral("x")}).value()), ids({"a", "b", "c"}));
  EXPECT_FALSE(rig.value({QStringLiteral("x")}).value().loadMoreFailed);
}

TEST(PagedList, APatchReplacesOrRemovesOneLoadedRow) {
  ListRig rig;
  Subscription watching = rig.watch();
  ASSERT_TRUE(rig.settled());
  ProbeSalesList& list = rig.list();

  // Carries the id of the second loaded row, which is why the change shows up at index 1.
  api::SaleListItemDto changed = api::SaleListItemDto::fromJson(rowJson("b"));
  changed.grandTotal = QStringLiteral("250.00");
  list.patch(changed);
  EXPECT_EQ(rig.value().value().rows[1].grandTotal, QStringLiteral("250.00"));
  EXPECT_EQ(rig.value().value().total, 3);

  // A row that is not loaded is ignored: a patch never adds to the list.
  list.patch(api::SaleListItemDto::fromJson(rowJson("zz")));
  EXPECT_EQ(idsOf(rig.value().value()), ids({"a", "b"}));

  // The new status fails keeps(), so the row goes and the total drops with it, from 3 to 2.
  list.patch(api::SaleListItemDto::fromJson(rowJson("a", "VOID")));
  EXPECT_EQ(idsOf(rig.value().value()), ids({"b"}));
  EXPECT_EQ(rig.value().value().total, 2);
}

TEST(PagedList, AFailingCacheWriteStillShowsThePage) {
  ListRig rig;
  // The empty query has a cache spot, so this list does run into the closed database. The page
  // from the service must still come through.
  rig.db->close();
  Subscription watching = rig.watch();
  ASSERT_TRUE(rig.settled());
  ASSERT_FALSE(rig.value().hasError());
  EXPECT_EQ(idsOf(rig.value().value()), ids({"a", "b"}));
}

TEST(PagedList, AFirstPageThatFailsIsTheListsError) {
  ListRig rig;
  // Nothing is cached and no page was loaded before, so there are no rows to keep and the problem
  // becomes the error of the whole value.
  rig.answer(FakeAnswer::json(Json{{"message", "down"}}, 503));
  Subscription watching = rig.watch();
  ASSERT_TRUE(rig.settled());
  EXPECT_TRUE(rig.value().hasError());
  EXPECT_NE(rig.value().errorAs<ApiProblem>(), nullptr);
}

TEST(PagedList, TheListOutlivesItsLastScreenForItsKeepAlive) {
  ListRig rig;
  {
    Subscription watching = rig.watch();
    ASSERT_TRUE(rig.settled());
  }
  // Lets the work queued by the end of the subscription run before the clock moves, so the
  // keep-alive is counted from here.
  test::drainEvents();
  rig.clock->advance(kListKeepAlive - 1s);
  test::drainEvents();
  // Coming back within the keep-alive finds the rows without a request.
  const size_t sent = rig.sent();
  {
    Subscription again = rig.watch();
    EXPECT_FALSE(rig.value().isLoading());
    EXPECT_EQ(idsOf(rig.value().value()), ids({"a", "b"}));
  }
  EXPECT_EQ(rig.sent(), sent);
  test::drainEvents();
  // The second visit started the count anew: by now more than one keep-alive has passed since the
  // first screen left, but only this advance completes the one that counts.
  rig.clock->advance(kListKeepAlive);
  test::drainEvents();
  // Gone: the next screen builds it again.
  rig.storeCachedPage(pageJson({"old"}, 1, 1));
  Subscription third = rig.watch();
  ASSERT_TRUE(rig.settled());
  EXPECT_EQ(idsOf(rig.value().value()), ids({"old"}));
}

}  // namespace
}  // namespace ivrelt
