// The till's search index follows its stored catalogue: built once per catalogue, kept while
// only the bill changes, built again when the catalogue does.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "features/sell/model/offline_search.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "till_rig.h"

namespace ivrelt {
namespace {

using namespace ivrelt::test;

TEST(OfflineIndexProviderTest, BuiltOncePerCatalogue) {
  QTemporaryDir dir;
  FakeService service;
  service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
  service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
  TillWorld world(service.baseUrl(), dir.filePath(QStringLiteral("till.sqlite")));
  ASSERT_TRUE(world.open(contextFor(QStringLiteral("shop-a"))));
  ASSERT_TRUE(spinUntil([&] { return world.state().catalogue.has_value(); }));
  Subscription sub = world.container->listen(offlineIndexProvider, [](const std::shared_ptr<const OfflineIndex>&) {});

  TillState::Changes c;
  c.catalogue = QList<api::CounterItemDto>{itemOf("cable", "350"), itemOf("charger", "2450")};
  world.till().setState(world.state().copyWith(c));
  const std::shared_ptr<const OfflineIndex> first = world.container->read(offlineIndexProvider);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isOf(*world.state().catalogue));
  const auto found = findOffline(*first, QStringLiteral("sku-CABLE"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->variantId, "cable");

  // The bill changes; the catalogue does not.
  world.till().add(itemOf("cable", "350"));
  EXPECT_EQ(world.container->read(offlineIndexProvider), first);

  // A sale lowers the stock here: a new catalogue, a new index over it.
  world.till().completed(DoneInfo{});
  const std::shared_ptr<const OfflineIndex> second = world.container->read(offlineIndexProvider);
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->isOf(*world.state().catalogue));
}

}  // namespace
}  // namespace ivrelt
