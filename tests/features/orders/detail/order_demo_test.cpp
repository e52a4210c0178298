// The demo service's online orders read by the program's own models, and its actions: a repeated
// key records a payment once, and a move the order does not allow is refused.
#include <gtest/gtest.h>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "demo_order_actions.h"
#include "features/orders/model/order_actions.h"
#include "order_detail_fixtures.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

TEST(OrderDemo, TheDemoOrdersReadAndTheirActionsKeepEachKeyOnce) {
  test::SessionRig rig;
  demo::scriptOrderActions(rig.service);
  rig.startSignedIn({"s-1"});
  ProviderContainer& c = *rig.container;
  const std::shared_ptr<api::AppClient> client = c.read(apiProvider);
  for (const char* id : {"demo-order-1", "demo-order-2", "demo-order-3"}) {
    SCOPED_TRACE(id);
    EXPECT_NO_THROW(test::run(apiCall(client->appOrdersDetail(QString::fromLatin1(id)))));
    EXPECT_NO_THROW(test::run(apiCall(client->appLotsListOrderSerials(QString::fromLatin1(id)))));
  }
  auto refresh = std::make_shared<test::RecordingRefresh>();
  const OrderActions actions(OrderActionsDeps{.client = client,
                                              .database = rig.db,
                                              .activeShop = [&c] { return c.read(activeShopIdProvider); },
                                              .refresh = refresh});
  const AmountEntry entry{Decimal(500), QStringLiteral("demo-key-1"), std::nullopt};
  const QString id = QStringLiteral("demo-order-1");
  test::run(actions.payment(id, entry));
  const api::AppOrderDetailDto again = test::run(actions.payment(id, entry));
  EXPECT_EQ(again.totalPaid, QStringLiteral("500.00"));
  EXPECT_EQ(again.payments->size(), 1u);
  EXPECT_THROW(test::run(actions.move(id, QStringLiteral("DELIVERED"))), ApiProblem);
  EXPECT_EQ(test::run(actions.move(id, QStringLiteral("CONFIRMED"))).status, QStringLiteral("CONFIRMED"));
}

}  // namespace
}  // namespace ivrelt
