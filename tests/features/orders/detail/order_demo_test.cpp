// The demo service's online orders read by the program's own models: every listed order opens
// whole and agrees with its row, its actions keep each key once, and a change made from the list
// shows in the detail and the other way round.
#include <gtest/gtest.h>

#include <QDateTime>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/orders.h"
#include "core/api/generated/models/orders_actions.h"
#include "core/api/generated/models/orders_detail.h"
#include "core/async/async.h"
#include "demo_catalogue.h"
#include "demo_order_actions.h"
#include "demo_orders.h"
#include "features/orders/model/order_actions.h"
#include "order_detail_fixtures.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

// Runs the client's generated models and the order actions against a demo store scripted onto the
// fake service, to prove that list, detail and actions agree about the same orders. The fixture
// builds one store, lets the list and action routes share it, signs in and takes the client from
// the container. Tests change an order through a route and then read it again through another one,
// so a change must have reached the store to be seen. Status lists are compared as JSON text,
// because row and detail may use separate generated types. Direct reads of the store hold its
// mutex.
template <typename Status>
Json texts(const std::vector<Status>& statuses) {
  Json out = Json::array();
  for (const Status& s : statuses) out.push_back(s.toJson());
  return out;
}

class OrderDemo : public ::testing::Test {
 protected:
  OrderDemo() {
    // The store is built from the current time, so its dates differ from run to run; the tests
    // compare statuses, amounts and counts, not fixed dates.
    store = demo::makeOrderStore(demo::makeCatalogue(), "s-1", QDateTime::currentMSecsSinceEpoch());
    // Both sets of routes are scripted before sign-in, so an order request made while the session
    // starts would already find its answer.
    demo::scriptOrders(rig.service, store);
    demo::scriptOrderActions(rig.service, store);
    rig.startSignedIn({"s-1"});
    client = rig.container->read(apiProvider);
  }

  // Reads pages of 100 from page 1 until the service reports no next one. Nothing else ends the
  // loop, so the demo service must clear that flag on its last page.
  std::vector<api::AppOrderRowDto> everyRow() {
    std::vector<api::AppOrderRowDto> rows;
    for (std::int64_t page = 1;; ++page) {
      const api::AppOrderPageDto got = test::run(apiCall(client->appOrdersList(page, 100)));
      rows.insert(rows.end(), got.data.begin(), got.data.end());
      if (!got.meta.hasNextPage) return rows;
    }
  }

  // Fetches the whole list again on each call, so it shows the row as it stands after an action.
  // An unknown id records a failure and returns an empty row, and the test goes on.
  api::AppOrderRowDto rowOf(const QString& id) {
    for (const api::AppOrderRowDto& row : everyRow()) {
      if (row.id == id) return row;
    }
    ADD_FAILURE() << "no row " << id.toStdString();
    return {};
  }

  // The recorder is created here and not kept, so refresh steps cannot be checked in these tests.
  // The shop getter refers to the fixture's container, so the actions must not outlive the
  // fixture.
  OrderActions actions() {
    ProviderContainer& c = *rig.container;
    return OrderActions(OrderActionsDeps{.client = client,
                                         .database = rig.db,
                                         .activeShop = [&c] { return c.read(activeShopIdProvider); },
                                         .refresh = std::make_shared<test::RecordingRefresh>()});
  }

  // The first listed order in that status.
  QString firstIn(const QString& status) {
    for (const api::AppOrderRowDto& row : everyRow()) {
      if (row.status == status) return row.id;
    }
    ADD_FAILURE() << "no order in " << status.toStdString();
    return {};
  }

  test::SessionRig rig;
  std::shared_ptr<demo::DemoOrderStore> store;
  std::shared_ptr<api::AppClient> client;
};

TEST_F(OrderDemo, EveryListedOrderOpensWholeAndAgreesWithItsRow) {
  const std::vector<api::AppOrderRowDto> rows = everyRow();
  // The paged rows must add up to the full number of demo orders, so a page that drops or repeats
  // rows shows up here.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(demo::kDemoOrders));
  int withFraud = 0;
  int withPayments = 0;
  int withParcel = 0;
  int withMissingSerials = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const api::AppOrderRowDto& row = rows[i];
    SCOPED_TRACE(row.id.toStdString());
    // Every order's detail is read as the client reads it; a sample of them over HTTP.
    api::AppOrderDetailDto detail;
    // Rows 0, 16, 32 and so on go over HTTP; the rest are built straight from the store with the
    // same model, which covers all orders with far fewer requests.
    if (i % 16 == 0) {
      detail = test::run(apiCall(client->appOrdersDetail(row.id)));
    } else {
      // The lock ends with this branch, before the mutex is taken again for the serials below.
      std::lock_guard lock(store->mutex);
      detail = api::AppOrderDetailDto::fromJson(demo::orderDetailJson(*store, *store->find(row.id.toStdString())));
    }
    EXPECT_EQ(detail.orderNumber, row.orderNumber);
    EXPECT_EQ(detail.status, row.status);
    EXPECT_EQ(detail.paymentStatus, row.paymentStatus);
    EXPECT_EQ(detail.grandTotal, row.grandTotal);
    EXPECT_EQ(texts(detail.nextStatuses), texts(row.nextStatuses));
    EXPECT_EQ(detail.fraudClassification.has_value(), row.fraudClassification.has_value());
    EXPECT_EQ(detail.shipment.has_value(), row.shipmentStatus.has_value());
    ASSERT_TRUE(detail.history.has_value());
    // History is stored oldest first, so its last entry must be the status the row shows now.
    EXPECT_EQ(detail.history->back().toValue, row.status);
    withFraud += detail.fraud.has_value();
    withPayments += detail.payments.has_value();
    withParcel += detail.shipment.has_value();
    if (i % 16 == 0) {
      EXPECT_NO_THROW(test::run(apiCall(client->appLotsListOrderSerials(row.id))));
    }
    // Taken only after the HTTP call above has returned, since a route that needs the same mutex
    // could not answer while the test held it.
    std::lock_guard lock(store->mutex);
    const api::OrderSerialsDto serials =
        api::OrderSerialsDto::fromJson(demo::orderSerialsJson(*store, *store->find(row.id.toStdString())));
    withMissingSerials += !serials.missing.empty();
  }
  // Every card of the pane has orders to show it with.
  EXPECT_GT(withFraud, 0);
  EXPECT_GT(withPayments, 0);
  EXPECT_GT(withParcel, 0);
  EXPECT_GT(withMissingSerials, 0);
}

TEST_F(OrderDemo, AnActionKeepsItsKeyOnceAndTheListFollowsTheDetail) {
  const OrderActions act = actions();
  const QString id = firstIn(QStringLiteral("PENDING"));
  const api::AppOrderDetailDto before = test::run(apiCall(client->appOrdersDetail(id)));
  // One entry is sent twice with one key, like a retry after a lost answer. The total must be
  // 100.00 and not 200.00, with exactly one payment more than before.
  const AmountEntry entry{Decimal(100), QStringLiteral("demo-key-1"), std::nullopt};
  test::run(act.payment(id, entry));
  const api::AppOrderDetailDto again = test::run(act.payment(id, entry));
  EXPECT_EQ(again.totalPaid, QStringLiteral("100.00"));
  EXPECT_EQ(again.payments->size(), before.payments ? before.payments->size() + 1 : 1u);
  EXPECT_EQ(again.paymentStatus, QStringLiteral("PENDING")) << "statuses only of the enumeration";

  // A pending order cannot jump to DELIVERED. The accepted move to CONFIRMED right after it shows
  // that the refusal left the order able to go on.
  EXPECT_THROW(test::run(act.move(id, QStringLiteral("DELIVERED"))), ApiProblem);
  EXPECT_EQ(test::run(act.move(id, QStringLiteral("CONFIRMED"))).status, QStringLiteral("CONFIRMED"));
  const api::AppOrderRowDto row = rowOf(id);
  EXPECT_EQ(row.status, QStringLiteral("CONFIRMED"));
  EXPECT_EQ(row.paymentStatus, QStringLiteral("PENDING"));
}

TEST_F(OrderDemo, ABulkConfirmFromTheListShowsInTheDetailsTimeline) {
  const QString id = firstIn(QStringLiteral("PENDING"));
  api::BulkOrderStatusDto body;
  body.ids = {id};
  const api::BulkOrderStatusResultDto result = test::run(apiCall(client->appOrdersBulkStatus(body)));
  // Counts the orders changed, which is the single id sent.
  EXPECT_EQ(result.updated, 1);
  const api::AppOrderDetailDto detail = test::run(apiCall(client->appOrdersDetail(id)));
  EXPECT_EQ(detail.status, QStringLiteral("CONFIRMED"));
  EXPECT_EQ(detail.history->back().toValue, QStringLiteral("CONFIRMED"));
}

TEST_F(OrderDemo, FraudFeedbackChangesTheRowsMark) {
  QString id;
  // Has no early exit, so the last row under review is used; the check below stops the test if
  // there is none.
  for (const api::AppOrderRowDto& row : everyRow()) {
    if (row.fraudClassification == QStringLiteral("REVIEW")) id = row.id;
  }
  ASSERT_FALSE(id.isEmpty());
  api::FraudFeedbackInputDto body;
  body.label = api::FraudFeedbackInputDtoLabel::fraudConfirmed;
  const api::FraudDecisionDto decision = test::run(apiCall(client->appOrdersFraudFeedback(id, body)));
  EXPECT_EQ(decision.currentClassification, api::FraudDecisionDtoCurrentClassification::fraud);
  // The decision came from the feedback route and the mark is read from the list, so both must
  // follow the same stored order.
  EXPECT_EQ(rowOf(id).fraudClassification, QStringLiteral("FRAUD"));
}

}  // namespace
}  // namespace ivrelt
