/*
 * Runs a till against a scripted service and a real database file, and checks how sales made
 * offline reach the service. A sale is stored as a row under its own key; a sync pass posts the
 * pending rows in order, then deletes each one, marks it failed or leaves it for later, depending
 * on the answer. Whether the till counts as online decides if a pass runs at all, and coming back
 * online starts one. The later tests check the service time stamped on a sale and the reload of a
 * counter context taken from the offline snapshot.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>

#include "app/gate/app_gate.h"
#include "core/api/api_problem.h"
#include "core/api/generated/models/config.h"
#include "core/api/json.h"
#include "core/async/async.h"
#include "features/till/model/payment_submission.h"
#include "features/till/model/sale_queue.h"
#include "support/fake_service.h"
#include "till_rig.h"

using namespace ivrelt;
using namespace ivrelt::test;
using namespace std::chrono_literals;

namespace {

// Also the value expected in the x-tenant-id header of a post.
const QString kQueueShopA = QStringLiteral("shop-a");
const QString kQueueShopB = QStringLiteral("shop-b");

// The body of an accepted sale. Its amounts match the 50 that the tests below sell for.
Json saleResult(const std::string& id) {
  return Json{{"orderId", id}, {"orderNumber", "S-" + id}, {"grandTotal", "50"}, {"paid", "50"}, {"change", "0"},
              {"due", "0"}};
}

// Drops the catalogue and product requests the till also makes, and keeps the posts in the order
// they arrived, which the ordering test relies on.
std::vector<FakeRequest> salePosts(const FakeService& service) {
  std::vector<FakeRequest> out;
  for (const auto& r : service.requests())
    if (r.method == "POST" && r.path == kSalesPath) out.push_back(r);
  return out;
}

// Members are destroyed from the last to the first: the subscription goes before the list it
// writes to, and the world goes before the service and the directory that holds its database.
class SaleQueueTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  FakeService service;
  std::unique_ptr<TillWorld> world;
  std::vector<SyncResult> outcomes;
  std::shared_ptr<void> outcomeSub;

  // The two lists must be scripted before the world opens, because opening the till already asks
  // the service for data. The listener is added last, so the outcomes hold only passes a test has
  // caused.
  void SetUp() override {
    service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
    service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
    world = std::make_unique<TillWorld>(service.baseUrl(), dir.filePath(QStringLiteral("q.sqlite")),
                                        std::chrono::milliseconds(2000));
    ASSERT_TRUE(world->open(contextFor(kQueueShopA)));
    // The pass at the end of the restore finds nothing; wait for it before scripting.
    ASSERT_TRUE(spinUntil([&] { return !till().syncRunning(); }));
    outcomeSub = till().queue().results().listen([this](const SyncResult& r) { outcomes.push_back(r); });
  }

  TillController& till() { return world->till(); }
  const TillState& state() { return world->state(); }
  // Reads shop A's rows straight from the table, failed ones included, even when the till now
  // belongs to another shop.
  std::vector<QueuedSale> rows() { return run(world->db->queued(kQueueShopA)); }
  // The id is both the key of the row and the idempotency key of the later post. Waits until the
  // row is stored, but does not send it.
  void queue(const QString& id, const QString& note = QStringLiteral("n")) {
    run(till().queue().enqueue(cashSaleOf(note), id, QStringLiteral("1 item"), Decimal(50)));
  }
};

// Follows one sale from the table to the service and out again. A SyncResult lists failed before
// sent, so {0, 1} means one sale sent and none refused.
TEST_F(SaleQueueTest, AQueuedSaleIsPostedUnderItsOwnKeyAndShop) {
  service.on("POST", kSalesPath, FakeAnswer::json(saleResult("o1"), 201));
  queue(QStringLiteral("key-1"));
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].total, "50.00");
  EXPECT_EQ(run(till().sync()), (SyncResult{0, 1}));
  const auto posts = salePosts(service);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].header("idempotency-key"), "key-1");
  EXPECT_EQ(posts[0].header("x-tenant-id"), "shop-a");
  EXPECT_EQ(Json::parse(posts[0].body), cashSaleOf("n").toJson());
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(outcomes, (std::vector<SyncResult>{{0, 1}}));
}

// Any successful status deletes the row, even when the body cannot be read, since the service has
// taken the sale. A refusal such as 422 or 409 marks the row failed. 408, 429, 5xx and a lost
// connection leave it pending and turn the till offline; 401 leaves it pending too, but the till
// stays online.
TEST_F(SaleQueueTest, WhatEachAnswerDoesToTheRow) {
  struct Case {
    const char* name;
    FakeAnswer answer;
    std::string status;  // of the row afterwards; "" for deleted
    std::optional<QString> error;
    // Whether the till still counts as online after the pass.
    bool online;
    SyncResult result;
  };
  // Several messages are joined with line breaks into one error text; an answer without a message
  // gets a fixed sentence instead.
  const Json refusal = Json{{"message", Json::array({"Stock ran out", "Price changed"})}};
  const Case cases[] = {
      {"accepted", FakeAnswer::json(saleResult("o1"), 201), "", std::nullopt, true, {0, 1}},
      {"accepted with a body that cannot be read",
       FakeAnswer::text("<html>", 200, "application/json"),
       "",
       std::nullopt,
       true,
       {0, 1}},
      {"validation refusal",
       FakeAnswer::json(refusal, 422),
       "failed",
       QStringLiteral("Stock ran out\nPrice changed"),
       true,
       {1, 0}},
      {"conflict without messages",
       FakeAnswer::json(Json::object(), 409),
       "failed",
       QStringLiteral("The server refused this sale."),
       true,
       {1, 0}},
      {"408", FakeAnswer::json(Json::object(), 408), "pending", std::nullopt, false, {0, 0}},
      {"429", FakeAnswer::json(Json::object(), 429), "pending", std::nullopt, false, {0, 0}},
      {"500", FakeAnswer::json(Json::object(), 500), "pending", std::nullopt, false, {0, 0}},
      {"502", FakeAnswer::json(Json::object(), 502), "pending", std::nullopt, false, {0, 0}},
      {"connection reset", FakeAnswer::dropped(), "pending", std::nullopt, false, {0, 0}},
      {"401 leaves it for a later pass", FakeAnswer::json(Json::object(), 401), "pending", std::nullopt, true, {0, 0}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed or pending row of the case before would break the count of rows, and a pending one
    // would be posted again.
    for (const auto& r : rows()) run(till().queue().discard(r.id));
    // Offline, the pass under test would do nothing. Going online starts a pass of its own, so the
    // rows are removed before it and its end is awaited after it.
    if (!state().online) till().markOnline();
    ASSERT_TRUE(spinUntil([&] { return !till().syncRunning(); }));
    // Cleared only once that extra pass is over, so that the count below covers this case alone.
    outcomes.clear();
    service.on("POST", kSalesPath, c.answer);
    const QString id = QStringLiteral("k-%1").arg(++n);
    queue(id);
    EXPECT_EQ(run(till().sync()), c.result);
    const auto left = rows();
    if (c.status.empty()) {
      EXPECT_TRUE(left.empty());
    } else {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left[0].status.toStdString(), c.status);
      EXPECT_EQ(left[0].error, c.error);
    }
    EXPECT_EQ(state().online, c.online);
    // A pass that neither sent nor failed anything publishes no result.
    EXPECT_EQ(outcomes.size(), c.result.failed + c.result.sent > 0 ? 1u : 0u);
  }
}

// The refused sale is queued first, so the second one can only be sent if the pass goes on after a
// refusal. The failed row stays in the table but is skipped by later passes until it is retried.
TEST_F(SaleQueueTest, ARefusalDoesNotStopThePassAndAFailedRowIsNotResent) {
  service.on("POST", kSalesPath, [](const FakeRequest& r) {
    // The message is a plain string here and a list in the test above; both forms must end up as
    // the row's error.
    if (r.header("idempotency-key") == "first") return FakeAnswer::json(Json{{"message", "Bad line"}}, 422);
    return FakeAnswer::json(saleResult("o2"), 201);
  });
  queue(QStringLiteral("first"));
  queue(QStringLiteral("second"));
  EXPECT_EQ(run(till().sync()), (SyncResult{1, 1}));
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].error, "Bad line");
  service.clearRequests();
  EXPECT_EQ(run(till().sync()), (SyncResult{0, 0}));
  EXPECT_TRUE(salePosts(service).empty());
  // Still the one result of the first pass, as the empty second pass publishes none.
  EXPECT_TRUE(outcomes.size() == 1u);

  // Retried: pending without its error, and sent by the next pass.
  service.on("POST", kSalesPath, FakeAnswer::json(saleResult("o1"), 201));
  // Retrying only changes the row; the post waits for the next pass.
  run(till().queue().retry(QStringLiteral("first")));
  EXPECT_EQ(rows()[0].status, "pending");
  EXPECT_EQ(rows()[0].error, std::nullopt);
  EXPECT_EQ(run(till().sync()), (SyncResult{0, 1}));
}

// A row whose stored sale cannot be parsed must not block the queue. It counts as failed, like a
// refusal, and the readable row after it is still sent.
TEST_F(SaleQueueTest, AnUnreadableRowIsMarkedAndTheNextOneStillGoes) {
  service.on("POST", kSalesPath, FakeAnswer::json(saleResult("o1"), 201));
  // Written straight to the table because the queue's own enqueue takes a sale object and could
  // not store this JSON, which lacks its closing brace.
  run(world->db->enqueue(QueuedSalesCompanion::insert(
      QStringLiteral("broken"), kQueueShopA, QStringLiteral("reg-1"), QStringLiteral("{\"lines\": 7"),
      QDateTime::currentDateTime(), QStringLiteral("1.00"), QStringLiteral("x"), QStringLiteral("pending"))));
  queue(QStringLiteral("good"));
  EXPECT_EQ(run(till().sync()), (SyncResult{1, 1}));
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].id, "broken");
  EXPECT_EQ(rows()[0].status, "failed");
  EXPECT_TRUE(rows()[0].error && !rows()[0].error->isEmpty());
}

// The time of queueing cannot separate these rows, so the order has to come from the insertion
// itself. Sorting by id would post a, m, q, z instead of m, z, a, q.
TEST_F(SaleQueueTest, RowsOfOneSecondGoInTheOrderTheyWereQueued) {
  service.on("POST", kSalesPath, FakeAnswer::json(saleResult("o"), 201));
  // Ids that sort otherwise, queued within one second (created_at holds whole seconds).
  const QStringList ids{"m", "z", "a", "q"};
  for (const auto& id : ids) queue(id);
  ASSERT_EQ(run(till().sync()), (SyncResult{0, 4}));
  QStringList posted;
  for (const auto& p : salePosts(service)) posted << QString::fromStdString(*p.header("idempotency-key"));
  EXPECT_EQ(posted, ids);
}

// Queueing under an id that is already stored replaces the row: there is still one, pending and
// without the old error.
TEST_F(SaleQueueTest, QueueingAnIdAgainClearsItsOldError) {
  queue(QStringLiteral("k"));
  // Sets the refusal directly in the table, so no service answer is needed.
  run(world->db->markQueued(QStringLiteral("k"), QStringLiteral("failed"), QStringLiteral("Refused")));
  queue(QStringLiteral("k"));
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].status, "pending");
  EXPECT_EQ(rows()[0].error, std::nullopt);
}

// The service holds its answer for 300 ms, which leaves time to change shops while the first post
// is open. The pass may finish that post but must not start the next one, as a sale of shop A
// would then go out in shop B's name.
TEST_F(SaleQueueTest, APassInFlightDuringAShopSwitchNeverPostsUnderTheNewShop) {
  service.on("POST", kSalesPath,
             [](const FakeRequest&) { return FakeAnswer::json(saleResult("o"), 201).withDelay(300ms); });
  queue(QStringLiteral("a-1"));
  queue(QStringLiteral("a-2"));
  // Started but not awaited here; it moves on while the waits below run the event loop.
  auto pass = till().sync();
  ASSERT_TRUE(spinUntil([&] { return salePosts(service).size() == 1u; }));
  world->switchTo(contextFor(kQueueShopB));
  ASSERT_TRUE(spinUntil([&] { return state().tenantId == kQueueShopB && state().restored; }));
  const SyncResult first = run(std::move(pass));
  // Nothing can signal that a post did not happen, so this waits a fixed time, longer than the
  // answer's delay, in which a wrong second post would show up.
  spinUntil([] { return false; }, 500ms);
  const auto posts = salePosts(service);
  ASSERT_EQ(posts.size(), 1u) << "the pass went on after the switch";
  EXPECT_EQ(posts[0].header("x-tenant-id"), "shop-a");
  // The answer that came in after the switch still counts, and its row is gone from shop A's
  // table.
  EXPECT_EQ(first, (SyncResult{0, 1}));
  // Shop A's other row waits for shop A's till.
  EXPECT_EQ(run(world->db->queued(kQueueShopA)).size(), 1u);
}

// Only one pass runs at a time, and none runs offline. In both cases the call returns {0, 0},
// leaves the rows alone and publishes nothing, so one outcome remains at the end.
TEST_F(SaleQueueTest, PassesThatDoNothing) {
  service.on("POST", kSalesPath,
             [](const FakeRequest&) { return FakeAnswer::json(saleResult("o"), 201).withDelay(200ms); });
  queue(QStringLiteral("k"));
  auto running = till().sync();
  EXPECT_EQ(run(till().sync()), (SyncResult{0, 0})) << "a second pass while one runs";
  EXPECT_EQ(run(std::move(running)), (SyncResult{0, 1}));
  queue(QStringLiteral("k2"));
  till().markOffline();
  EXPECT_EQ(run(till().sync()), (SyncResult{0, 0})) << "offline";
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(outcomes.size(), 1u);
}

// While the till is offline, a timer asks for the products to see if the service is back. A lost
// answer keeps the till offline with the probe set again; a good one turns it online, ends the
// timer and starts a pass without any call to sync.
TEST_F(SaleQueueTest, TheProbeBringsTheTillBackAndStartsAPass) {
  service.on("POST", kSalesPath, FakeAnswer::json(saleResult("o"), 201));
  queue(QStringLiteral("k"));
  service.on("GET", kProductsPath, FakeAnswer::dropped());
  till().markOffline();
  // Runs the timer at once instead of waiting for its interval.
  world->scheduler->fire(kProbeEvery);
  // The failed probe changes no state that could be waited for, so the time is fixed.
  spinUntil([] { return false; }, 200ms);
  EXPECT_FALSE(state().online);
  EXPECT_EQ(world->scheduler->pending(kProbeEvery), 1);
  service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
  world->scheduler->fire(kProbeEvery);
  ASSERT_TRUE(spinUntil([&] { return state().online; }));
  EXPECT_EQ(world->scheduler->pending(kProbeEvery), 0);
  ASSERT_TRUE(spinUntil([&] { return rows().empty(); }));
  EXPECT_EQ(outcomes, (std::vector<SyncResult>{{0, 1}}));
}

// Watches the number of rows go from 0 to 1 and back to 0 as the table changes, with no call to
// refresh the view.
TEST_F(SaleQueueTest, TheQueueViewFollowsTheTable) {
  std::vector<size_t> seen;
  auto sub = world->container->listen(queuedSalesProvider, [&](const AsyncValue<std::vector<QueuedSale>>& v) {
    if (v.hasValue()) seen.push_back(v.value().size());
  });
  // The first value must be in before the sale is queued; the later checks also read the last
  // element, which an empty list does not have.
  ASSERT_TRUE(spinUntil([&] { return !seen.empty(); }));
  queue(QStringLiteral("k"));
  ASSERT_TRUE(spinUntil([&] { return seen.back() == 1u; }));
  run(till().queue().discard(QStringLiteral("k")));
  ASSERT_TRUE(spinUntil([&] { return seen.back() == 0u; }));
}

// The queue's view holds a watch of the table, and the watch holds the database. Another shop's
// till replaces it, and the last screen looking away ends it, in the turns that dispose it: no
// later change of the table is needed to wake it, and the database can close at once.
TEST_F(SaleQueueTest, TheQueueViewsWatchEndsWhenItsValueGoes) {
  // The tenant at the time of each settled list, so its last entry tells when the view has been
  // rebuilt for the new shop.
  std::vector<QString> tenants;
  auto sub = world->container->listen(queuedSalesProvider, [&](const AsyncValue<std::vector<QueuedSale>>& v) {
    // A rebuild first shows the old shop's list as loading.
    if (v.hasValue() && !v.isLoading()) tenants.push_back(state().tenantId);
  });
  ASSERT_TRUE(spinUntil([&] { return !tenants.empty(); }));
  // Baseline for the counts below: one view holds one watch.
  EXPECT_EQ(world->db->activeWatches(), 1);

  world->switchTo(contextFor(kQueueShopB));
  ASSERT_TRUE(spinUntil([&] { return tenants.back() == kQueueShopB; }));
  // The old shop's watch wakes in the turn after the rebuild.
  drainEvents();
  drainEvents();
  EXPECT_EQ(world->db->activeWatches(), 1) << "the old shop's watch still waits";

  sub.close();
  // The value goes at the end of this turn; its watch wakes and ends in the next one.
  drainEvents();
  drainEvents();
  EXPECT_EQ(world->db->activeWatches(), 0);
  // Does not keep the database alive, so it expires as soon as the last real owner lets go.
  std::weak_ptr<AppDatabase> open = world->db;
  // From here on, everything the test itself holds is released: the subscriptions first, then the
  // container, then its own pointer to the database. Whatever still keeps the database open after
  // that is a leftover inside the till. The fixture's helpers cannot be used past this point.
  outcomeSub.reset();
  world->tillSub.close();
  world->contextSub.close();
  world->container.reset();
  world->db.reset();
  // The till's last writes may still be on their way; a waiting watch would hold it for good.
  EXPECT_TRUE(spinUntil([&] { return open.expired(); })) << "something still holds the database";
}

// Decides between keeping a sale pending and marking it failed. The status counts even where the
// kind says little: an unknown problem with 408 means out of reach, the same kind without a status
// does not. A cancelled request says nothing about the service, so it does not count either.
TEST(Unreachable, WhichProblemsMeanTheServiceIsOutOfReach) {
  struct Case {
    const char* name;
    ApiProblem problem;
    bool want;
  };
  const Case cases[] = {
      {"network", ApiProblem(ApiProblemKind::network), true},
      {"time-out", ApiProblem(ApiProblemKind::timeout), true},
      {"408", ApiProblem(ApiProblemKind::unknown, {.status = 408}), true},
      {"429", ApiProblem(ApiProblemKind::rateLimited, {.status = 429}), true},
      {"500", ApiProblem(ApiProblemKind::server, {.status = 500}), true},
      {"503", ApiProblem(ApiProblemKind::server, {.status = 503}), true},
      {"422", ApiProblem(ApiProblemKind::validation, {.status = 422}), false},
      {"409", ApiProblem(ApiProblemKind::conflict, {.status = 409}), false},
      {"cancelled", ApiProblem(ApiProblemKind::cancelled), false},
      {"unknown without status", ApiProblem(ApiProblemKind::unknown), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(unreachable(c.problem), c.want);
  }
}

}  // namespace

namespace {

// One version for every platform, so the answer does not depend on where the test runs.
Json platformsAt(const char* v) { return Json{{"android", v}, {"ios", v}, {"windows", v}, {"linux", v}}; }

// A sale is stamped with the service's time of the sale: the skew is measured when the
// configuration answers (its serverTime against the middle of the request on the device clock),
// and the device clock then runs on for hours before the sale.
TEST(ClockSkew, TheSaleCarriesTheServiceTimeOfTheSaleNotOfStartUp) {
  struct Case {
    const char* name;
    std::optional<qint64> serviceAheadMs;  // none: the configuration carries no usable time
  };
  const Case cases[] = {
      {"service ahead by 90 minutes", 90LL * 60 * 1000},
      {"service behind by 2 minutes", -2LL * 60 * 1000},
      {"same clock", 0},
      {"no usable service time", std::nullopt},
  };
  // A fixed start in UTC, so the expected times do not depend on the day or place of the run.
  const qint64 startUp = QDateTime(QDate(2026, 12, 16), QTime(2, 0), Qt::UTC).toMSecsSinceEpoch();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    FakeService service;
    service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
    service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
    service.on("POST", kSalesPath, FakeAnswer::json(saleResult("o1"), 201));
    // Shared by the scripted answer, which moves it, and the till's clock, which reads it. It
    // stands still otherwise, which is what allows an exact comparison at the end.
    auto device = std::make_shared<std::atomic<qint64>>(startUp);
    const std::optional<qint64> ahead = c.serviceAheadMs;
    // The request takes two seconds on the device clock; the service stamps its answer halfway.
    service.on("GET", "/api/v1/app/config", [device, ahead](const FakeRequest&) {
      *device += 1000;
      // The request runs from t to t + 2000 and the stamp is taken at t + 1000, so measuring
      // against the middle gives exactly the offset. Measuring against the start or the end would
      // be a second off.
      const qint64 stamp = *device + ahead.value_or(0);
      *device += 1000;
      Json j = {{"minSupported", platformsAt("1.0.0")},
                {"latest", platformsAt("1.0.0")},
                {"pushEnabled", false},
                {"downloads", Json::object()},
                {"serverTime",
                 ahead ? QDateTime::fromMSecsSinceEpoch(stamp, Qt::UTC).toString(Qt::ISODateWithMs).toStdString()
                       : std::string("not a time")}};
      return FakeAnswer::json(j);
    });
    // The device value is in milliseconds and the clock wants microseconds.
    auth::Clock clock = [device] { return Instant::fromUtcMicros(*device * 1000); };
    TillWorld world(service.baseUrl(), dir.filePath(QStringLiteral("skew.sqlite")), 5000ms, {}, clock);
    ASSERT_TRUE(world.open(contextFor(kQueueShopA)));
    auto config = world.container->listen(appConfigProvider, [](const auto&) {});
    // The skew is known only once the configuration has answered, so the sale must wait for it.
    ASSERT_TRUE(spinUntil([&] { return !world.container->read(appConfigProvider).isLoading(); }));

    // Three hours of selling later.
    *device += 3LL * 3600 * 1000;
    // Taken before the sale is submitted; as the device clock does not move by itself, it is also
    // the moment of the sale.
    const qint64 saleMoment = *device;
    world.till().add(itemOf("v1", "50"));
    auto panel = std::make_shared<PaymentSubmission>(*world.container, payKeyFor(world.state()),
                                                     PosStrings(QStringLiteral("en")));
    TenderRow cash{1, QStringLiteral("CASH"), QStringLiteral("50"), QString()};
    ASSERT_TRUE(run(panel->submit(PayMath(Decimal(50), Decimal(), {cash}), QStringLiteral("reg-1"))).done);
    const auto posts = salePosts(service);
    // The till is online, so the sale is posted directly, without a call to sync.
    ASSERT_EQ(posts.size(), 1u);
    const QDateTime soldAt = QDateTime::fromString(
        QString::fromStdString(Json::parse(posts[0].body).at("soldAt").get<std::string>()), Qt::ISODateWithMs);
    // With the service 90 minutes ahead: start at 02:00:00, 2 seconds of request and 3 hours of
    // selling give 05:00:02 on the device, and 06:30:02 is posted. Without a usable service time,
    // the device's own time is posted as it is.
    EXPECT_EQ(soldAt.toMSecsSinceEpoch(), saleMoment + ahead.value_or(0));
    config.close();
    // The world and the service go at the end of this case, so no pass may still be running then.
    ASSERT_TRUE(spinUntil([&] { return !world.till().syncRunning(); }));
  }
}

// Each configuration fetch measures the skew again: the service's clock moved while the device's
// did not.
TEST(ClockSkew, EachConfigurationFetchMeasuresItAgain) {
  // The world is never opened here: measuring the skew needs only the configuration, not a shop or
  // a till.
  FakeService service;
  // Not moved during the request, so its start, middle and end are the same and the skew equals
  // the offset exactly.
  auto device = std::make_shared<std::atomic<qint64>>(1'800'000'000'000LL);
  auto ahead = std::make_shared<std::atomic<qint64>>(60'000);
  service.on("GET", "/api/v1/app/config", [device, ahead](const FakeRequest&) {
    // Reads the offset anew on each request, so a change made between two fetches shows in the
    // second.
    return FakeAnswer::json(
        Json{{"minSupported", platformsAt("1.0.0")},
             {"latest", platformsAt("1.0.0")},
             {"pushEnabled", false},
             {"downloads", Json::object()},
             {"serverTime",
              QDateTime::fromMSecsSinceEpoch(*device + *ahead, Qt::UTC).toString(Qt::ISODateWithMs).toStdString()}});
  });
  QTemporaryDir dir;
  auth::Clock clock = [device] { return Instant::fromUtcMicros(*device * 1000); };
  TillWorld world(service.baseUrl(), dir.filePath(QStringLiteral("skew2.sqlite")), 5000ms, {}, clock);
  auto config = world.container->listen(appConfigProvider, [](const auto&) {});
  auto skew = world.container->listen(clockSkewProvider, [](const auto&) {});
  ASSERT_TRUE(spinUntil([&] { return !world.container->read(appConfigProvider).isLoading(); }));
  EXPECT_EQ(world.container->read(clockSkewProvider).count(), 60'000);
  *ahead = -5'000;
  // Makes the configuration be fetched again. The wait is for the new skew itself, from 60,000 to
  // −5,000 ms, so a value kept from the first fetch would fail here.
  world.container->invalidate(appConfigProvider);
  ASSERT_TRUE(spinUntil([&] { return world.container->read(clockSkewProvider).count() == -5'000; }));
}

}  // namespace

namespace {

// A till that started from the offline snapshot reloads the counter context once the service
// answers again; one whose context came from the service does not.
TEST(OfflineSnapshot, MarkOnlineReloadsAContextThatCameFromTheSnapshot) {
  struct Case {
    const char* name;
    bool fromSnapshot;
  };
  const Case cases[] = {{"from the snapshot", true}, {"from the service", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    FakeService service;
    service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
    service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
    TillWorld world(service.baseUrl(), dir.filePath(QStringLiteral("s.sqlite")));
    PosContext start = contextFor(kQueueShopA);
    // A set snapshotAt is what marks a context as coming from the snapshot, here one hour old. The
    // till then starts offline, as the next check shows.
    if (c.fromSnapshot) start.snapshotAt = QDateTime::currentDateTime().addSecs(-3600);
    ASSERT_TRUE(world.open(start));
    EXPECT_EQ(world.state().online, !c.fromSnapshot);
    world.till().add(itemOf("v1", "10"));
    // Puts this till offline as well, so both cases reach markOnline from the same state and
    // differ only in where their context came from.
    if (!c.fromSnapshot) world.till().markOffline();

    // What the service gives now.
    PosContext live = contextFor(kQueueShopA);
    // The name tells the two contexts apart: "Rina" is the one the till started with.
    live.memberName = QStringLiteral("From the service");
    // Only changes what the next load will return; the context already in use stays until
    // something reloads it.
    world.holder->context = live;
    world.till().markOnline();
    // Lets a reload begin first; otherwise the wait below could end on the old context before
    // loading has started.
    drainEvents();
    ASSERT_TRUE(spinUntil([&] { return !world.container->read(posContextProvider).isLoading(); }));
    drainEvents();
    const PosContext* now = world.container->read(posContextProvider).valueOrPrevious();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->memberName, c.fromSnapshot ? "From the service" : "Rina");
    EXPECT_FALSE(now->snapshotAt.has_value());
    // Same shop: the till is not rebuilt, its bill stays and it stays online.
    EXPECT_TRUE(world.state().online);
    EXPECT_EQ(world.state().cart.lines.size(), 1);
    ASSERT_TRUE(spinUntil([&] { return !world.till().syncRunning(); }));
  }
}

}  // namespace
