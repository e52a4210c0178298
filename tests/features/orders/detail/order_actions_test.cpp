// Each order action against the fake service: its path, body and idempotency key, what it
// caches and reloads afterwards, and a failing cache write that must not turn a done change
// into a reported failure.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/api/api_problem.h"
#include "core/db/app_database.h"
#include "core/providers.h"
#include "features/orders/model/order_actions.h"
#include "l10n/mobile_strings.h"
#include "order_detail_fixtures.h"
#include "session_rig.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;

// Drives the order actions through a signed-in session rig and checks the requests that reach the
// fake service, the rows left in the cache and the refresh steps recorded. ActionsRig signs in to
// shop s-1, scripts one answer per order route and gathers the client, database, shop getter and
// recorder into the dependencies a test hands to OrderActions. A test may script a route again
// before it acts, then reads the results back from the rig it shares with the actions. The status
// rule and key tests at the end call plain functions and need no rig.
struct ActionsRig {
  ActionsRig() {
    rig.startSignedIn({"s-1"});
    refresh = std::make_shared<test::RecordingRefresh>();
    ProviderContainer& c = *rig.container;
    // The shop getter keeps a reference to the container held by the rig, so a copy of these
    // dependencies must not be used after the rig is gone.
    deps = OrderActionsDeps{.client = c.read(apiProvider),
                            .database = rig.db,
                            .activeShop = [&c] { return c.read(activeShopIdProvider); },
                            .refresh = refresh};
    // The five routes answer with a CONFIRMED order whatever is asked, so a move to DELIVERED also
    // comes back CONFIRMED; tests that look at the returned status rely on this.
    for (const char* action : {"status", "cancel", "refunds", "payments", "note"}) {
      rig.service.on("POST", std::string("/api/v1/app/orders/o-1/") + action,
                     FakeAnswer::json(test::orderJson({{"status", "CONFIRMED"}})));
    }
    // Feedback answers with a fraud decision instead of an order, which is why its caching and
    // refresh differ from the other actions.
    rig.service.on("POST", "/api/v1/app/orders/o-1/fraud-feedback", FakeAnswer::json(test::fraudJson()));
  }

  // Filters the service's log down to POSTs under the orders path, so sign-in traffic and reads do
  // not disturb the counts and positions the tests check.
  std::vector<FakeRequest> writes() const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.method == "POST" && r.path.starts_with("/api/v1/app/orders/")) out.push_back(r);
    }
    return out;
  }

  // Declared first and so destroyed last: the dependencies below refer to its container and
  // database.
  test::SessionRig rig;
  std::shared_ptr<test::RecordingRefresh> refresh;
  OrderActionsDeps deps;
};

// Parsed bodies are compared, so spacing in the sent text does not matter.
Json bodyOf(const FakeRequest& request) { return Json::parse(request.body); }

TEST(OrderActions, EachOperationSendsItsPathAndBody) {
  ActionsRig a;
  const OrderActions actions(a.deps);
  // The second value is the idempotency key, which must not show up in the body; the missing third
  // value must leave out the reason as well.
  const AmountEntry whole{*Decimal::parse("1250"), QStringLiteral("key-pay"), std::nullopt};
  const AmountEntry cents{*Decimal::parse("99.9"), QStringLiteral("key-ref"), QStringLiteral("Torn seam")};
  test::run(actions.move(QStringLiteral("o-1"), QStringLiteral("DELIVERED")));
  // An empty reason is dropped from a cancel, while the empty note sent further down must stay in
  // its body, since that is how a note is cleared.
  test::run(actions.cancel(QStringLiteral("o-1"), QString()));
  test::run(actions.cancel(QStringLiteral("o-1"), QStringLiteral("Customer asked")));
  test::run(actions.payment(QStringLiteral("o-1"), whole));
  test::run(actions.refund(QStringLiteral("o-1"), cents));
  test::run(actions.note(QStringLiteral("o-1"), QString()));
  test::run(actions.fraudFeedback(QStringLiteral("o-1"), true));
  test::run(actions.fraudFeedback(QStringLiteral("o-1"), false));

  struct Want {
    const char* name;
    const char* path;
    const char* body;
  };
  // Matched to the calls above by position, so a call added or moved there needs the same change
  // here.
  const Want wants[] = {
      {"move", "/api/v1/app/orders/o-1/status", R"({"status":"DELIVERED"})"},
      {"cancel with an empty reason sends none", "/api/v1/app/orders/o-1/cancel", "{}"},
      {"cancel with a reason", "/api/v1/app/orders/o-1/cancel", R"({"reason":"Customer asked"})"},
      {"payment without a note: the amount alone, whole", "/api/v1/app/orders/o-1/payments", R"({"amount":1250})"},
      {"refund with its reason", "/api/v1/app/orders/o-1/refunds", R"({"amount":99.9,"reason":"Torn seam"})"},
      {"an empty note is still sent", "/api/v1/app/orders/o-1/note", R"({"internalNote":""})"},
      {"fraud", "/api/v1/app/orders/o-1/fraud-feedback", R"({"label":"FRAUD_CONFIRMED"})"},
      {"genuine", "/api/v1/app/orders/o-1/fraud-feedback", R"({"label":"LEGITIMATE_CONFIRMED"})"},
  };
  const std::vector<FakeRequest> sent = a.writes();
  // Has to stop the test on a mismatch, because the loop indexes the wanted rows by the number of
  // requests sent.
  ASSERT_EQ(sent.size(), std::size(wants));
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(wants[i].name);
    EXPECT_EQ(sent[i].path, wants[i].path);
    EXPECT_EQ(bodyOf(sent[i]), Json::parse(wants[i].body));
  }
}

TEST(OrderActions, MoneyCarriesTheEntrysKeyOnEveryRetryAndOtherWritesAFreshOne) {
  ActionsRig a;
  // The first try gets a 502 and the second an order, so the same entry is sent twice, as when a
  // user presses again after a failure.
  a.rig.service.onSequence("POST", "/api/v1/app/orders/o-1/refunds",
                           {FakeAnswer::json(Json{{"message", "down"}}, 502), FakeAnswer::json(test::orderJson())});
  a.rig.service.onSequence("POST", "/api/v1/app/orders/o-1/payments",
                           {FakeAnswer::json(Json{{"message", "down"}}, 502), FakeAnswer::json(test::orderJson())});
  const OrderActions actions(a.deps);
  const AmountEntry refund{*Decimal::parse("100"), QStringLiteral("entry-refund"), std::nullopt};
  const AmountEntry payment{*Decimal::parse("100"), QStringLiteral("entry-payment"), std::nullopt};
  EXPECT_THROW(test::run(actions.refund(QStringLiteral("o-1"), refund)), ApiProblem);
  test::run(actions.refund(QStringLiteral("o-1"), refund));
  EXPECT_THROW(test::run(actions.payment(QStringLiteral("o-1"), payment)), ApiProblem);
  test::run(actions.payment(QStringLiteral("o-1"), payment));
  test::run(actions.move(QStringLiteral("o-1"), QStringLiteral("CONFIRMED")));
  test::run(actions.move(QStringLiteral("o-1"), QStringLiteral("CONFIRMED")));
  test::run(actions.note(QStringLiteral("o-1"), QStringLiteral("a")));

  // Seven calls must make seven requests: two refunds, two payments, two moves and a note. A
  // missing header becomes an empty string, which the last check rejects.
  std::vector<std::string> keys;
  for (const FakeRequest& r : a.writes()) keys.push_back(r.header("idempotency-key").value_or(""));
  ASSERT_EQ(keys.size(), 7u);
  EXPECT_EQ(keys[0], "entry-refund");
  EXPECT_EQ(keys[1], "entry-refund");
  EXPECT_EQ(keys[2], "entry-payment");
  EXPECT_EQ(keys[3], "entry-payment");
  // The set drops duplicates, so three members prove that even the two identical moves carried
  // different keys.
  const std::set<std::string> fresh{keys[4], keys[5], keys[6]};
  EXPECT_EQ(fresh.size(), 3u);
  EXPECT_FALSE(fresh.contains("entry-refund") || fresh.contains("entry-payment") || fresh.contains(""));
}

TEST(OrderActions, AWriteCachesTheAnsweredOrderPatchesItsRowAndReloadsItsViews) {
  ActionsRig a;
  const api::AppOrderDetailDto answered =
      test::run(OrderActions(a.deps).move(QStringLiteral("o-1"), QStringLiteral("CONFIRMED")));
  EXPECT_EQ(answered.status, QStringLiteral("CONFIRMED"));
  // Cached orders are stored per shop, under the order's id with the prefix "order:".
  const std::optional<CachedJson> row =
      test::run(a.rig.db->readJson(QStringLiteral("s-1"), QStringLiteral("order:o-1")));
  ASSERT_TRUE(row.has_value());
  // The cached text must read back as the same order the caller got, so a field lost in writing
  // would show here.
  EXPECT_EQ(api::AppOrderDetailDto::fromJson(Json::parse(row->json.toStdString())), answered);
  // The one list row is patched; the lists themselves are not reloaded.
  EXPECT_EQ(a.refresh->steps,
            (std::vector<std::string>{"row CONFIRMED", "detail o-1", "shipments o-1", "counts", "home"}));
}

TEST(OrderActions, AFailingCacheWriteStillReportsTheDoneRefundAndRefreshes) {
  ActionsRig a;
  // Dropping the table once the rig is running makes the cache write fail while the service still
  // accepts the refund.
  test::RawSqlite(a.rig.dbPath()).exec("DROP TABLE cache_entries");
  const AmountEntry entry{*Decimal::parse("100"), QStringLiteral("k-1"), std::nullopt};
  // Declared outside the macro so that the answer can be checked after it.
  api::AppOrderDetailDto answered;
  EXPECT_NO_THROW(answered = test::run(OrderActions(a.deps).refund(QStringLiteral("o-1"), entry)));
  EXPECT_EQ(answered.status, QStringLiteral("CONFIRMED"));
  EXPECT_EQ(a.refresh->steps,
            (std::vector<std::string>{"row CONFIRMED", "detail o-1", "shipments o-1", "counts", "home"}));
  // A failed cache write must not send the refund a second time.
  EXPECT_EQ(a.writes().size(), 1u);
}

TEST(OrderActions, FraudFeedbackAndRefreshAllReloadEveryListInsteadOfPatchingARow) {
  ActionsRig a;
  test::run(OrderActions(a.deps).fraudFeedback(QStringLiteral("o-1"), false));
  EXPECT_EQ(a.refresh->steps, (std::vector<std::string>{"detail o-1", "shipments o-1", "lists", "counts", "home"}));
  // The recorder is shared through the dependencies and keeps adding steps, so the first action's
  // steps are cleared before the next call.
  a.refresh->steps.clear();
  // Without an order id there is no detail or shipment view to reload, and only the shared views
  // remain.
  OrderActions(a.deps).refreshAll(std::nullopt);
  EXPECT_EQ(a.refresh->steps, (std::vector<std::string>{"lists", "counts", "home"}));
  // Nothing is cached for an answer that is not an order.
  EXPECT_FALSE(test::run(a.rig.db->readJson(QStringLiteral("s-1"), QStringLiteral("order:o-1"))).has_value());
}

TEST(OrderActions, AFailedWriteChangesNothing) {
  ActionsRig a;
  // Takes the place of the answer the rig scripted for this route; the refusal must reach the
  // caller as an ApiProblem with no refresh step recorded.
  a.rig.service.on("POST", "/api/v1/app/orders/o-1/status",
                   FakeAnswer::json(Json{{"message", "Not allowed now"}}, 409));
  EXPECT_THROW(test::run(OrderActions(a.deps).move(QStringLiteral("o-1"), QStringLiteral("SHIPPED"))), ApiProblem);
  EXPECT_TRUE(a.refresh->steps.empty());
}

TEST(OrderStatusRules, MovesLabelsAndTheMainMove) {
  const MobileStrings en(PosStrings(QStringLiteral("en")));
  EXPECT_EQ(moveLabel(en, QStringLiteral("CONFIRMED")), QStringLiteral("Confirm"));
  EXPECT_EQ(moveLabel(en, QStringLiteral("DELIVERED")), QStringLiteral("Mark delivered"));
  // A status with no wording as a move comes back as its code, whether it is a known status such
  // as PENDING or an unknown one.
  EXPECT_EQ(moveLabel(en, QStringLiteral("PENDING")), QStringLiteral("PENDING"));
  EXPECT_EQ(moveLabel(en, QStringLiteral("ON_HOLD")), QStringLiteral("ON_HOLD"));

  const QStringList shipOrCancel{QStringLiteral("SHIPPED"), QStringLiteral("CANCELLED")};
  struct Case {
    const char* name;
    QStringList next;
    std::optional<QString> shipment;
    QStringList moves;
    std::optional<QString> primary;
  };
  // In the first case the parcel is IN_TRANSIT, so SHIPPED is removed and only CANCELLED is left;
  // cancelling is never the main move, so there is none.
  const Case cases[] = {
      {"live parcel hides what the courier sets",
       shipOrCancel,
       QStringLiteral("IN_TRANSIT"),
       {QStringLiteral("CANCELLED")},
       std::nullopt},
      {"a returned parcel is not live", shipOrCancel, QStringLiteral("RETURNED"), shipOrCancel,
       QStringLiteral("SHIPPED")},
      {"no parcel", shipOrCancel, std::nullopt, shipOrCancel, QStringLiteral("SHIPPED")},
      {"cancel first is skipped for the main move",
       {QStringLiteral("CANCELLED"), QStringLiteral("PROCESSING")},
       std::nullopt,
       {QStringLiteral("CANCELLED"), QStringLiteral("PROCESSING")},
       QStringLiteral("PROCESSING")},
      {"nothing next", {}, std::nullopt, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The main move is picked from the filtered list and not from the raw next statuses, so a move
    // hidden by a live parcel cannot return as the main button.
    const QStringList moves = manualMoves(c.next, c.shipment);
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(primaryMove(moves), c.primary);
  }
}

TEST(OrderStatusRules, EveryKeyIsANewUuid) {
  const QString a = orders::newIdempotencyKey();
  const QString b = orders::newIdempotencyKey();
  EXPECT_NE(a, b);
  // A UUID in text form is 32 hex digits and 4 hyphens. Index 14 follows groups of 8 and 4 digits
  // with their hyphens and holds the version, 4 for a random one.
  EXPECT_EQ(a.size(), 36);
  EXPECT_EQ(a[14], u'4');
}

}  // namespace
}  // namespace ivrelt
