// The demo service's phone orders as the page reads them: the search over the demo catalogue,
// the quote, an order placed once however often its key is sent, and the sample conversation.
#include <gtest/gtest.h>

#include "core/async/async.h"
#include "core/money/money.h"
#include "demo_catalogue.h"
#include "demo_orders.h"
#include "demo_phone_orders.h"
#include "features/orders/model/order_extraction.h"
#include "phone_fixtures.h"

namespace ivrelt {
namespace {

TEST(PhoneOrderDemo, SearchQuotePlaceAndTheSampleConversation) {
  test::PhoneOrderRig r;
  const demo::DemoCatalogue catalogue = demo::makeCatalogue();
  auto store = demo::makeOrderStore(catalogue, "s-1", 1765792800000);
  const size_t before = store->orders.size();
  demo::scriptPhoneOrders(r.rig.service, catalogue, store);
  const std::shared_ptr<api::AppClient> client = r.rig.container->read(apiProvider);

  const QString sku = QString::fromStdString(catalogue.items.front().sku).toLower();
  const std::vector<api::AppVariantPickDto> found = test::run(apiCall(client->appOrdersVariants({.q = sku})));
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().variantId.toStdString(), catalogue.items.front().variantId);

  PhoneOrderModel& m = r.open();
  r.typeCustomer();
  m.setQuantity(found.front(), 1);
  m.chooseZone(DeliveryZone::outsideDhaka);
  r.clock->advance(kQuotePause);
  ASSERT_TRUE(test::spinUntil([&] { return m.quote().has_value(); }));
  EXPECT_TRUE(m.quote()->deliveryAreaRequired);
  EXPECT_EQ(parseMoney(m.quote()->total),
            parseMoney(found.front().price) + parseMoney(m.quote()->shipping) + parseMoney(m.quote()->codFee));

  // The same key twice: one order.
  const api::CreateManualOrderDto body = manualOrderBody(m.draft(), m.lines(), m.zone());
  const api::ManualOrderResultDto first = test::run(apiCall(client->appOrdersCreateManual(body, m.key())));
  const api::ManualOrderResultDto again = test::run(apiCall(client->appOrdersCreateManual(body, m.key())));
  EXPECT_EQ(first, again);
  EXPECT_EQ(store->orders.size(), before + 1);
  EXPECT_EQ(store->orders.front().id, first.orderId.toStdString());
  EXPECT_EQ(store->orders.front().source, "PHONE");

  const api::ExtractedOrderDto sample = test::run(apiCall(client->appOrdersExtractOrder({.text = "x"})));
  std::vector<api::ExtractedItemStatus> statuses;
  for (const api::ExtractedOrderItemDto& item : sample.items) statuses.push_back(item.status);
  EXPECT_EQ(statuses,
            (std::vector<api::ExtractedItemStatus>{api::ExtractedItemStatus::matched, api::ExtractedItemStatus::choose,
                                                   api::ExtractedItemStatus::notFound}));
  const size_t lines = m.lines().size();
  m.apply(sample);
  // The matched item joins the lines (a new one, or the one already held); the others wait.
  EXPECT_GE(m.lines().size(), lines);
  EXPECT_EQ(m.lines().size(), sample.items[0].variantId == found.front().variantId ? lines : lines + 1);
  EXPECT_EQ(m.unresolved().size(), 2u);
  EXPECT_TRUE(m.draft().valid());
}

}  // namespace
}  // namespace ivrelt
